#include "typing_guard.h"

#include "messages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tushu::ui {

namespace {

const char kTyped[] = "typedInput";

// Watches one screen: its inputs for the operator's edits, the screen for Esc and showing.
class TypingGuard : public QObject {
public:
    explicit TypingGuard(QDialog *screen) : QObject(screen), m_screen(screen)
    {
        auto typed = [screen] { setTypedInput(screen, true); };
        for (QLineEdit *e : screen->findChildren<QLineEdit *>())
            connect(e, &QLineEdit::textEdited, this, typed);
        for (QComboBox *c : screen->findChildren<QComboBox *>())
            connect(c, &QComboBox::activated, this, typed);
        // Multi-line texts have no signal for the operator's edits alone: an edit while the
        // input has the focus is the operator's.
        for (QPlainTextEdit *e : screen->findChildren<QPlainTextEdit *>())
            connect(e, &QPlainTextEdit::textChanged, this, [e, typed] {
                if (e->hasFocus())
                    typed();
            });
        for (QTextEdit *e : screen->findChildren<QTextEdit *>())
            connect(e, &QTextEdit::textChanged, this, [e, typed] {
                if (e->hasFocus())
                    typed();
            });
        for (QAbstractButton *b : screen->findChildren<QAbstractButton *>())
            if (b->isCheckable())
                connect(b, &QAbstractButton::clicked, this, typed);
        screen->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_screen)
            return false;
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            setTypedInput(m_screen, false);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        // Key presses the inputs leave alone reach the screen, Esc among them.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || !hasTypedInput(m_screen))
            return false;
        return !ask(QStringLiteral("提示"), QStringLiteral("已输入的资料还没有保存，是否放弃？"), m_screen, false);
    }

private:
    QDialog *m_screen;
};

} // namespace

void guardTypedInput(QDialog *screen)
{
    new TypingGuard(screen);
}

bool hasTypedInput(const QWidget *screen)
{
    return screen->property(kTyped).toBool();
}

void setTypedInput(QWidget *screen, bool typed)
{
    screen->setProperty(kTyped, typed);
}

} // namespace tushu::ui
