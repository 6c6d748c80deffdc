// (no caption of its own): the frame the lending, return and renewal desks share.
#pragma once

#include "circulation_hooks.h"

#include <QDialog>

class QHBoxLayout;
class QTreeWidget;
#include <functional>
#include <optional>

class QKeySequence;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tushu::ui {

class AppContext;

// What the lending, return and renewal desks share: the reader number box with its
// picker and card buttons, the desk keys, and the footer with the operator and a clock
// that ticks every second. The desks are ordinary windows beside the main window.
class CirculationDesk : public QDialog {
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
    // A read-only box of the reader panel.
    QLineEdit *makeField(const QString &objectName, int width = 90);
    // The reader number box with the picker and card buttons beside it.
    QHBoxLayout *makeReaderRow();
    // A read-only list of books, one row per book, with these column titles and widths.
    QTreeWidget *makeBookList(const QString &objectName, const QStringList &titles, const QList<int> &widths);
    // The footer: the operator on the left, `middle` (if any), the clock on the right.
    QWidget *makeFooter(QWidget *middle = nullptr);
    // A key of the desk, working wherever the focus is in the window.
    void bindKey(const QKeySequence &key, const std::function<void()> &action);
    // Puts the operator's name and the time into the footer again.
    void refreshFooter();
    // Focuses a box and selects its text.
    static void focusBox(QLineEdit *box);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    AppContext &m_ctx;
    QLineEdit *m_readerBox;
    QPushButton *m_pickerButton;
    QPushButton *m_cardButton;

private:
    void updatePickerButton();

    QLabel *m_operatorLabel = nullptr;
    QLabel *m_clockLabel = nullptr;
    QTimer *m_clock;
    std::optional<circulation::CirculationHooks> m_ownHooks;
};

// A loan's date as the desks show it: "yyyy-MM-dd".
QString deskDate(const QDate &date);
// A book's price as the desk lists show it: "25.00".
QString deskPrice(Money price);

} // namespace tushu::ui
