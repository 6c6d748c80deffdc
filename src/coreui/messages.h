#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tushu::ui {

// Every message box of the program goes through these functions, so a test (or a
// batch run) can take the messages instead of a person clicking them away.
// A Yes/No question carries the question icon, or the icon its Part gives it: the
// warning icon for destructive confirmations, the error icon for the last word before
// something cannot be undone, the information icon for a harmless one.
enum class MessageKind {
    Information,
    Warning,
    Critical,
    Question,
    WarningQuestion,
    CriticalQuestion,
    InformationQuestion,
};
// True for the four kinds of Yes/No question.
bool isQuestion(MessageKind kind);

// Shows a message box with an OK button and returns when it is closed.
void message(MessageKind kind, const QString &title, const QString &text, QWidget *parent = nullptr);
// The usual cases: titled "提示".
void info(const QString &text, QWidget *parent = nullptr);
void warn(const QString &text, QWidget *parent = nullptr);
// Asks a Yes/No question; true when the answer is Yes. `kind` is one of the question kinds.
bool ask(const QString &title, const QString &text, QWidget *parent = nullptr, bool defaultYes = true,
    MessageKind kind = MessageKind::Question);

// Takes every message and question in place of the message boxes. For a question the
// handler's result is the answer; for the other kinds it is ignored. An empty handler
// brings the message boxes back. Returns the handler it replaces.
using MessageHandler = std::function<bool(MessageKind kind, const QString &title, const QString &text)>;
MessageHandler setMessageHandler(MessageHandler handler);

} // namespace tushu::ui
