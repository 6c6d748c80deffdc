// (no caption of its own): the frame the lending, return and renewal desks share.
#pragma once

#include "circulation_hooks.h"
#include "desk_reader.h"

#include "screen_dialog.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <optional>

class QHBoxLayout;
class QKeySequence;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace tushu::ui {

class AppContext;
class DeskReaderPanel;

// The refusals of a desk that acts on the ticked loans of its list.
struct TickedLoanRefusals {
    QString noReader; // the reader box is empty
    QString noLoans; // the reader looked up has no loans listed
    QString noneTicked; // none of the listed loans is ticked
};

// What the lending, return and renewal desks share: the reader number box with its
// picker and card buttons, the reader panel and the reader looked up, the guards before
// an action, the desk keys and buttons, and the footer with the operator and a clock
// that ticks every second. The desks are ordinary windows beside the main window.
class CirculationDesk : public ScreenDialog {
    Q_OBJECT
public:
    CirculationDesk(AppContext &ctx, const QString &caption, QWidget *parent);
    ~CirculationDesk() override;

    AppContext &context() { return m_ctx; }

    // The hooks the desk uses: its own when it was given some, else the program's.
    const circulation::CirculationHooks &hooks() const;
    void setHooks(const circulation::CirculationHooks &hooks);

    QLineEdit *readerBox() const { return m_readerBox; }
    QPushButton *readerPickerButton() const { return m_pickerButton; }
    QPushButton *cardButton() const { return m_cardButton; }
    QLabel *operatorLabel() const { return m_operatorLabel; }
    QLabel *clockLabel() const { return m_clockLabel; }
    // The reader looked up; what the desk lists belongs to him.
    const std::optional<circulation::DeskReader> &reader() const { return m_reader; }

    // The reader lookup of the desk for what the reader box holds; false when refused.
    virtual bool lookupReader() = 0;
    // The card button: the number on the card goes into the reader box and is looked up.
    void readCard();
    // The picker button: the chosen reader goes into the reader box and is looked up.
    void pickReader();

protected:
    // The operator changed the reader box by hand: what the desk holds belonged to the
    // reader looked up before, so the desk lets it go.
    virtual void readerEdited() = 0;

    // Runs an action; a refusal is shown as a warning (a field refusal focuses its box).
    bool attempt(const std::function<void()> &action);
    // The reader panel, with the reader number box and its buttons in the first row and
    // `perRow` boxes to a row; the desk adds its fields.
    DeskReaderPanel *makeReaderPanel(int perRow);
    // Shows the reader looked up in the reader panel; forgetReader() empties it.
    void showFoundReader(const circulation::DeskReader &reader);
    void forgetReader();
    // A read-only list of books, one row per book, with these column titles and widths.
    QTreeWidget *makeBookList(const QString &objectName, const QStringList &titles, const QList<int> &widths);
    // The footer: the operator on the left, `middle` (if any), the clock on the right.
    QWidget *makeFooter(QWidget *middle = nullptr);
    // A button of the desk. It takes no focus, so the box the operator types in keeps it.
    QPushButton *makeDeskButton(const QString &text, const QString &objectName, const std::function<void()> &action);
    // The same at the end of a row of the desk's command buttons, which are alike in width.
    QPushButton *addCommandButton(
        QHBoxLayout *row, const QString &text, const QString &objectName, const std::function<void()> &action);
    // Several books answer a box: the operator chooses one (the hooks' chooser, else the
    // catalogue's book picker over them, below `anchor`); nothing when none was chosen.
    std::optional<circulation::DeskBook> chooseBook(const QList<circulation::DeskBook> &books, QLineEdit *anchor);
    // The reader the desk works for: "请先输入读者编号！" (the focus in the reader box) when
    // the box is empty; a number typed but not looked up yet is looked up now. False when
    // there is none.
    bool requireReader();
    // A key of the desk, working wherever the focus is in the window.
    void bindKey(const QKeySequence &key, const std::function<void()> &action);
    // Puts the operator's name and the time into the footer again.
    void refreshFooter();
    // Focuses a box and selects its text.
    static void focusBox(QLineEdit *box);

    // The role of column 0 of a loan list that holds the loan's 序号.
    static constexpr int kSerialRole = Qt::UserRole;
    // The 序号 of the ticked loans of a list, in list order.
    static QList<qint64> tickedLoans(const QTreeWidget *list);
    // Ticks or unticks every loan of a list, telling the list once.
    static void tickAllLoans(QTreeWidget *list, bool ticked);
    // The guard before acting on the ticked loans of a list: the reader box must hold a
    // number; a number typed but not looked up yet is looked up and nothing more is done,
    // so the loans are seen first; the list must hold loans and some must be ticked. The
    // 序号 of the ticked loans, or nothing after a refusal (shown, the focus where it helps).
    std::optional<QList<qint64>> tickedLoansToAct(const QTreeWidget *list, const TickedLoanRefusals &refusals);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    AppContext &m_ctx;
    QLineEdit *m_readerBox;
    QPushButton *m_pickerButton;
    QPushButton *m_cardButton;
    std::optional<circulation::DeskReader> m_reader;
    DeskReaderPanel *m_readerPanel = nullptr;

private:
    void updatePickerButton();

    QLabel *m_operatorLabel = nullptr;
    QLabel *m_clockLabel = nullptr;
    QTimer *m_clock;
    std::optional<circulation::CirculationHooks> m_ownHooks;
};

// The catalogue's book picker over these books, below `anchor`; the chosen ID or nothing.
std::optional<qint64> pickBookAmong(AppContext &ctx, const QList<qint64> &ids, QWidget *anchor, QWidget *parent);

// A book's price as the desk lists show it: "25.00".
QString deskPrice(Money price);

} // namespace tushu::ui
