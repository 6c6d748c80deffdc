// (no caption of its own): what every screen of an operator's session is built on.
#pragma once

#include "operators.h"

#include <QDialog>
#include <QList>

namespace tushu::ui {

class AppContext;

// A screen of an operator's session. It asks the operator for its own right each time it
// is about to show, whoever opens it: a menu entry, a tool button or another screen. The
// operator needs one of the screen's rights; a screen without rights asks only that
// someone has logged in. A refused screen stays closed: the operator is told
// "您没有此项操作的权限！", exec() returns Rejected at once, and show() or open() leave it
// hidden and finish it as rejected.
class ScreenDialog : public QDialog {
    Q_OBJECT
public:
    ScreenDialog(
        AppContext &ctx, const QList<tushu::Right> &rights, QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    const QList<tushu::Right> &rights() const { return m_rights; }
    // A screen that another one opens as its picker asks for no right of its own.
    void setRights(const QList<tushu::Right> &rights) { m_rights = rights; }
    // True when the operator of the session may open the screen.
    bool mayOpen() const;

    void setVisible(bool visible) override;
    int exec() override;

private:
    // Tells the operator; true when the screen must stay closed.
    bool refused();

    AppContext &m_sessionCtx;
    QList<tushu::Right> m_rights;
};

} // namespace tushu::ui
