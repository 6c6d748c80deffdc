// 图书馆管理系统: the main window with its menus, tool buttons and function keys.
#pragma once

#include "commands.h"
#include "exit_dialog.h"

#include <QMap>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

class QAction;
class QLabel;
class QMenu;
class QToolBar;

namespace tushu::app {
class PictureView;
}

namespace tushu::ui {

class AppContext;

// The main window: the menu, the tool buttons, the function-key buttons and the
// background picture. It is shown after a login and hidden when the operator changes.
class Tfrmmain : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfrmmain(AppContext &ctx, QWidget *parent = nullptr);
    ~Tfrmmain() override;

    AppContext &ctx() { return m_ctx; }

    // Takes on the operator who just logged in: enabled menus and commands, the title,
    // and the presentation the configuration asks for.
    void applyOperator();

    // Runs a command for the current operator. Nothing happens (false) when the operator
    // lacks the command's guard right, or the command is unknown or not there yet.
    bool runCommand(const QString &id);
    // True when runCommand(id) would reach the command's handler.
    bool canRun(const QString &id) const;

    QMenu *menu(tushu::app::MenuGroup group) const { return m_menus.value(group); }
    // The menu entry of a command (nullptr for a command without one).
    QAction *commandAction(const QString &id) const { return m_menuActions.value(id); }
    // The action of the n-th left button (from 0), bound to function key F(n+1).
    QAction *keyAction(int index) const { return m_keyActions.value(index); }
    QAction *toolAction(int index) const { return m_toolActions.value(index); }

    // Shows a window that belongs to the operator's session: it is closed when the
    // operator changes or the program ends. Modal windows keep the main window waiting
    // without blocking the caller. The window is deleted when it closes.
    void openWindow(QWidget *window, bool modal = true);
    QList<QWidget *> sessionWindows() const;
    // Closes and deletes the windows of the session, the kept ones too.
    void closeSessionWindows();

    // A window kept for the operator's session under a key (the query screens, which show
    // again what they held when they were closed): nullptr before its first opening and
    // after an operator switch. keepWindow() hands one over; showKept() shows it again.
    QWidget *keptWindow(const QString &key) const;
    void keepWindow(const QString &key, QWidget *window);
    void showKept(QWidget *window, bool modal = true);

    // The top-left corner of the work area (the background picture), where the desks and
    // the placed screens open; placeWindow() moves a window's top-left corner there.
    QPoint workAreaTopLeft() const;
    void placeWindow(QWidget *window) const;

    // The background: a file of the photo folder; nothing is drawn when it is missing.
    void showBackgroundPicture(const QString &fileName);
    QString backgroundPicture() const { return m_background; }
    // Copies a picture into the photo folder (replacing one of the same name), makes it
    // the background and stores it in the configuration. Throws Error when the copy fails.
    void changeBackgroundPicture(const QString &sourceFile);

    // Carries out what the operator chose in the exit dialog; false when the main window stays.
    bool finishExit(TfrmExit::Choice choice);

    QLabel *operatorLabel() const { return m_operatorLabel; }
    QLabel *serverLabel() const { return m_serverLabel; }
    // The database in use: "本地数据库" or the server and its database.
    QLabel *databaseLabel() const { return m_databaseLabel; }

signals:
    // The operator logs out: the login window shows again.
    void switchUserRequested();
    // The program ends.
    void programEnd();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    QWidget *buildKeyPanel();
    QAction *makeCommandAction(const QString &caption, const QString &id);
    void updateCommandStates();

    AppContext &m_ctx;
    QMap<tushu::app::MenuGroup, QMenu *> m_menus;
    QMap<QString, QAction *> m_menuActions;
    QList<QAction *> m_keyActions;
    QList<QAction *> m_toolActions;
    // Every action that runs a command, with the command it runs.
    QList<QPair<QAction *, QString>> m_bindings;
    QList<QPointer<QWidget>> m_sessionWindows;
    QMap<QString, QPointer<QWidget>> m_keptWindows;
    tushu::app::PictureView *m_picture = nullptr;
    QString m_background;
    QLabel *m_operatorLabel = nullptr;
    QLabel *m_serverLabel = nullptr;
    QLabel *m_databaseLabel = nullptr;
    bool m_closing = false;
};

} // namespace tushu::ui
