#include "lend_desk.h"

#include "app_context.h"
#include "loans_view.h"
#include "clock.h"
#include "dates.h"
#include "desk_reader_panel.h"
#include "reader_names.h"
#include "messages.h"
#include "screen_style.h"
#include "states.h"
#include "book_picker.h"
#include "book_search_picker.h"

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

const QSize kPhotoSize(96, 120);

// The name list of the desk. A library may have a hundred thousand readers, so the
// names are read when the operator first turns to the list (focus or drop-down), not
// each time the desk opens.
class NameList : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforeUse;

    void showPopup() override
    {
        if (beforeUse)
            beforeUse();
        QComboBox::showPopup();
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        if (beforeUse)
            beforeUse();
        QComboBox::focusInEvent(event);
    }
};

} // namespace

TfrmbookLend::TfrmbookLend(AppContext &ctx, QWidget *parent) : CirculationDesk(ctx, QStringLiteral("书籍借阅"), parent)
{
    // The tool bar repeats the four commands of the window.
    auto *tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->setIconSize(QSize(20, 20));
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
    names->beforeUse = [this] { fillNames(); };
    m_name = names;
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setEditable(true);
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->setMinimumWidth(140);
    // Every reader's name is in the list: its width must not be measured over all of them.
    m_name->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_name->setMinimumContentsLength(10);
    m_name->setModel(new QStringListModel(m_name));
    if (auto *view = qobject_cast<QListView *>(m_name->view()))
        view->setUniformItemSizes(true);
    connect(m_name, &QComboBox::activated, this, [this](int index) { lookupByName(m_name->itemText(index)); });
    connect(m_name->lineEdit(), &QLineEdit::returnPressed, this, [this] { lookupByName(m_name->currentText()); });
    m_photo = new QLabel(this);
    m_photo->setObjectName(QStringLiteral("photo"));
    m_photo->setFixedSize(kPhotoSize);
    m_photo->setFrameShape(QFrame::StyledPanel);
    m_photo->setAlignment(Qt::AlignCenter);
    m_photo->setToolTip(QStringLiteral("读者照片"));
    QPushButton *loans
        = makeDeskButton(QStringLiteral("已借信息"), QStringLiteral("showLoans"), [this] { showLoans(); });

    using Field = DeskReaderPanel::Field;
    DeskReaderPanel *readerPanel = makeReaderPanel(3);
    readerPanel->addBox(QStringLiteral("读者姓名"), m_name);
    for (Field field : {Field::Type, Field::Sex, Field::Limit, Field::Days, Field::Open})
        readerPanel->addField(field);
    readerPanel->addBox(QString(), loans);
    readerPanel->addAside(m_photo);

    // The book panel.
    m_bookNumber = new QLineEdit(this);
    m_bookNumber->setObjectName(QStringLiteral("bookNumber"));
    m_isbn = new QLineEdit(this);
    m_isbn->setObjectName(QStringLiteral("isbn"));
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("title"));
    connect(m_bookNumber, &QLineEdit::returnPressed, this, [this] { addBook(BookSearch::Number); });
    connect(m_isbn, &QLineEdit::returnPressed, this, [this] { addBook(BookSearch::Isbn); });
    connect(m_title, &QLineEdit::returnPressed, this, [this] { addBook(BookSearch::Title); });
    QPushButton *pickBookButton
        = makeDeskButton(QStringLiteral("选择书籍"), QStringLiteral("pickBook"), [this] { pickBook(); });
    auto *bookPanel = new QGroupBox(QStringLiteral("书籍信息"), this);
    auto *bg = new QGridLayout(bookPanel);
    bg->addWidget(deskCaption(QStringLiteral("书籍编号【F3】"), this), 0, 0);
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(m_bookNumber, 1);
    numberRow->addWidget(pickBookButton);
    bg->addLayout(numberRow, 0, 1);
    bg->addWidget(deskCaption(QStringLiteral("标准ISBN"), this), 0, 2);
    bg->addWidget(m_isbn, 0, 3);
    bg->addWidget(deskCaption(QStringLiteral("书籍名称"), this), 0, 4);
    bg->addWidget(m_title, 0, 5);
    m_bookNumber->setMinimumWidth(140);
    bg->setColumnStretch(1, 3);
    bg->setColumnStretch(3, 2);
    bg->setColumnStretch(5, 3);
    m_holder = new QLabel(bookPanel);
    m_holder->setObjectName(QStringLiteral("bookHolder"));
    m_holder->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_holder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bg->addWidget(m_holder, 1, 1, 1, 5);

    // The pending list.
    m_list = makeBookList(QStringLiteral("pending"),
        {QStringLiteral("书籍编号"), QStringLiteral("书籍名称"), QStringLiteral("书籍类型"), QStringLiteral("书籍价格"),
            QStringLiteral("出版社"), QStringLiteral("应还日期"), QStringLiteral("ID"), QStringLiteral("密级")},
        {110, 230, 110, 70, 150, 90, 1, 60});
    m_list->setColumnHidden(IdColumn, true);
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
    layout->setSizeConstraint(QLayout::SetFixedSize);

    bindKey(QKeySequence(Qt::Key_F3), [this] { focusBox(m_bookNumber); });
    bindKey(QKeySequence(Qt::Key_F5), [this] { lend(); });
    bindKey(QKeySequence(Qt::Key_F6), [this] { removeSelected(); });
    bindKey(QKeySequence(Qt::Key_F7), [this] { clearScreen(); });

    ui::markRequired(m_bookNumber);
    ui::applyInputStyle(this);
}

QLineEdit *TfrmbookLend::bookBox(BookSearch by) const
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

void TfrmbookLend::showEvent(QShowEvent *event)
{
    CirculationDesk::showEvent(event);
    if (event->spontaneous())
        return;
    // The names are read again the next time the list is used.
    m_namesLoaded = false;
    clearScreen();
}

void TfrmbookLend::fillNames()
{
    if (m_namesLoaded)
        return;
    m_namesLoaded = true;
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

void TfrmbookLend::clearReaderPanel()
{
    forgetReader();
    m_pending.clear();
    m_list->clear();
    m_name->setEditText(QString());
    m_photo->clear();
}

void TfrmbookLend::readerEdited()
{
    if (m_reader || !m_pending.isEmpty() || m_readerPanel->showsReader())
        clearReaderPanel();
}

void TfrmbookLend::clearScreen()
{
    clearReaderPanel();
    m_readerBox->clear();
    for (QLineEdit *box : {m_bookNumber, m_isbn, m_title})
        box->clear();
    m_holder->clear();
    refreshFooter();
    m_readerBox->setFocus(Qt::OtherFocusReason);
}

void TfrmbookLend::showReader(const DeskReader &r)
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

bool TfrmbookLend::lookupReader()
{
    DeskReader found;
    if (!attempt([&] {
            found = circulation::lookupReader(m_ctx.db(), m_readerBox->text(), ReaderCheck::Lend, Clock::today());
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

void TfrmbookLend::lookupByName(const QString &name)
{
    // Enter in the list both picks the item and ends the line: one lookup is enough.
    if (m_inNameLookup || name.trimmed().isEmpty())
        return;
    m_inNameLookup = true;
    std::optional<QString> number;
    attempt([&] { number = readerNumberByName(m_ctx.db(), name.trimmed()); });
    if (number) {
        m_readerBox->setText(*number);
        lookupReader();
    }
    m_inNameLookup = false;
}

std::optional<DeskBook> TfrmbookLend::chooseAmong(const QList<DeskBook> &books, QLineEdit *anchor)
{
    if (hooks().chooseBook) {
        const std::optional<int> index = hooks().chooseBook(anchor, books);
        if (!index || *index < 0 || *index >= books.size())
            return std::nullopt;
        return books.at(*index);
    }
    // The catalogue's book picker over the books found, below the box typed in.
    QList<qint64> ids;
    for (const DeskBook &b : books)
        ids << b.id;
    TfrmSelBook picker(m_ctx, this);
    picker.setBookIds(ids);
    picker.placeBelow(anchor);
    picker.exec();
    if (!picker.selected())
        return std::nullopt;
    for (const DeskBook &b : books) {
        if (b.id == picker.selectedId())
            return b;
    }
    return std::nullopt;
}

void TfrmbookLend::showHolders(const DeskBook &book)
{
    QStringList holders;
    try {
        for (const OpenLoan &loan : openLoansOfBook(m_ctx.db(), book.number)) {
            if (loan.book.id != book.id)
                continue;
            const QString name = readerNameOf(m_ctx.db(), loan.reader);
            const QString who = name.isEmpty() ? loan.reader : loan.reader + QLatin1Char(' ') + name;
            holders << QStringLiteral("借阅者：%1，应还日期：%2").arg(who, formatDate(loan.due));
        }
    } catch (const Error &) {
        // The refusal itself has been said; who has the book is only a help.
    }
    if (holders.size() > 3)
        holders = holders.mid(0, 3) << QStringLiteral("等%1人").arg(holders.size());
    m_holder->setText(holders.isEmpty()
            ? QString()
            : QStringLiteral("《%1》 ").arg(book.displayTitle()) + holders.join(QStringLiteral("；")));
}

bool TfrmbookLend::addBook(BookSearch by)
{
    QLineEdit *box = bookBox(by);
    m_holder->clear();
    if (!requireReader())
        return false;
    try {
        checkLoanLimit(*m_reader, int(m_pending.size()));
    } catch (const Error &e) {
        ui::warn(e.message(), this);
        box->clear();
        box->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const QString text = box->text().trimmed();
    if (text.isEmpty()) {
        QLineEdit *next = by == BookSearch::Number ? m_isbn : by == BookSearch::Isbn ? m_title : m_bookNumber;
        focusBox(next);
        return false;
    }
    QList<DeskBook> found;
    if (!attempt([&] { found = findBooks(m_ctx.db(), by, text); }))
        return false;
    if (found.isEmpty()) {
        ui::warn(by == BookSearch::Number ? QStringLiteral("没有找到该书籍编号！") : QStringLiteral("没有找到该书籍！"),
            this);
        focusBox(box);
        return false;
    }
    const std::optional<DeskBook> book
        = found.size() == 1 ? std::optional<DeskBook>(found.first()) : chooseAmong(found, box);
    if (!book) {
        focusBox(box);
        return false;
    }
    PendingLoan loan;
    try {
        loan = checkBookForLoan(m_ctx.db(), *m_reader, *book, m_pending, m_ctx.settings().isOneToOne(), Clock::today());
    } catch (const Error &e) {
        const bool offShelf = m_ctx.settings().isOneToOne()
            ? book->state != state::kOnShelf && book->state != state::kReserved
            : book->onShelf < 1;
        if (offShelf)
            showHolders(*book);
        ui::warn(e.message(), this);
        focusBox(box);
        return false;
    }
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
    if (by == BookSearch::Number) {
        box->clear();
        box->setFocus(Qt::OtherFocusReason);
    } else {
        focusBox(box);
    }
    return true;
}

void TfrmbookLend::pickBook()
{
    const std::optional<QString> number
        = hooks().pickBook ? hooks().pickBook(m_bookNumber) : TfrmSelBookLd::pick(m_ctx, m_bookNumber);
    if (!number)
        return;
    m_bookNumber->setText(*number);
    addBook(BookSearch::Number);
}

bool TfrmbookLend::lend()
{
    if (!requireReader())
        return false;
    if (m_pending.isEmpty()) {
        ui::warn(QStringLiteral("请输入书籍信息！"), this);
        focusBox(m_bookNumber);
        return false;
    }
    QList<qint64> ids;
    for (const PendingLoan &p : m_pending)
        ids << p.book.id;
    const QString number = m_reader->number;
    if (!attempt(
            [&] { lendBooks(m_ctx.db(), m_ctx.op(), number, ids, m_ctx.settings().isOneToOne(), Clock::today()); }))
        return false;
    ui::info(QStringLiteral("书籍借阅成功！"), this);
    clearScreen();
    return true;
}

void TfrmbookLend::removeSelected()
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

void TfrmbookLend::showLoans()
{
    if (m_readerBox->text().trimmed().isEmpty()) {
        ui::warn(QStringLiteral("请先输入读者编号！"), this);
        focusBox(m_readerBox);
        return;
    }
    if (!m_loansView)
        m_loansView = new TfrmbookLendOk(m_ctx, this);
    m_loansView->showReader(m_readerBox->text());
    m_loansView->open();
}

} // namespace tushu::ui
