/*
 * A base for the circulation desk dialogs: the shared reader box, the card and picker buttons, the
 * footer with operator and clock, and the helpers for ticked loan lists. A reader reaches the desk
 * by typing and pressing Enter, by reading a card, or through the pickReader hook; each path ends
 * in lookupReader. A found reader is kept in m_reader and shown in the panel from makeReaderPanel,
 * and forgetReader clears both. Before acting, requireReader and tickedLoansToAct check that
 * reader state. The hooks set on one desk take the place of the shared circulationHooks(). Book
 * choice uses the chooseBook hook, or else the TfrmSelBook picker.
 */
#include "circulation_desk.h"

#include "app_context.h"
#include "book_picker.h"
#include "card_reader.h"
#include "clock.h"
#include "desk_reader_panel.h"
#include "messages.h"
#include "screen_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QHideEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

using namespace tushu::circulation;

namespace tushu::ui {

// Enter in the reader box looks the reader up. Typing in it calls readerEdited instead.
CirculationDesk::CirculationDesk(AppContext &ctx, const QString &caption, QWidget *parent)
    : ScreenDialog(ctx, {Right::BasicOperations}, parent), m_ctx(ctx), m_clock(new QTimer(this))
{
    setWindowTitle(caption);
    // A fixed border: the desks keep the size their layout gives them.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setSizeGripEnabled(false);

    m_readerBox = new QLineEdit(this);
    m_readerBox->setObjectName(QStringLiteral("reader"));
    m_readerBox->setMinimumWidth(120);
    ui::markRequired(m_readerBox);
    connect(m_readerBox, &QLineEdit::returnPressed, this, [this] { lookupReader(); });
    connect(m_readerBox, &QLineEdit::textEdited, this, [this] { readerEdited(); });

    m_pickerButton = makeDeskButton(QStringLiteral("选择读者"), QStringLiteral("pickReader"), [this] { pickReader(); });
    m_cardButton = makeDeskButton(QStringLiteral("读卡"), QStringLiteral("readCard"), [this] { readCard(); });

    // The tick rewrites m_clockLabel, which is made in makeFooter. The timer runs only between
    // showEvent and hideEvent.
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this,
        [this] { m_clockLabel->setText(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))); });
    bindKey(QKeySequence(Qt::Key_F2), [this] { focusBox(m_readerBox); });
    bindKey(QKeySequence(Qt::Key_Escape), [this] { close(); });
    updatePickerButton();
}

CirculationDesk::~CirculationDesk() = default;

// Hooks set on this desk with setHooks take the place of the shared ones.
const CirculationHooks &CirculationDesk::hooks() const
{
    return m_ownHooks ? *m_ownHooks : circulationHooks();
}

void CirculationDesk::setHooks(const CirculationHooks &hooks)
{
    m_ownHooks = hooks;
    updatePickerButton();
}

// 选择读者 is enabled only while a pickReader hook is set.
void CirculationDesk::updatePickerButton()
{
    m_pickerButton->setEnabled(bool(hooks().pickReader));
}

void CirculationDesk::readCard()
{
    // When no number is read, a message is shown and the reader box is left as it was.
    const std::optional<QString> number = readCardNumber(m_ctx.card());
    if (!number) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), QStringLiteral("初始化失败！"), this);
        return;
    }
    m_readerBox->setText(*number);
    lookupReader();
}

void CirculationDesk::pickReader()
{
    if (!hooks().pickReader)
        return;
    // The hook gets the reader box as an anchor. A cancelled pick changes nothing, and a picked
    // number is trimmed before the look-up.
    const std::optional<QString> number = hooks().pickReader(m_readerBox);
    if (!number)
        return;
    m_readerBox->setText(number->trimmed());
    lookupReader();
}

bool CirculationDesk::attempt(const std::function<void()> &action)
{
    return ui::attempt(this, action);
}

// The panel is remembered so that showFoundReader and forgetReader can update it. Both work
// without a panel.
DeskReaderPanel *CirculationDesk::makeReaderPanel(int perRow)
{
    m_readerPanel = new DeskReaderPanel(*this, perRow);
    return m_readerPanel;
}

void CirculationDesk::showFoundReader(const DeskReader &reader)
{
    m_reader = reader;
    if (m_readerPanel)
        m_readerPanel->showReader(reader);
}

void CirculationDesk::forgetReader()
{
    m_reader.reset();
    if (m_readerPanel)
        m_readerPanel->clear();
}

QTreeWidget *CirculationDesk::makeBookList(
    const QString &objectName, const QStringList &titles, const QList<int> &widths)
{
    auto *list = new QTreeWidget(this);
    list->setObjectName(objectName);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHeaderLabels(titles);
    for (int c = 0; c < widths.size(); ++c)
        list->setColumnWidth(c, widths[c]);
    return list;
}

QWidget *CirculationDesk::makeFooter(QWidget *middle)
{
    // The middle widget is optional. With a stretch on each side it sits between the operator and
    // the clock. refreshFooter fills the labels at once rather than at the first tick.
    auto *footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(8, 3, 8, 3);
    m_operatorLabel = new QLabel(footer);
    m_operatorLabel->setObjectName(QStringLiteral("operatorLabel"));
    m_clockLabel = new QLabel(footer);
    m_clockLabel->setObjectName(QStringLiteral("clockLabel"));
    row->addWidget(m_operatorLabel);
    row->addStretch(1);
    if (middle) {
        row->addWidget(middle);
        row->addStretch(1);
    }
    row->addWidget(m_clockLabel);
    refreshFooter();
    return footer;
}

QPushButton *CirculationDesk::makeDeskButton(
    const QString &text, const QString &objectName, const std::function<void()> &action)
{
    QPushButton *button = ui::makeButton(text, this);
    button->setObjectName(objectName);
    // NoFocus: clicking a desk button leaves keyboard focus in the input box.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, action);
    return button;
}

QPushButton *CirculationDesk::addCommandButton(
    QHBoxLayout *row, const QString &text, const QString &objectName, const std::function<void()> &action)
{
    QPushButton *button = makeDeskButton(text, objectName, action);
    button->setMinimumWidth(96);
    row->addWidget(button);
    return button;
}

std::optional<DeskBook> CirculationDesk::chooseBook(const QList<DeskBook> &books, QLineEdit *anchor)
{
    // The hook's index is checked against the list. With 3 books an index of 3 or -1 gives
    // nullopt, as does no index.
    if (hooks().chooseBook) {
        const std::optional<int> index = hooks().chooseBook(anchor, books);
        if (!index || *index < 0 || *index >= books.size())
            return std::nullopt;
        return books.at(*index);
    }
    // Without the hook, TfrmSelBook picks among the IDs and the chosen ID is mapped back to its
    // DeskBook. With duplicate IDs the first one wins, and a cancelled pick gives nullopt.
    QList<qint64> ids;
    for (const DeskBook &b : books)
        ids << b.id;
    const std::optional<qint64> id = pickBookAmong(m_ctx, ids, anchor, this);
    for (const DeskBook &b : books) {
        if (id && b.id == *id)
            return b;
    }
    return std::nullopt;
}

bool CirculationDesk::requireReader()
{
    if (m_readerBox->text().trimmed().isEmpty()) {
        ui::warn(QStringLiteral("请先输入读者编号！"), this);
        focusBox(m_readerBox);
        return false;
    }
    // Short-circuit: lookupReader runs only when no reader is held yet, and its result decides.
    return m_reader || lookupReader();
}

void CirculationDesk::bindKey(const QKeySequence &key, const std::function<void()> &action)
{
    auto *shortcut = new QShortcut(key, this);
    // The key works anywhere in this desk's window, not only in the widget that has focus.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, action);
}

// Both labels exist only after makeFooter, hence the checks.
void CirculationDesk::refreshFooter()
{
    if (m_operatorLabel)
        m_operatorLabel->setText(QStringLiteral("操作员：") + m_ctx.op().name);
    if (m_clockLabel)
        m_clockLabel->setText(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void CirculationDesk::focusBox(QLineEdit *box)
{
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

QList<qint64> CirculationDesk::tickedLoans(const QTreeWidget *list)
{
    QList<qint64> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        // The tick is column 0's check state, and the loan serial is stored under kSerialRole in
        // column 0.
        if (item->checkState(0) == Qt::Checked)
            out << item->data(0, kSerialRole).toLongLong();
    }
    return out;
}

void CirculationDesk::tickAllLoans(QTreeWidget *list, bool ticked)
{
    {
        // The blocker lives only in this inner block, so no per-row change signals fire while rows
        // are ticked. The single repaint below runs after the signals are on again.
        const QSignalBlocker quiet(list);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            list->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }
    list->viewport()->update();
}

std::optional<QList<qint64>> CirculationDesk::tickedLoansToAct(
    const QTreeWidget *list, const TickedLoanRefusals &refusals)
{
    // Checks in order: an empty reader box, a reader not yet looked up, an empty list, then
    // nothing ticked. Each failure warns (except the look-up) and gives nullopt.
    if (m_readerBox->text().trimmed().isEmpty()) {
        ui::warn(refusals.noReader, this);
        focusBox(m_readerBox);
        return std::nullopt;
    }
    // A typed but unlooked-up reader only triggers the look-up here. The caller's action is not
    // carried out and must be asked for again.
    if (!m_reader) {
        lookupReader();
        return std::nullopt;
    }
    if (list->topLevelItemCount() == 0) {
        ui::warn(refusals.noLoans, this);
        focusBox(m_readerBox);
        return std::nullopt;
    }
    const QList<qint64> serials = tickedLoans(list);
    if (serials.isEmpty()) {
        ui::warn(refusals.noneTicked, this);
        return std::nullopt;
    }
    return serials;
}

void CirculationDesk::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The picker button is checked again on each show, since the shared hooks may have changed
    // while the desk was hidden.
    updatePickerButton();
    refreshFooter();
    m_clock->start();
}

void CirculationDesk::hideEvent(QHideEvent *event)
{
    // The clock stops while the desk is hidden.
    m_clock->stop();
    QDialog::hideEvent(event);
}

std::optional<qint64> pickBookAmong(AppContext &ctx, const QList<qint64> &ids, QWidget *anchor, QWidget *parent)
{
    TfrmSelBook picker(ctx, parent);
    picker.setBookIds(ids);
    // The picker opens below the anchor. A close without a choice gives nullopt.
    picker.placeBelow(anchor);
    picker.exec();
    if (!picker.selected())
        return std::nullopt;
    return picker.selectedId();
}

QString deskPrice(Money price)
{
    return price.toString();
}

} // namespace tushu::ui
