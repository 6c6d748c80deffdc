#include "renew_desk.h"

#include "app_context.h"
#include "clock.h"
#include "messages.h"
#include "screen_style.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::circulation;

namespace {

constexpr int kSerialRole = Qt::UserRole;

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

Tfrmbookxulend::Tfrmbookxulend(AppContext &ctx, QWidget *parent)
    : CirculationDesk(ctx, QStringLiteral("书籍续借"), parent)
{
    m_name = makeField(QStringLiteral("name"));
    m_sex = makeField(QStringLiteral("sex"), 60);
    m_type = makeField(QStringLiteral("type"));
    m_limit = makeField(QStringLiteral("limit"), 60);
    m_days = makeField(QStringLiteral("days"), 60);
    m_open = makeField(QStringLiteral("open"), 60);

    auto *panel = new QGroupBox(QStringLiteral("读者信息"), this);
    auto *g = new QGridLayout(panel);
    QHBoxLayout *readerRow = makeReaderRow();
    g->addWidget(caption(QStringLiteral("读者编号【F2】"), this), 0, 0);
    g->addLayout(readerRow, 0, 1, 1, 3);
    g->addWidget(caption(QStringLiteral("读者姓名"), this), 0, 4);
    g->addWidget(m_name, 0, 5);
    g->addWidget(caption(QStringLiteral("读者性别"), this), 1, 0);
    g->addWidget(m_sex, 1, 1);
    g->addWidget(caption(QStringLiteral("读者类型"), this), 1, 2);
    g->addWidget(m_type, 1, 3);
    g->addWidget(caption(QStringLiteral("可借数量"), this), 1, 4);
    g->addWidget(m_limit, 1, 5);
    g->addWidget(caption(QStringLiteral("可借天数"), this), 2, 0);
    g->addWidget(m_days, 2, 1);
    g->addWidget(caption(QStringLiteral("已借数量"), this), 2, 2);
    g->addWidget(m_open, 2, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);

    m_list = makeBookList(QStringLiteral("loans"), {QStringLiteral("书籍编号"), QStringLiteral("书籍名称"), QStringLiteral("书籍类型"),
                             QStringLiteral("书籍价格"), QStringLiteral("出版社"), QStringLiteral("应还日期"),
                             QStringLiteral("ID"), QStringLiteral("借阅日期")},
                          {122, 230, 100, 70, 150, 90, 1, 90});
    m_list->setColumnHidden(IdColumn, true);
    m_list->setMinimumSize(860, 240);

    auto *buttons = new QHBoxLayout;
    auto addButton = [&](const QString &text, const QString &name, auto slot) {
        QPushButton *b = ui::makeButton(text, this);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(90);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    addButton(QStringLiteral("选中全部"), QStringLiteral("tickAll"), [this] { tickAll(true); });
    addButton(QStringLiteral("取消选中"), QStringLiteral("untickAll"), [this] { tickAll(false); });
    buttons->addStretch(1);
    addButton(QStringLiteral("续借【F5】"), QStringLiteral("renew"), [this] { renew(); });
    addButton(QStringLiteral("清空【F7】"), QStringLiteral("clear"), [this] { clearScreen(); });
    addButton(QStringLiteral("关闭ESC"), QStringLiteral("close"), [this] { close(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    layout->addWidget(makeFooter());
    layout->setSizeConstraint(QLayout::SetFixedSize);

    bindKey(QKeySequence(Qt::Key_F5), [this] { renew(); });
    bindKey(QKeySequence(Qt::Key_F7), [this] { clearScreen(); });
    ui::applyInputStyle(this);
}

void Tfrmbookxulend::showEvent(QShowEvent *event)
{
    CirculationDesk::showEvent(event);
    if (!event->spontaneous())
        clearScreen();
}

QList<qint64> Tfrmbookxulend::tickedLoans() const
{
    QList<qint64> out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            out << item->data(0, kSerialRole).toLongLong();
    }
    return out;
}

void Tfrmbookxulend::clearReaderPanel()
{
    m_reader.reset();
    m_list->clear();
    for (QLineEdit *field : {m_name, m_sex, m_type, m_limit, m_days, m_open})
        field->clear();
}

void Tfrmbookxulend::readerEdited()
{
    if (m_reader || m_list->topLevelItemCount() > 0)
        clearReaderPanel();
}

void Tfrmbookxulend::clearScreen()
{
    clearReaderPanel();
    m_readerBox->clear();
    refreshFooter();
    m_readerBox->setFocus(Qt::OtherFocusReason);
}

bool Tfrmbookxulend::lookupReader()
{
    DeskReader found;
    QList<OpenLoan> loans;
    const bool ok = attempt([&] {
        found = circulation::lookupReader(m_ctx.db(), m_readerBox->text(), ReaderCheck::Lend, Clock::today());
        loans = openLoansOfReader(m_ctx.db(), found.number);
    });
    clearReaderPanel();
    if (!ok)
        return false;
    m_reader = found;
    m_name->setText(found.name);
    m_sex->setText(found.sex);
    m_type->setText(found.type);
    m_limit->setText(QString::number(found.loanLimit));
    m_days->setText(QString::number(found.loanDays));
    m_open->setText(QString::number(found.openLoans));
    for (const OpenLoan &loan : loans) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, kSerialRole, loan.serial);
        item->setText(NumberColumn, loan.book.number);
        item->setText(TitleColumn, loan.book.displayTitle());
        item->setText(ClassColumn, loan.book.className);
        item->setText(PriceColumn, deskPrice(loan.book.price));
        item->setTextAlignment(PriceColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(PublisherColumn, loan.book.publisher);
        item->setText(DueColumn, deskDate(loan.due));
        item->setText(IdColumn, QString::number(loan.book.id));
        item->setText(LentColumn, deskDate(loan.lent));
        if (loan.due.isValid() && loan.due < Clock::today())
            item->setForeground(DueColumn, QColor(0xB0, 0, 0));
    }
    return true;
}

void Tfrmbookxulend::tickAll(bool ticked)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

bool Tfrmbookxulend::renew()
{
    if (m_readerBox->text().trimmed().isEmpty()) {
        ui::warn(QStringLiteral("请先输入读者编号！"), this);
        focusBox(m_readerBox);
        return false;
    }
    if (!m_reader) {
        lookupReader();
        return false;
    }
    if (m_list->topLevelItemCount() == 0) {
        ui::warn(QStringLiteral("该读者没有续借图书信息！"), this);
        focusBox(m_readerBox);
        return false;
    }
    const QList<qint64> serials = tickedLoans();
    if (serials.isEmpty()) {
        ui::warn(QStringLiteral("请选中要续借的书籍！"), this);
        return false;
    }
    const QString number = m_reader->number;
    if (!attempt([&] { renewLoans(m_ctx.db(), m_ctx.op(), number, serials, Clock::today()); }))
        return false;
    ui::info(QStringLiteral("书籍续借成功！"), this);
    clearScreen();
    return true;
}

} // namespace tushu::ui
