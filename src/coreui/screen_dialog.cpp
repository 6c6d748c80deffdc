#include "screen_dialog.h"

#include "app_context.h"
#include "messages.h"
#include "window_fit.h"

#include <QMetaObject>

#include <algorithm>

namespace tushu::ui {

ScreenDialog::ScreenDialog(AppContext &ctx, const QList<Right> &rights, QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_sessionCtx(ctx), m_rights(rights)
{
}

bool ScreenDialog::mayOpen() const
{
    const Operator &op = m_sessionCtx.op();
    if (op.name.isEmpty())
        return false;
    return m_rights.isEmpty() || std::any_of(m_rights.cbegin(), m_rights.cend(), [&](Right r) { return op.has(r); });
}

bool ScreenDialog::refused()
{
    if (mayOpen())
        return false;
    ui::warn(noRightMessage(), parentWidget());
    return true;
}

void ScreenDialog::setVisible(bool visible)
{
    if (visible && !isVisible() && refused()) {
        // The caller of show() or open() still hears that the screen is done with.
        QMetaObject::invokeMethod(
            this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
        return;
    }
    // Sized for the screen it shows on the first time; the operator's own sizing stays.
    static const char kFitted[] = "fittedToScreen";
    if (visible && !isVisible() && isWindow() && !property(kFitted).toBool()) {
        fitToScreen(this);
        setProperty(kFitted, true);
    }
    QDialog::setVisible(visible);
}

int ScreenDialog::exec()
{
    if (refused()) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

} // namespace tushu::ui
