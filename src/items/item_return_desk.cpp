#include "item_return_desk.h"

#include "app_context.h"
#include "clock.h"
#include "dates.h"
#include "desk_reader_panel.h"
#include "messages.h"
#include "screen_style.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::items;

TfrmYinXiangReturn::TfrmYinXiangReturn(AppContext &ctx, QWidget *parent)
    : CirculationDesk(ctx, QStringLiteral("音像、资料、物品归还"), parent)
{
    m_item = new QLineEdit(this);
    m_item->setObjectName(QStringLiteral("item"));
    m_item->setMinimumWidth(120);
    connect(m_item, &QLineEdit::returnPressed, this, [this] { scanItem(); });

    using Field = DeskReaderPanel::Field;
    DeskReaderPanel *panel = makeReaderPanel(4);
    panel->setTitle(QStringLiteral("归还条件"));
    panel->addBox(QStringLiteral("资料编号【F3】"), m_item, 2);
    for (Field field : {Field::Name, Field::Sex, Field::Type, Field::Count})
        panel->addField(field);

    m_list = makeBookList(QStringLiteral("loans"),
        {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("价格"),
            QStringLiteral("出版社"), QStringLiteral("借阅日期"), QStringLiteral("应还日期"),
            QStringLiteral("借出天数"), QStringLiteral("超期天数"), QStringLiteral("ID")},
        {120, 220, 100, 70, 140, 90, 90, 66, 66, 1});
    m_list->setColumnHidden(IdColumn, true);
    m_list->setMinimumSize(900, 260);

    auto *buttons = new QHBoxLayout;
    addCommandButton(buttons, QStringLiteral("选中全部"), QStringLiteral("tickAll"), [this] { tickAll(true); });
    addCommandButton(buttons, QStringLiteral("取消选中"), QStringLiteral("untickAll"), [this] { tickAll(false); });
    buttons->addStretch(1);
    addCommandButton(buttons, QStringLiteral("归还【F5】"), QStringLiteral("return"), [this] { returnItems(); });
    addCommandButton(buttons, QStringLiteral("清空【F7】"), QStringLiteral("clear"), [this] { clearScreen(); });
    addCommandButton(buttons, QStringLiteral("关闭ESC"), QStringLiteral("close"), [this] { close(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    layout->addWidget(makeFooter());
    layout->setSizeConstraint(QLayout::SetFixedSize);

    bindKey(QKeySequence(Qt::Key_F3), [this] { focusBox(m_item); });
    bindKey(QKeySequence(Qt::Key_F5), [this] { returnItems(); });
    bindKey(QKeySequence(Qt::Key_F7), [this] { clearScreen(); });
    ui::applyInputStyle(this);
}

int TfrmYinXiangReturn::returnMode() const
{
    return m_ctx.settings().returnMode == 0 ? 0 : 1;
}

QList<qint64> TfrmYinXiangReturn::tickedLoans() const
{
    return CirculationDesk::tickedLoans(m_list);
}

void TfrmYinXiangReturn::showEvent(QShowEvent *event)
{
    CirculationDesk::showEvent(event);
    if (!event->spontaneous())
        clearScreen();
}

void TfrmYinXiangReturn::clearReaderPanel()
{
    forgetReader();
    m_list->clear();
}

void TfrmYinXiangReturn::readerEdited()
{
    if (m_reader || m_list->topLevelItemCount() > 0)
        clearReaderPanel();
}

void TfrmYinXiangReturn::clearScreen()
{
    clearReaderPanel();
    m_readerBox->clear();
    m_item->clear();
    refreshFooter();
    m_readerBox->setFocus(Qt::OtherFocusReason);
}

void TfrmYinXiangReturn::addLoan(const OpenItemLoan &loan)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *listed = m_list->topLevelItem(i);
        if (listed->data(0, kSerialRole).toLongLong() == loan.serial) {
            listed->setCheckState(0, Qt::Checked);
            return;
        }
    }
    const circulation::ReturnAmounts a = itemReturnAmounts(loan, Clock::today());
    auto *line = new QTreeWidgetItem(m_list);
    line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
    line->setCheckState(0, Qt::Checked);
    line->setData(0, kSerialRole, loan.serial);
    line->setText(NumberColumn, loan.item.number);
    line->setText(NameColumn, loan.item.name);
    line->setText(ClassColumn, loan.item.className);
    line->setText(PriceColumn, deskPrice(loan.item.price));
    line->setText(PublisherColumn, loan.item.publisher);
    line->setText(LentColumn, formatDate(loan.lent));
    line->setText(DueColumn, formatDate(loan.due));
    line->setText(DaysColumn, QString::number(a.days));
    line->setText(OverdueColumn, a.overdueText());
    line->setText(IdColumn, QString::number(loan.item.id));
    for (int c : {PriceColumn, DaysColumn, OverdueColumn})
        line->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
}

bool TfrmYinXiangReturn::lookupReader()
{
    DeskReader found;
    if (!attempt(
            [&] { found = lookupItemReader(m_ctx.db(), m_readerBox->text(), ReaderCheck::Return, Clock::today()); })) {
        clearReaderPanel();
        return false;
    }
    clearReaderPanel();
    showFoundReader(found);
    if (found.openLoans == 0) {
        ui::info(QStringLiteral("该读者还未借阅音像资料物品！"), this);
        focusBox(m_readerBox);
        return true;
    }
    if (returnMode() == 1) {
        QList<OpenItemLoan> loans;
        if (!attempt([&] { loans = openItemLoansOfReader(m_ctx.db(), found.number); }))
            return false;
        for (const OpenItemLoan &loan : loans)
            addLoan(loan);
    }
    focusBox(m_item);
    return true;
}

bool TfrmYinXiangReturn::scanItem()
{
    const QString number = m_item->text().trimmed();
    if (returnMode() == 1) {
        QList<OpenItemLoan> loans;
        if (!attempt([&] { loans = openItemLoansOfItem(m_ctx.db(), number); }))
            return false;
        if (loans.isEmpty()) {
            ui::warn(QStringLiteral("还没有借出！"), this);
            focusBox(m_item);
            return false;
        }
        m_readerBox->setText(loans.first().reader);
        const bool found = lookupReader();
        if (found)
            focusBox(m_item);
        return found;
    }
    if (!requireReader())
        return false;
    QList<OpenItemLoan> loans;
    if (!attempt([&] { loans = openItemLoansOf(m_ctx.db(), m_reader->number, number); }))
        return false;
    for (const OpenItemLoan &loan : loans)
        addLoan(loan);
    focusBox(m_item);
    return !loans.isEmpty();
}

void TfrmYinXiangReturn::tickAll(bool ticked)
{
    tickAllLoans(m_list, ticked);
}

bool TfrmYinXiangReturn::returnItems()
{
    const std::optional<QList<qint64>> serials = tickedLoansToAct(m_list,
        {QStringLiteral("请先输入读者编号或资料编号！"), QStringLiteral("该读者没有借阅音像资料物品！"),
            QStringLiteral("请选中要归还的！")});
    if (!serials)
        return false;
    const QString number = m_reader->number;
    if (!attempt([&] {
            returnItemLoans(m_ctx.db(), m_ctx.op(), number, *serials, m_ctx.settings().isOneToOne(), Clock::today());
        }))
        return false;
    ui::info(QStringLiteral("归还成功！"), this);
    clearScreen();
    return true;
}

} // namespace tushu::ui
