/*
 * Lists publishers in a grid filtered by two search boxes, and serves as both the settings screen
 * and a modal picker. The grid's query is rebuilt from publisherQuery each time a search box
 * changes, and once on each show. Adding and changing go through TfrmAddCbs, and afterwards the
 * grid is reloaded with the cursor moved to the stored row. In pick mode, choose() stores the
 * current row in m_choice and sets m_selected before accepting; pick() and callers read those
 * after exec(). Both are cleared on every show and on quit.
 */
#include "publisher_list.h"

#include "publisher_dialog.h"
#include "app_context.h"
#include "list_grid.h"
#include "messages.h"
#include "screen_style.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::catalogue;
using namespace tushu::query;

Tfrmchubanshe::Tfrmchubanshe(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemSettings}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("出版社设置"));
    m_grid = new ListGrid(ctx.db(), this);
    m_grid->setRowNumbers(false);
    m_grid->setSelection(ListGrid::Selection::Rows);
    m_grid->setColumns({GridColumn(QStringLiteral("ISBN"), QStringLiteral("ISBN"), 110).withFooter(FooterKind::Count),
        GridColumn(QStringLiteral("出版社名称"), QStringLiteral("出版社名称"), 260),
        GridColumn(QStringLiteral("出版地"), QStringLiteral("出版地"), 120)});
    // A double click picks only in pick mode. In the settings screen it does nothing.
    connect(m_grid, &ListGrid::rowActivated, this, [this] {
        if (m_pickMode)
            choose();
    });

    auto *group = new QGroupBox(QStringLiteral("查询"), this);
    m_isbnSearch = new QLineEdit(group);
    m_isbnSearch->setObjectName(QStringLiteral("isbnSearch"));
    m_nameSearch = new QLineEdit(group);
    m_nameSearch->setObjectName(QStringLiteral("nameSearch"));
    auto *searchRow = new QHBoxLayout(group);
    searchRow->addWidget(new QLabel(QStringLiteral("ISBN："), group));
    searchRow->addWidget(m_isbnSearch);
    searchRow->addWidget(new QLabel(QStringLiteral("出版社名称："), group));
    searchRow->addWidget(m_nameSearch, 1);
    // Search as you type: each change in either box runs a new query built from both texts.
    connect(m_isbnSearch, &QLineEdit::textChanged, this, &Tfrmchubanshe::search);
    connect(m_nameSearch, &QLineEdit::textChanged, this, &Tfrmchubanshe::search);

    auto button = [this](const QString &text, const QString &name) {
        QPushButton *b = ui::makeButton(text, this);
        b->setObjectName(name);
        return b;
    };
    m_add = button(QStringLiteral("增加出版社(&A)"), QStringLiteral("add"));
    m_modify = button(QStringLiteral("修改出版社(&E)"), QStringLiteral("modify"));
    m_delete = button(QStringLiteral("删除出版社(&D)"), QStringLiteral("delete"));
    m_select = button(QStringLiteral("选中出版社(&S)"), QStringLiteral("select"));
    auto *quit = button(QStringLiteral("退出操作  (&Q)"), QStringLiteral("exit"));
    connect(m_add, &QPushButton::clicked, this, [this] { edit(true); });
    connect(m_modify, &QPushButton::clicked, this, [this] { edit(false); });
    // The question is asked only when a row is current, so an empty list deletes nothing silently.
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (m_grid->currentRecord().isValid()
            && ui::ask(QStringLiteral("确认"), QStringLiteral("是否确定删除当前出版社？"), this, false))
            deleteCurrent();
    });
    connect(m_select, &QPushButton::clicked, this, [this] { choose(); });
    // Quitting clears m_selected, so pick() gives nullopt.
    connect(quit, &QPushButton::clicked, this, [this] {
        m_selected = false;
        reject();
    });
    // Changing the table needs 系统设置; without it the screen only lists and picks.
    const bool mayEdit = ctx.op().has(Right::SystemSettings);
    // These are set once here. setPickMode changes the screen's rights but does not touch these
    // buttons.
    for (QPushButton *b : {m_add, m_modify, m_delete})
        b->setEnabled(mayEdit);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_add, m_modify, m_delete, m_select, quit})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    // This must come after m_select exists, because setPickMode shows or hides it. The screen
    // starts as the settings screen.
    setPickMode(false);
    resize(620, 520);
}

// exec() blocks until the dialog closes. The result is nullopt unless choose() ran before it
// closed.
std::optional<Publisher> Tfrmchubanshe::pick(AppContext &ctx, QWidget *parent)
{
    Tfrmchubanshe picker(ctx, parent);
    picker.setPickMode(true);
    picker.exec();
    if (!picker.selected())
        return std::nullopt;
    return picker.selectedPublisher();
}

void Tfrmchubanshe::setPickMode(bool pick)
{
    m_pickMode = pick;
    m_select->setVisible(pick);
    // Book entry picks a publisher here; keeping the list stays a settings task (the logic asks for it).
    setRights(pick ? QList<Right>() : QList<Right> {Right::SystemSettings});
}

// Each show starts without a choice. Signals are blocked while both boxes are cleared, so the
// clearing does not fire two searches; one search then runs with the empty texts.
void Tfrmchubanshe::showEvent(QShowEvent *event)
{
    m_selected = false;
    m_choice = Publisher();
    QDialog::showEvent(event);
    m_isbnSearch->blockSignals(true);
    m_nameSearch->blockSignals(true);
    m_isbnSearch->clear();
    m_nameSearch->clear();
    m_isbnSearch->blockSignals(false);
    m_nameSearch->blockSignals(false);
    search();
    m_isbnSearch->setFocus();
}

void Tfrmchubanshe::search()
{
    ui::attempt(this,
        [this] { m_grid->setQuery(publisherQuery(m_ctx.db().kind(), m_isbnSearch->text(), m_nameSearch->text())); });
}

// Without a current row this gives a default Publisher with id 0, which deleteCurrent and edit
// take to mean there is nothing to act on.
Publisher Tfrmchubanshe::currentPublisher() const
{
    const GridRow row = m_grid->currentRecord();
    if (!row.isValid())
        return {};
    return Publisher {row.value(QStringLiteral("ID")).toLongLong(), row.value(QStringLiteral("ISBN")).toString(),
        row.value(QStringLiteral("出版社名称")).toString(), row.value(QStringLiteral("出版地")).toString()};
}

bool Tfrmchubanshe::choose()
{
    if (!m_grid->currentRecord().isValid())
        return false;
    m_choice = currentPublisher();
    m_selected = true;
    accept();
    return true;
}

// The grid reloads only after deletePublisher returns, so a refused delete leaves the list as it
// was.
bool Tfrmchubanshe::deleteCurrent()
{
    const Publisher p = currentPublisher();
    if (p.id == 0)
        return false;
    return ui::attempt(this, [&] {
        deletePublisher(m_ctx.db(), m_ctx.op(), p.id);
        m_grid->reload();
    });
}

// When adding, p stays default with id 0, so the dialog's save inserts a new row.
void Tfrmchubanshe::edit(bool add)
{
    Publisher p;
    if (!add) {
        p = currentPublisher();
        if (p.id == 0)
            return;
    }
    TfrmAddCbs dialog(m_ctx, this);
    dialog.setPublisher(p);
    if (dialog.exec() == QDialog::Accepted) {
        m_grid->reload();
        // Put the stored row under the cursor.
        for (int r = 0; r < m_grid->model()->rowCount(); ++r) {
            // A linear search for the saved ID. If the current search texts filter the stored row
            // out, no row matches and the cursor stays where reload left it.
            if (m_grid->model()->row(r).value(QStringLiteral("ID")).toLongLong() == dialog.savedId()) {
                m_grid->setCurrentRow(r);
                break;
            }
        }
    }
}

} // namespace tushu::ui
