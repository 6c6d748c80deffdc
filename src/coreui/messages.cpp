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
        ask(title, text, parent);
        break;
    }
}

void info(const QString &text, QWidget *parent)
{
    message(MessageKind::Information, QStringLiteral("提示"), text, parent);
}

void warn(const QString &text, QWidget *parent)
{
    message(MessageKind::Warning, QStringLiteral("提示"), text, parent);
}

bool ask(const QString &title, const QString &text, QWidget *parent, bool defaultYes)
{
    if (handler())
        return handler()(MessageKind::Question, title, text);
    const auto answer = QMessageBox::question(
        parent, title, text, QMessageBox::Yes | QMessageBox::No, defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return answer == QMessageBox::Yes;
}

MessageHandler setMessageHandler(MessageHandler h)
{
    MessageHandler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

} // namespace tushu::ui
