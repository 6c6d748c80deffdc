/*
 * Builds and drives the lending desk for one holding kind. A reader is found by number in the
 * reader box, or by name through the lazily filled name list, which sets the reader box and then
 * looks the reader up by number. addBook checks each copy and appends it both to m_pending and to
 * the tree m_list, so that row i of the tree is always m_pending[i]; removeSelected depends on
 * this. lend() writes the ids of every pending copy in one call, then clears the screen. Changing
 * reader, or any non-spontaneous show, drops the pending list.
 */
#include "lend_desk.h"

#include "app_context.h"
#include "loans_view.h"
#include "clock.h"
#include "dates.h"
#include "desk_reader_panel.h"
#include "reader_names.h"
#include "messages.h"
#include "screen_style.h"
#include "book_picker.h"
#include "book_search_picker.h"
#include "periodical_picker.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QStringListModel>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::circulation;

namespace {

// The photo label's fixed size; showReader scales each picture to this frame's contents.
const QSize kPhotoSize(96, 120);

// The name list of the desk. A library may have a hundred thousand readers, so the
// names are read when the operator first turns to the list (focus or drop-down), not
// each time the desk opens.
class NameList : public QComboBox {
public:
    using QComboBox::QComboBox;
    // LendDesk sets this to fillNames, which returns at once after the first load, so calling it
    // on every focus and popup costs little.
    std::function<void()> beforeUse;

    // Called before the base class so that the names are in the model before the popup opens.
    void showPopup() override
    {
        if (beforeUse)
            beforeUse();
        QComboBox::showPopup();
    }

protected:
    // Focus alone loads the names as well, so typing with completion works before the list has
    // ever been opened.
    void focusInEvent(QFocusEvent *event) override
    {
        if (beforeUse)
            beforeUse();
        QComboBox::focusInEvent(event);
    }
};

} // namespace

// bookKind() returns a reference to a static, so the reference the base keeps stays valid for the
// desk's whole life.
TfrmbookLend::TfrmbookLend(AppContext &ctx, QWidget *parent) : LendDesk(ctx, bookKind(), parent)
{
}

// The window title is the kind's noun plus 借阅, e.g. 书籍 gives 书籍借阅.
LendDesk::LendDesk(AppContext &ctx, const HoldingKind &kind, QWidget *parent)
    : CirculationDesk(ctx, kind.noun + QStringLiteral("借阅"), parent), m_kind(kind)
{
    // The tool bar repeats the four commands of the window.
    auto *tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->setIconSize(QSize(20, 20));
    // A generic lambda, so each command's own lambda type is passed to connect; with this as the
    // context, every connection ends when the desk is destroyed.
    auto addTool = [&](QStyle::StandardPixmap icon, const QString &text, auto slot) {
        QAction *a = tools->addAction(style()->standardIcon(icon), text);
        connect(a, &QAction::triggered, this, slot);
    };
    addTool(QStyle::SP_DialogApplyButton, QStringLiteral("借阅【F5】"), [this] { lend(); });
    addTool(QStyle::SP_TrashIcon, QStringLiteral("删除【F6】"), [this] { removeSelected(); });
    addTool(QStyle::SP_DialogResetButton, QStringLiteral("清空【F7】"), [this] { clearScreen(); });
    addTool(QStyle::SP_DialogCloseButton, QStringLiteral("关闭ESC"), [this] { close(); });

    // The reader panel.
    auto *names = new NameList(this);
    // Names are read on first use, not here; showEvent resets m_namesLoaded so a later showing
    // reads them again.
    names->beforeUse = [this] { fillNames(); };
    m_name = names;
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setEditable(true);
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->setMinimumWidth(140);
    // Every reader's name is in the list: its width must not be measured over all of them.
    m_name->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With the policy above, this sets the box's width from 10 characters instead of from the
    // longest name.
    m_name->setMinimumContentsLength(10);
    // The combo box owns the model; fillNames static_casts model() back to QStringListModel, so no
    // other model may be set.
    m_name->setModel(new QStringListModel(m_name));
    // Uniform item sizes let the view skip measuring each of a possibly very large number of rows.
    if (auto *view = qobject_cast<QListView *>(m_name->view()))
        view->setUniformItemSizes(true);
    // activated is emitted only on a choice by the user, so the setCurrentIndex(-1) in fillNames
    // never starts a lookup.
    connect(m_name, &QComboBox::activated, this, [this](int index) { lookupByName(m_name->itemText(index)); });
    connect(m_name->lineEdit(), &QLineEdit::returnPressed, this, [this] { lookupByName(m_name->currentText()); });
    m_photo = new QLabel(this);
    m_photo->setObjectName(QStringLiteral("photo"));
    m_photo->setFixedSize(kPhotoSize);
    m_photo->setFrameShape(QFrame::StyledPanel);
    m_photo->setAlignment(Qt::AlignCenter);
    m_photo->setToolTip(QStringLiteral("读者照片"));

    using Field = DeskReaderPanel::Field;
    DeskReaderPanel *readerPanel = makeReaderPanel(3);
    readerPanel->addBox(QStringLiteral("读者姓名"), m_name);
    // The reader fields appear in this order after the name box.
    for (Field field : {Field::Type, Field::Sex, Field::Limit, Field::Days, Field::Open})
        readerPanel->addField(field);
    // The loans button exists only for kinds with catalogue search; items lend by number alone.
    if (kind.catalogueSearch)
        readerPanel->addBox(QString(),
            makeDeskButton(QStringLiteral("已借信息"), QStringLiteral("showLoans"), [this] { showLoans(); }));
    readerPanel->addAside(m_photo);

    // The book panel.
    m_bookNumber = new QLineEdit(this);
    m_bookNumber->setObjectName(QStringLiteral("bookNumber"));
    m_isbn = new QLineEdit(this);
    m_isbn->setObjectName(QStringLiteral("isbn"));
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("title"));
    // Each box passes its own search mode; bookBox maps the mode back to the box, for refocusing
    // after a warning.
    connect(m_bookNumber, &QLineEdit::returnPressed, this, [this] { addBook(BookSearch::Number); });
    connect(m_isbn, &QLineEdit::returnPressed, this, [this] { addBook(BookSearch::Isbn); });
    connect(m_title, &QLineEdit::returnPressed, this, [this] { addBook(BookSearch::Title); });
    auto *bookPanel = new QGroupBox(kind.copyPanel, this);
    auto *bg = new QGridLayout(bookPanel);
    // The caption names F3, which matches the F3 binding below that focuses this box.
    bg->addWidget(deskCaption(kind.listNoun + QStringLiteral("编号【F3】"), this), 0, 0);
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(m_bookNumber, 1);
    if (kind.catalogueSearch)
        numberRow->addWidget(
            makeDeskButton(QStringLiteral("选择") + kind.noun, QStringLiteral("pickBook"), [this] { pickBook(); }));
    bg->addLayout(numberRow, 0, 1);
    // Books: the ISBN, then the title; periodicals: the title, then the ISSN; items: neither.
    QList<std::pair<QString, QLineEdit *>> others;
    // Captions go in column 2+2i and boxes in 3+2i: i=0 uses columns 2 and 3, i=1 uses 4 and 5,
    // which are the columns stretched 2 and 3 below.
    if (kind.catalogueSearch)
        others = kind.isBook()
            ? QList<std::pair<QString, QLineEdit *>> {{kind.standardNumber, m_isbn}, {kind.title, m_title}}
            : QList<std::pair<QString, QLineEdit *>> {{kind.title, m_title}, {kind.standardNumber, m_isbn}};
    else
        for (QLineEdit *unused : {m_isbn, m_title})
            unused->hide();
    for (int i = 0; i < others.size(); ++i) {
        bg->addWidget(deskCaption(others[i].first, this), 0, 2 + 2 * i);
        bg->addWidget(others[i].second, 0, 3 + 2 * i);
    }
    m_bookNumber->setMinimumWidth(140);
    bg->setColumnStretch(1, 3);
    bg->setColumnStretch(3, 2);
    bg->setColumnStretch(5, 3);
    m_holder = new QLabel(bookPanel);
    m_holder->setObjectName(QStringLiteral("bookHolder"));
    m_holder->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_holder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The holder line sits under the three boxes, spanning columns 1 to 5.
    bg->addWidget(m_holder, 1, 1, 1, 5);

    // The pending list.
    m_list = makeBookList(QStringLiteral("pending"),
        {kind.listNoun + QStringLiteral("编号"), kind.listNoun + QStringLiteral("名称"),
            kind.listNoun + QStringLiteral("类型"), kind.listNoun + QStringLiteral("价格"), QStringLiteral("出版社"),
            QStringLiteral("应还日期"), QStringLiteral("ID"), QStringLiteral("密级")},
        {110, 230, 110, 70, 150, 90, 1, 60});
    // The ID column carries book.id as text for each row, but is not shown.
    m_list->setColumnHidden(IdColumn, true);
    m_list->setColumnHidden(SecrecyColumn, kind.secrecy.isEmpty());
    m_list->setMinimumSize(860, 240);

    // The command buttons.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    addCommandButton(buttons, QStringLiteral("借阅【F5】"), QStringLiteral("lend"), [this] { lend(); });
    addCommandButton(buttons, QStringLiteral("删除【F6】"), QStringLiteral("remove"), [this] { removeSelected(); });
    addCommandButton(buttons, QStringLiteral("清空【F7】"), QStringLiteral("clear"), [this] { clearScreen(); });
    addCommandButton(buttons, QStringLiteral("关闭ESC"), QStringLiteral("close"), [this] { close(); });

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(tools);
    layout->addWidget(readerPanel);
    layout->addWidget(bookPanel);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    layout->addWidget(makeFooter());
    // The window takes the size of its layout and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    bindKey(QKeySequence(Qt::Key_F3), [this] { focusBox(m_bookNumber); });
    bindKey(QKeySequence(Qt::Key_F5), [this] { lend(); });
    bindKey(QKeySequence(Qt::Key_F6), [this] { removeSelected(); });
    bindKey(QKeySequence(Qt::Key_F7), [this] { clearScreen(); });

    ui::markRequired(m_bookNumber);
    ui::applyInputStyle(this);
}

// The switch covers every enumerator; the final return only handles a value outside the enum.
QLineEdit *LendDesk::bookBox(BookSearch by) const
{
    switch (by) {
    case BookSearch::Number:
        return m_bookNumber;
    case BookSearch::Isbn:
        return m_isbn;
    case BookSearch::Title:
        return m_title;
    }
    return m_bookNumber;
}

// Spontaneous shows come from the window system, e.g. restoring a minimised window; only a show by
// the program resets the desk, so a pending list survives being minimised.
void LendDesk::showEvent(QShowEvent *event)
{
    CirculationDesk::showEvent(event);
    if (event->spontaneous())
        return;
    // The names are read again the next time the list is used.
    m_namesLoaded = false;
    clearScreen();
}

// The flag is set before reading, so a failed read is not retried until the desk is shown again.
void LendDesk::fillNames()
{
    if (m_namesLoaded)
        return;
    m_namesLoaded = true;
    // Installing a new list resets the edit text, so the operator's typing is saved first and put
    // back after no item is selected.
    const QString typed = m_name->currentText();
    QStringList names;
    try {
        names = readerNames(m_ctx.db());
    } catch (const Error &) {
        // Without the list the reader is still found by number.
    }
    static_cast<QStringListModel *>(m_name->model())->setStringList(names);
    m_name->setCurrentIndex(-1);
    m_name->setEditText(typed);
}

// Both the pending list and the tree are cleared together, keeping their rows aligned.
void LendDesk::clearReaderPanel()
{
    forgetReader();
    m_pending.clear();
    m_list->clear();
    m_name->setEditText(QString());
    m_photo->clear();
    // Who holds the last book looked up belonged to the reader that went.
    m_holder->clear();
}

// Only clears when a reader, a pending row or reader details are on screen, so typing into an
// empty desk does nothing extra.
void LendDesk::readerEdited()
{
    if (m_reader || !m_pending.isEmpty() || m_readerPanel->showsReader())
        clearReaderPanel();
}

void LendDesk::clearScreen()
{
    clearReaderPanel();
    m_readerBox->clear();
    for (QLineEdit *box : {m_bookNumber, m_isbn, m_title})
        box->clear();
    m_holder->clear();
    refreshFooter();
    // Focus returns to the reader box, ready for the next reader.
    m_readerBox->setFocus(Qt::OtherFocusReason);
}

// Empty photo bytes, or bytes QPixmap cannot decode, leave the frame blank. The aspect ratio is
// ignored: a 300×300 picture is stretched to fill the 96×120 frame minus its border.
void LendDesk::showReader(const DeskReader &r)
{
    showFoundReader(r);
    m_name->setEditText(r.name);
    QPixmap picture;
    if (!r.photo.isEmpty() && picture.loadFromData(r.photo))
        m_photo->setPixmap(
            picture.scaled(m_photo->contentsRect().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else
        m_photo->clear();
}

// The reader is checked for lending as of today and for this kind's limits. When attempt reports
// failure, everything for the old reader goes. Finding the same reader number again keeps the
// pending list; a different reader drops it first.
bool LendDesk::lookupReader()
{
    DeskReader found;
    if (!attempt([&] {
            found
                = circulation::lookupReader(m_ctx.db(), m_readerBox->text(), ReaderCheck::Lend, Clock::today(), m_kind);
        })) {
        clearReaderPanel();
        return false;
    }
    if (!m_reader || m_reader->number != found.number) {
        clearReaderPanel();
    }
    showReader(found);
    focusBox(m_bookNumber);
    return true;
}

// A blank name does nothing; the name is trimmed both for the test and for the query.
void LendDesk::lookupByName(const QString &name)
{
    // Enter in the list both picks the item and ends the line: one lookup is enough.
    if (m_inNameLookup || name.trimmed().isEmpty())
        return;
    m_inNameLookup = true;
    std::optional<QString> number;
    attempt([&] { number = readerNumberByName(m_ctx.db(), name.trimmed()); });
    // No number, whether the name is unknown or the query failed, leaves the reader box unchanged.
    if (number) {
        m_readerBox->setText(*number);
        lookupReader();
    }
    m_inNameLookup = false;
}

// Open loans are read by book number, and only those of this catalogue row (same id) are kept. A
// reader without a name is shown by number alone. A failure while reading leaves the holder line
// empty.
void LendDesk::showHolders(const DeskBook &book)
{
    QStringList holders;
    try {
        for (const OpenLoan &loan : openLoansOfBook(m_ctx.db(), book.number, m_kind)) {
            if (loan.book.id != book.id)
                continue;
            const QString name = readerNameOf(m_ctx.db(), loan.reader);
            const QString who = name.isEmpty() ? loan.reader : loan.reader + QLatin1Char(' ') + name;
            holders << QStringLiteral("借阅者：%1，应还日期：%2").arg(who, formatDate(loan.due));
        }
    } catch (const Error &) {
        // The refusal itself has been said; who has the book is only a help.
    }
    // More than three holders are cut to the first three plus a count, e.g. five holders give
    // three lines and 等5人.
    if (holders.size() > 3)
        holders = holders.mid(0, 3) << QStringLiteral("等%1人").arg(holders.size());
    m_holder->setText(holders.isEmpty()
            ? QString()
            : QStringLiteral("《%1》 ").arg(book.displayTitle()) + holders.join(QStringLiteral("；")));
}

// The checks run in this order: reader, loan limit, empty box, search, choice, repeat, copy check.
// Because the limit is tested against the pending count before the box is read, a reader with
// limit 5 and 5 pending rows is warned even when the box is empty.
bool LendDesk::addBook(BookSearch by)
{
    QLineEdit *box = bookBox(by);
    m_holder->clear();
    if (!requireReader())
        return false;
    try {
        checkLoanLimit(*m_reader, int(m_pending.size()));
    } catch (const Error &e) {
        // A periodical desk goes back to its number box, whichever input was used.
        QLineEdit *again = m_kind.isBook() ? box : m_bookNumber;
        ui::warn(e.message(), this);
        again->clear();
        again->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const QString text = box->text().trimmed();
    if (text.isEmpty()) {
        emptyBox(by);
        return false;
    }
    QList<DeskBook> found;
    // When attempt reports a failure, the box keeps its text for another try.
    if (!attempt([&] { found = findBooks(m_ctx.db(), by, text, m_kind); }))
        return false;
    if (found.isEmpty()) {
        ui::warn(by == BookSearch::Number ? m_kind.notFoundNumber : m_kind.notFound, this);
        focusBox(box);
        return false;
    }
    // Several periodicals of one exact title or ISSN: the first is lent without asking.
    const std::optional<DeskBook> book
        = found.size() == 1 || !m_kind.isBook() ? std::optional<DeskBook>(found.first()) : chooseBook(found, box);
    if (!book) {
        focusBox(box);
        return false;
    }
    // An item scanned again is listed once, without a word.
    if (listedOnce(m_pending, *book, m_kind)) {
        focusBox(box);
        return false;
    }
    PendingLoan loan;
    try {
        loan = checkBookForLoan(
            m_ctx.db(), *m_reader, *book, m_pending, m_ctx.settings().isOneToOne(), Clock::today(), m_kind);
    } catch (const Error &e) {
        // The holders line is shown only when the refused copy is off the shelf in the current
        // one-to-one or one-to-many mode.
        if (isOffShelf(*book, m_ctx.settings().isOneToOne(), m_kind))
            showHolders(*book);
        ui::warn(e.message(), this);
        focusBox(m_kind.isBook() ? box : m_bookNumber);
        return false;
    }
    // Appended to m_pending and to the end of the tree together, so both keep the same row order.
    m_pending.append(loan);
    auto *item = new QTreeWidgetItem(m_list);
    item->setText(NumberColumn, loan.book.number);
    item->setText(TitleColumn, loan.book.displayTitle());
    item->setText(ClassColumn, loan.book.className);
    item->setText(PriceColumn, deskPrice(loan.book.price));
    item->setTextAlignment(PriceColumn, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(PublisherColumn, loan.book.publisher);
    item->setText(DueColumn, formatDate(loan.due));
    item->setText(IdColumn, QString::number(loan.book.id));
    item->setText(SecrecyColumn, loan.book.secrecy);
    m_list->scrollToItem(item);
    // A book number is cleared for the next scan; a periodical box keeps its text, selected.
    if (by == BookSearch::Number && m_kind.isBook()) {
        box->clear();
        box->setFocus(Qt::OtherFocusReason);
    } else {
        focusBox(box);
    }
    return true;
}

// When the kind has no enterNumber text, Enter in an empty box moves focus around the boxes:
// number, then ISBN, then title, then number again. Otherwise it warns with that box's own text.
void LendDesk::emptyBox(BookSearch by)
{
    if (m_kind.enterNumber.isEmpty()) {
        QLineEdit *next = by == BookSearch::Number ? m_isbn : by == BookSearch::Isbn ? m_title : m_bookNumber;
        focusBox(next);
        return;
    }
    ui::warn(by == BookSearch::Number ? m_kind.enterNumber
            : by == BookSearch::Title ? QStringLiteral("请输入期刊名称！")
                                      : QStringLiteral("请输入ISSN！"),
        this);
    bookBox(by)->setFocus(Qt::OtherFocusReason);
}

// A picker from hooks() takes precedence; otherwise books use the book picker and other kinds the
// periodical picker.
void LendDesk::pickBook()
{
    const std::optional<QString> number = hooks().pickBook ? hooks().pickBook(m_bookNumber)
        : m_kind.isBook()                                  ? TfrmSelBookLd::pick(m_ctx, m_bookNumber)
                                                           : TfrmSelQikanLd::pick(m_ctx, m_bookNumber);
    if (!number)
        return;
    m_bookNumber->setText(*number);
    // The picked number is then checked and listed exactly as if it had been typed and Enter
    // pressed.
    addBook(BookSearch::Number);
}

// An empty pending list warns rather than writing nothing. The ids are passed in pending-list
// order. When attempt reports a failure, the pending list stays so the operator can try again;
// only success clears the screen.
bool LendDesk::lend()
{
    if (!requireReader())
        return false;
    if (m_pending.isEmpty()) {
        ui::warn(m_kind.nothingToLend, this);
        focusBox(m_bookNumber);
        return false;
    }
    QList<qint64> ids;
    for (const PendingLoan &p : m_pending)
        ids << p.book.id;
    const QString number = m_reader->number;
    if (!attempt([&] {
            lendBooks(m_ctx.db(), m_ctx.op(), number, ids, m_ctx.settings().isOneToOne(), Clock::today(), m_kind);
        }))
        return false;
    ui::info(m_kind.lent, this);
    clearScreen();
    return true;
}

// Only the first selected row is removed. Its tree index is also its index in m_pending, and the
// bounds test guards that.
void LendDesk::removeSelected()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = m_list->indexOfTopLevelItem(selected.first());
    if (row < 0 || row >= m_pending.size())
        return;
    m_pending.removeAt(row);
    delete m_list->takeTopLevelItem(row);
}

// The view uses the text in the reader box, not the reader that was looked up. It is created once
// as a child of the desk and reused on later opens.
void LendDesk::showLoans()
{
    if (m_readerBox->text().trimmed().isEmpty()) {
        ui::warn(QStringLiteral("请先输入读者编号！"), this);
        focusBox(m_readerBox);
        return;
    }
    if (!m_loansView)
        m_loansView = new TfrmbookLendOk(m_ctx, this, m_kind);
    m_loansView->showReader(m_readerBox->text());
    m_loansView->open();
}

} // namespace tushu::ui
