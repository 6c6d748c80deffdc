/*
 * Routes every message and Yes/No question either to one installed handler or to a QMessageBox.
 * The handler lives in a function-local static, so it exists from the first call.
 * setMessageHandler swaps it, and message() and ask() check it before building any box. Question
 * kinds given to message() are passed on to ask(), and message() drops the answer.
 */
#include "messages.h"

#include <QMessageBox>

namespace tushu::ui {

namespace {

MessageHandler &handler()
{
    static MessageHandler h;
    return h;
}

} // namespace

void message(MessageKind kind, const QString &title, const QString &text, QWidget *parent)
{
    // An installed handler takes the message in place of the box; for these kinds its bool result
    // is discarded.
    if (handler()) {
        handler()(kind, title, text);
        return;
    }
    switch (kind) {
    case MessageKind::Information:
        QMessageBox::information(parent, title, text);
        break;
    case MessageKind::Warning:
        QMessageBox::warning(parent, title, text);
        break;
    case MessageKind::Critical:
        QMessageBox::critical(parent, title, text);
        break;
    case MessageKind::Question:
    case MessageKind::WarningQuestion:
    case MessageKind::CriticalQuestion:
    case MessageKind::InformationQuestion:
        // The question is asked with Yes as default, but its answer never reaches the caller of
        // message().
        ask(title, text, parent, true, kind);
        break;
    }
}

bool isQuestion(MessageKind kind)
{
    return kind == MessageKind::Question || kind == MessageKind::WarningQuestion
        || kind == MessageKind::CriticalQuestion || kind == MessageKind::InformationQuestion;
}

void info(const QString &text, QWidget *parent)
{
    message(MessageKind::Information, QStringLiteral("提示"), text, parent);
}

void warn(const QString &text, QWidget *parent)
{
    message(MessageKind::Warning, QStringLiteral("提示"), text, parent);
}

bool ask(const QString &title, const QString &text, QWidget *parent, bool defaultYes, MessageKind kind)
{
    // Any non-question kind, such as Warning, is asked with the plain question icon.
    if (!isQuestion(kind))
        kind = MessageKind::Question;
    if (handler())
        return handler()(kind, title, text);
    QMessageBox::Icon icon = QMessageBox::Question;
    if (kind == MessageKind::WarningQuestion)
        icon = QMessageBox::Warning;
    else if (kind == MessageKind::CriticalQuestion)
        icon = QMessageBox::Critical;
    else if (kind == MessageKind::InformationQuestion)
        icon = QMessageBox::Information;
    QMessageBox box(icon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    // Enter on an untouched box picks this default, so with defaultYes false a stray Enter answers
    // No.
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

MessageHandler setMessageHandler(MessageHandler h)
{
    // The old handler is moved out before the new one is moved in, so the caller gets it back
    // intact.
    MessageHandler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

} // namespace tushu::ui
