/*
 * Implements the 书籍发放 desk: a reader panel with name, type, quantity and book boxes, and a tree of
 * the pending lines. Enter moves from name to type to quantity to book, and Enter in the book box
 * adds a line. m_lines and the tree's top-level items are appended and removed together, so row i
 * of the tree is line i; removeSelected depends on this. distributeBooks hands the whole list to
 * distribute and then clears the screen.
 */
#include "distribution_desk.h"

#include "app_context.h"
#include "book_search_picker.h"
#include "clock.h"
#include "desk_reader_panel.h"
#include "messages.h"
#include "screen_style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::circulation;

TfrmBookFF::TfrmBookFF(AppContext &ctx, QWidget *parent) : CirculationDesk(ctx, QStringLiteral("书籍发放"), parent)
{
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_type = new QLineEdit(this);
    m_type->setObjectName(QStringLiteral("type"));
    // The quantity starts at 1, and clearScreen leaves it as it is.
    m_quantity = new QLineEdit(QStringLiteral("1"), this);
    m_quantity->setObjectName(QStringLiteral("quantity"));
    m_book = new QLineEdit(this);
    m_book->setObjectName(QStringLiteral("book"));
    ui::markRequired(m_quantity);
    ui::markRequired(m_book);

    // With three slots to a row, the layout works out as follows: the reader row fills slots 0–1
    // and the name slot 2; type and quantity fill row 1; the two-wide book row no longer fits
    // after slot 5, so it starts row 2.
    DeskReaderPanel *panel = makeReaderPanel(3);
    panel->addBox(QStringLiteral("读者名称"), m_name);
    panel->addBox(QStringLiteral("读者类型"), m_type);
    panel->addBox(QStringLiteral("发放数量："), m_quantity);
    auto *bookRow = new QWidget(this);
    auto *br = new QHBoxLayout(bookRow);
    br->setContentsMargins(0, 0, 0, 0);
    br->addWidget(m_book, 1);
    br->addWidget(makeDeskButton(QStringLiteral("添加"), QStringLiteral("add"), [this] { addLine(); }));
    br->addWidget(makeDeskButton(QStringLiteral("高级查询(&E)"), QStringLiteral("pickBook"), [this] { pickBook(); }));
    panel->addBox(QStringLiteral("书籍编号"), bookRow, 2);

    m_list = makeBookList(QStringLiteral("lines"),
        {QStringLiteral("书籍编号"), QStringLiteral("书籍名称"), QStringLiteral("发放数量"), QStringLiteral("书籍类型"),
            QStringLiteral("书籍价格"), QStringLiteral("出版社"), QStringLiteral("ID")},
        {120, 240, 70, 110, 80, 160, 1});
    // The hidden, one-pixel ID column holds the book's ID for each line.
    m_list->setColumnHidden(IdColumn, true);
    m_list->setMinimumSize(820, 240);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    addCommandButton(
        buttons, QStringLiteral("发放【F5】"), QStringLiteral("distribute"), [this] { distributeBooks(); });
    addCommandButton(buttons, QStringLiteral("删除【F6】"), QStringLiteral("remove"), [this] { removeSelected(); });
    addCommandButton(buttons, QStringLiteral("清空【F7】"), QStringLiteral("clear"), [this] { clearScreen(); });
    addCommandButton(buttons, QStringLiteral("关闭ESC"), QStringLiteral("close"), [this] { close(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    layout->addWidget(makeFooter());
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_name, &QLineEdit::returnPressed, this, [this] { focusBox(m_type); });
    connect(m_type, &QLineEdit::returnPressed, this, [this] { focusBox(m_quantity); });
    connect(m_quantity, &QLineEdit::returnPressed, this, [this] { focusBox(m_book); });
    connect(m_book, &QLineEdit::returnPressed, this, [this] { addLine(); });
    bindKey(QKeySequence(Qt::Key_F5), [this] { distributeBooks(); });
    bindKey(QKeySequence(Qt::Key_F6), [this] { removeSelected(); });
    bindKey(QKeySequence(Qt::Key_F7), [this] { clearScreen(); });
    ui::applyInputStyle(this);
}

void TfrmBookFF::showEvent(QShowEvent *event)
{
    CirculationDesk::showEvent(event);
    // Only a show the program asks for clears the desk; a show sent by the window system keeps
    // what was typed.
    if (!event->spontaneous())
        clearScreen();
}

void TfrmBookFF::readerEdited()
{
    // The recipient is what the boxes say now; a reader looked up before is not him.
    forgetReader();
}

bool TfrmBookFF::lookupReader()
{
    // The previous reader is dropped first, so a failed lookup leaves no reader attached to the
    // recipient.
    forgetReader();
    const QString number = m_readerBox->text().trimmed();
    DeskReader found;
    try {
        // An empty number takes the same path as an unknown one: the recipient is then named by
        // hand.
        if (number.isEmpty())
            throw FieldError(QStringLiteral("没有找到该读者编号！"), QStringLiteral("reader"));
        found = circulation::lookupReader(m_ctx.db(), number, ReaderCheck::Lend, Clock::today());
    } catch (const Error &e) {
        // No reader of that number: the recipient is named by hand.
        if (e.message() == QStringLiteral("没有找到该读者编号！")) {
            focusBox(m_name);
        } else {
            ui::warn(e.message(), this);
            focusBox(m_readerBox);
        }
        return false;
    }
    showFoundReader(found);
    // A reader row with an empty name or type keeps what was typed in that box.
    if (!found.name.isEmpty())
        m_name->setText(found.name);
    if (!found.type.isEmpty())
        m_type->setText(found.type);
    focusBox(m_quantity);
    return true;
}

bool TfrmBookFF::addLine()
{
    int quantity = 0;
    // The quantity is checked before the book number, so a bad quantity is reported first.
    if (!attempt([&] { quantity = parseQuantity(m_quantity->text()); }))
        return false;
    const QString number = m_book->text().trimmed();
    if (number.isEmpty()) {
        ui::warn(QStringLiteral("请输入书籍编号！"), this);
        m_book->setFocus(Qt::OtherFocusReason);
        return false;
    }
    QList<DeskBook> found;
    if (!attempt([&] { found = findBooks(m_ctx.db(), BookSearch::Number, number); }))
        return false;
    if (found.isEmpty()) {
        ui::warn(QStringLiteral("没有找到该书籍编号！"), this);
        focusBox(m_book);
        return false;
    }
    // When several books share the number, the chooser opens below the book box, and closing it
    // without a choice adds nothing.
    const std::optional<DeskBook> book
        = found.size() == 1 ? std::optional<DeskBook>(found.first()) : chooseBook(found, m_book);
    if (!book)
        return false;
    DistributionLine line;
    if (!attempt([&] { line = checkDistributionLine(*book, quantity, m_lines, m_ctx.settings().isOneToOne()); })) {
        // If the failure left focus on the quantity box it stays there; otherwise the book box
        // gets focus.
        if (QApplication::focusWidget() != m_quantity)
            m_book->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The line and its tree item are appended together, which keeps their indices aligned.
    m_lines.append(line);
    auto *item = new QTreeWidgetItem(m_list);
    item->setText(NumberColumn, line.book.number);
    item->setText(TitleColumn, line.book.displayTitle());
    item->setText(QuantityColumn, QString::number(line.quantity));
    item->setText(ClassColumn, line.book.className);
    item->setText(PriceColumn, deskPrice(line.book.price));
    item->setText(PublisherColumn, line.book.publisher);
    item->setText(IdColumn, QString::number(line.book.id));
    for (int c : {QuantityColumn, PriceColumn})
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_book->clear();
    focusBox(m_quantity);
    return true;
}

void TfrmBookFF::pickBook()
{
    // When the hook is set it replaces TfrmSelBookLd::pick.
    const std::optional<QString> number
        = hooks().pickBook ? hooks().pickBook(m_quantity) : TfrmSelBookLd::pick(m_ctx, m_quantity);
    if (!number)
        return;
    m_book->setText(*number);
    // The chosen number goes through addLine, so it meets the same checks as a typed one.
    addLine();
}

bool TfrmBookFF::distributeBooks()
{
    if (m_lines.isEmpty()) {
        ui::warn(QStringLiteral("请输入书籍信息！"), this);
        m_book->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!ui::ask(
            QStringLiteral("提示"), QStringLiteral("是否确定书籍发放？"), this, true, ui::MessageKind::WarningQuestion))
        return false;
    // Without a looked-up reader, the raw text of the reader box is recorded as the number, even
    // one that matched no reader. Name and type are taken untrimmed.
    const Recipient recipient {
        m_reader ? m_reader->number : m_readerBox->text().trimmed(), m_name->text(), m_type->text()};
    if (!attempt([&] {
            distribute(m_ctx.db(), m_ctx.op(), recipient, m_lines, m_ctx.settings().isOneToOne(), Clock::today());
        }))
        return false;
    ui::info(QStringLiteral("书籍发放成功！"), this);
    clearScreen();
    return true;
}

void TfrmBookFF::removeSelected()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // Only the first selected row is removed, and its index serves for both m_lines and the tree.
    const int row = m_list->indexOfTopLevelItem(selected.first());
    if (row < 0 || row >= m_lines.size())
        return;
    m_lines.removeAt(row);
    // takeTopLevelItem only detaches the item, so it is deleted here.
    delete m_list->takeTopLevelItem(row);
}

// Empties the reader, the list and the boxes except the quantity, then returns focus to the reader
// box.
void TfrmBookFF::clearScreen()
{
    refreshFooter();
    forgetReader();
    m_readerBox->clear();
    m_name->clear();
    m_type->clear();
    m_book->clear();
    m_lines.clear();
    m_list->clear();
    m_readerBox->setFocus(Qt::OtherFocusReason);
}

} // namespace tushu::ui
