/*
 * Full-screen list of loss fines, opened with the system administration right. The grid shows
 * lossFinesQuery with footers for the count and the sum of the amounts. Commands add a fine
 * through the dialog, delete the current one or show all. Cells in the editable columns save
 * through editLossFine. Each quick search starts again from the full query with one filter, so the
 * searches never combine. Each program-driven showing resets the search boxes and reloads
 * everything.
 */
#include "loss_fine_list.h"

#include "app_context.h"
#include "clock.h"
#include "list_edits.h"
#include "list_grid.h"
#include "loss_fine_dialog.h"
#include "loss_fines.h"
#include "messages.h"
#include "screen_style.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::circulation;
using namespace tushu::query;

Tfrmfk::Tfrmfk(AppContext &ctx, QWidget *parent)
    : CirculationList(ctx, {Right::SystemAdministration}, QStringLiteral("丢失罚款管理"), parent)
{
    setWindowState(Qt::WindowMaximized);
    using F = ColumnFormat;
    // Each column uses its field name as its title as well.
    auto col = [](const char *field, int width, F format = F::Text) {
        return GridColumn(QString::fromUtf8(field), QString::fromUtf8(field), width, format);
    };
    m_grid->setObjectName(QStringLiteral("fines"));
    m_grid->setColumns({
        col("读者编号", 100).withFooter(FooterKind::Text, QStringLiteral("合计")),
        col("读者姓名", 90).withFooter(FooterKind::Count),
        col("读者性别", 60),
        col("读者类型", 90),
        col("罚款金额", 90, F::Money).withFooter(FooterKind::Sum),
        col("书籍名称", 200),
        col("罚款日期", 100, F::Date),
        col("备注", 240),
    });
    m_grid->setReportTitle(QStringLiteral("丢失罚款报表"));
    addCommand(QStringLiteral("添加(F3)"), "add", [this] { addFine(); });
    addCommand(QStringLiteral("删除(F6)"), "delete", [this] { deleteFine(); });
    addCommand(QStringLiteral("显示全部"), "showAll", [this] { showAll(); });
    addGridCommands(false, true);
    // Only the columns named by lossFineEditableColumns can be edited. Each edit is stored under
    // the row's id and the logged-in operator, so the operator's rights apply to it.
    setCellEditing(lossFineEditableColumns(), [this](qint64 id, const QString &field, const QString &text) {
        editLossFine(m_ctx.db(), m_ctx.op(), id, field, text);
    });

    // The quick searches.
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("numberSearch"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameSearch"));
    m_from = new QDateEdit(this);
    m_to = new QDateEdit(this);
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    m_from->setObjectName(QStringLiteral("from"));
    m_to->setObjectName(QStringLiteral("to"));
    auto *search = new QHBoxLayout;
    // Every search button is titled 查询 and told apart only by object name; none is auto-default,
    // so Enter in a search box runs its own search just once.
    auto button = [&](const char *name, auto slot) {
        QPushButton *b = ui::makeButton(QStringLiteral("查询"), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    search->addWidget(new QLabel(QStringLiteral("快速查询=>"), this));
    search->addWidget(new QLabel(QStringLiteral("编号"), this));
    search->addWidget(m_number);
    search->addWidget(button("searchNumber", [this] { searchNumber(); }));
    search->addWidget(new QLabel(QStringLiteral("读者姓名"), this));
    search->addWidget(m_name);
    search->addWidget(button("searchName", [this] { searchName(); }));
    search->addWidget(new QLabel(QStringLiteral("罚款时间："), this));
    search->addWidget(m_from);
    search->addWidget(new QLabel(QStringLiteral("到"), this));
    search->addWidget(m_to);
    search->addWidget(button("searchDates", [this] { searchDates(); }));
    search->addStretch(1);
    connect(m_number, &QLineEdit::returnPressed, this, [this] { searchNumber(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { searchName(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(m_grid, 1);
    ui::applyInputStyle(this);
}

void Tfrmfk::showEvent(QShowEvent *event)
{
    CirculationList::showEvent(event);
    // A restore by the window system keeps the current search and rows; only a program-driven show
    // resets them.
    if (event->spontaneous())
        return;
    m_number->clear();
    m_name->clear();
    // Both dates start at today, so a date search run without changes lists only today's fines.
    m_from->setDate(Clock::today());
    m_to->setDate(Clock::today());
    showAll();
}

void Tfrmfk::showAll()
{
    load(lossFinesQuery());
}

void Tfrmfk::searchNumber()
{
    // Each search starts again from the full list, so a number search drops any earlier name or
    // date narrowing.
    RecordQuery q = lossFinesQuery();
    q.where(fineReaderFilter(m_number->text()));
    load(q);
}

void Tfrmfk::searchName()
{
    RecordQuery q = lossFinesQuery();
    // An empty name leaves the query unfiltered, so the search lists every fine, like 显示全部.
    if (!m_name->text().isEmpty())
        q.where(fineNameFilter(m_ctx.db().kind(), m_name->text()));
    load(q);
}

void Tfrmfk::searchDates()
{
    RecordQuery q = lossFinesQuery();
    // Both ends are inclusive. If 从 is later than 到, the list comes back empty.
    q.where(fineDateFilter(m_from->date(), m_to->date()));
    load(q);
}

void Tfrmfk::addFine()
{
    TfrmAddFk dialog(m_ctx, this);
    // The list is reloaded however the dialog ends, saved or closed.
    dialog.exec();
    showAll();
}

void Tfrmfk::deleteFine()
{
    // An empty grid or one with no current row does nothing, not even ask.
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return;
    // The id is read before the question, so it is that row that gets deleted.
    const qint64 id = m_grid->currentValue(QStringLiteral("ID")).toLongLong();
    if (!ui::ask(QStringLiteral("删除确认"), QStringLiteral("是否确定删除？"), this))
        return;
    // The grid reloads only after a successful delete; a refusal leaves the rows as shown.
    if (ui::attempt(this, [&] { deleteLossFine(m_ctx.db(), m_ctx.op(), id); }))
        m_grid->reload();
}

} // namespace tushu::ui
