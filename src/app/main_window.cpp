/*
 * Builds and runs the main window: menus, a tool bar and a function-key column whose actions all
 * go through runCommand, a stretched background picture, and status labels for the operator, the
 * remote catalogue and the database. Each action made by makeCommandAction is recorded with its
 * command id, so updateCommandStates can enable each one from canRun after an operator change.
 * Screens opened for an operator are tracked as session or kept windows and closed together on a
 * user switch or on exit. A close of the window becomes the exit dialog, and finishExit carries
 * out its choice after the close event returns.
 */
#include "main_window.h"

#include "app_context.h"
#include "messages.h"

#include "backup.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tushu;
using namespace tushu::app;

namespace tushu::app {

// The centre of the main window: the background picture stretched over the whole area.
class PictureView : public QWidget {
public:
    explicit PictureView(QWidget *parent) : QWidget(parent) { }
    void setPicture(const QPixmap &picture)
    {
        m_picture = picture;
        // A null pixmap clears the view, because paintEvent then draws nothing.
        update();
    }
    const QPixmap &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // With no picture the widget's own background shows.
        if (m_picture.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Drawing into rect() scales the pixmap to the widget's size without keeping its aspect
        // ratio.
        p.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
};

} // namespace tushu::app

namespace tushu::ui {

namespace {

// The default title, also used by applyOperator when the configured library name is blank.
const QString kTitle = QStringLiteral("图书管理系统");

// A tool-button icon: a rounded tile in the button's colour with one character on it.
QIcon tileIcon(QChar glyph, const QColor &colour)
{
    QIcon icon;
    // Four sizes at two device pixel ratios give eight pixmaps, so QIcon has a close match for the
    // tool bar's icon size on normal and high-density screens.
    for (int size : {24, 32, 40, 48}) {
        for (qreal dpr : {1.0, 2.0}) {
            // Sized in physical pixels: size 24 at ratio 2.0 makes a 48×48 pixmap that still
            // paints as 24 logical pixels once setDevicePixelRatio is set.
            QPixmap pm(qRound(size * dpr), qRound(size * dpr));
            pm.setDevicePixelRatio(dpr);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            // Inset by one pixel so the 1-pixel outline drawn around the path stays inside the
            // pixmap.
            const QRectF tile(1, 1, size - 2, size - 2);
            QLinearGradient g(tile.topLeft(), tile.bottomLeft());
            g.setColorAt(0, colour.lighter(125));
            g.setColorAt(1, colour.darker(110));
            QPainterPath path;
            // The corner radius is a fifth of the size: 8 pixels on a 40 tile.
            path.addRoundedRect(tile, size * 0.2, size * 0.2);
            p.fillPath(path, g);
            p.setPen(QPen(colour.darker(140), 1));
            p.drawPath(path);
            QFont f;
            f.setBold(true);
            // The glyph takes just over half the tile: 22 pixels on a 40 tile.
            f.setPixelSize(qRound(size * 0.55));
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(tile, Qt::AlignCenter, QString(glyph));
            p.end();
            icon.addPixmap(pm);
        }
    }
    return icon;
}

} // namespace

Tfrmmain::Tfrmmain(AppContext &ctx, QWidget *parent) : QMainWindow(parent), m_ctx(ctx)
{
    setWindowTitle(kTitle);
    setObjectName(QStringLiteral("frmmain"));
    buildMenus();
    buildToolBar();

    auto *centre = new QWidget(this);
    auto *row = new QHBoxLayout(centre);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildKeyPanel());
    m_picture = new PictureView(centre);
    m_picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Stretch 1 gives all spare width to the picture, while the key panel keeps its fixed 168
    // pixels.
    row->addWidget(m_picture, 1);
    setCentralWidget(centre);

    m_operatorLabel = new QLabel(this);
    m_operatorLabel->setMinimumWidth(200);
    m_operatorLabel->setContentsMargins(6, 0, 6, 0);
    m_serverLabel = new QLabel(this);
    m_serverLabel->setContentsMargins(6, 0, 6, 0);
    statusBar()->addWidget(m_operatorLabel);
    // Permanent widgets sit at the right end; the operator label on the left can be covered by
    // temporary status messages.
    statusBar()->addPermanentWidget(m_serverLabel);
    m_databaseLabel = new QLabel(this);
    m_databaseLabel->setContentsMargins(6, 0, 6, 0);
    statusBar()->addPermanentWidget(m_databaseLabel);

    // Runs after the menu, tool bar and key actions all exist, so every binding gets a first
    // enabled state; applyOperator repeats this after each login.
    updateCommandStates();
    resize(1024, 700);
}

Tfrmmain::~Tfrmmain() = default;

QAction *Tfrmmain::makeCommandAction(const QString &caption, const QString &id)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(id);
    // The id is captured by value, so a trigger always goes through runCommand and its rights
    // check, whichever bar or key fired it.
    connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    // Menu, tool bar and key actions all land here; one id can have several bindings, and each is
    // enabled separately.
    m_bindings.append({action, id});
    return action;
}

void Tfrmmain::buildMenus()
{
    // All group menus are made first, in menuGroups order, so the menu bar order does not depend
    // on the order of the commands.
    for (MenuGroup group : menuGroups()) {
        QMenu *m = menuBar()->addMenu(menuCaption(group));
        m_menus.insert(group, m);
    }
    for (const Command &c : commands()) {
        if (c.menu == MenuGroup::None)
            continue;
        QMenu *m = m_menus.value(c.menu);
        if (!c.subMenu.isEmpty()) {
            QMenu *sub = nullptr;
            // A submenu is found by its caption among the group menu's existing actions, so
            // commands that share a subMenu caption land in one submenu.
            for (QAction *a : m->actions())
                if (a->menu() && a->text() == c.subMenu)
                    sub = a->menu();
            if (!sub) {
                // The separator goes before the submenu only when the submenu is first made, and
                // never at the top of an empty menu.
                if (c.separatorBefore && !m->isEmpty())
                    m->addSeparator();
                sub = m->addMenu(c.subMenu);
            }
            m = sub;
        } else if (c.separatorBefore && !m->isEmpty()) {
            m->addSeparator();
        }
        QAction *action = makeCommandAction(c.caption, c.id);
        m->addAction(action);
        // Only menu entries are recorded, so commandAction returns null for commands with
        // MenuGroup::None even when they have a tool or key button.
        m_menuActions.insert(c.id, action);
    }
}

void Tfrmmain::buildToolBar()
{
    QToolBar *bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("mainTools"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(36, 36));
    bar->toggleViewAction()->setVisible(false);
    // Turned off for the whole window, which also keeps the tool bar's own show/hide menu from
    // appearing.
    setContextMenuPolicy(Qt::NoContextMenu);
    for (const ToolButtonDef &b : toolButtons()) {
        QAction *action = makeCommandAction(b.caption, b.command);
        action->setIcon(tileIcon(b.glyph, b.colour));
        action->setToolTip(b.caption);
        bar->addAction(action);
        m_toolActions.append(action);
    }
}

QWidget *Tfrmmain::buildKeyPanel()
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("keyPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFixedWidth(168);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(6, 8, 6, 8);
    column->setSpacing(6);
    const auto &defs = keyButtons();
    for (int i = 0; i < int(defs.size()); ++i) {
        // Button i is bound to F(i+1): the first definition gets F1, and its caption is shown as
        // caption【F1】.
        const QString key = QStringLiteral("F%1").arg(i + 1);
        QAction *action = makeCommandAction(QStringLiteral("%1【%2】").arg(defs[i].caption, key), defs[i].command);
        action->setShortcut(QKeySequence(key));
        // With WindowShortcut, and the action added to the window itself, the key fires from any
        // widget of the main window, not only from the button.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action); // the key works whatever has the focus
        auto *button = new QToolButton(panel);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setMinimumHeight(30);
        button->setMaximumHeight(48);
        column->addWidget(button);
        m_keyActions.append(action);
    }
    return panel;
}

bool Tfrmmain::canRun(const QString &id) const
{
    const Command *c = findCommand(id);
    if (!c || !c->handler)
        return false;
    // An unknown id or a command without a handler is refused; a command with no guard right is
    // open to every operator.
    return !c->guard || m_ctx.op().has(*c->guard);
}

bool Tfrmmain::runCommand(const QString &id)
{
    // The one door every command passes: a disabled menu is not the only barrier.
    if (!canRun(id))
        return false;
    // Only Error is caught and shown; the command still counts as run (true) when its handler
    // throws one.
    try {
        findCommand(id)->handler(*this);
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("错误"), e.message(), this);
    }
    return true;
}

void Tfrmmain::updateCommandStates()
{
    const Operator &op = m_ctx.op();
    for (auto it = m_menus.cbegin(); it != m_menus.cend(); ++it) {
        const std::optional<Right> right = menuRight(it.key());
        // A menu whose group has no right is always enabled; otherwise the operator must hold that
        // right. The actions inside are still checked one by one below.
        it.value()->setEnabled(!right || op.has(*right));
    }
    for (const auto &[action, id] : std::as_const(m_bindings))
        action->setEnabled(canRun(id));
}

void Tfrmmain::applyOperator()
{
    updateCommandStates();
    const QString name = m_ctx.settings().libraryName.trimmed();
    // A blank or all-space library name falls back to the default title.
    setWindowTitle(name.isEmpty() ? kTitle : name);

    // The neutral presentation shows neither the help nor the skin menu, nor the status bar.
    const bool neutral = m_ctx.dm().neutralPresentation();
    // Only the menu-bar entries are hidden; the actions keep the enabled state updateCommandStates
    // gave them.
    m_menus.value(MenuGroup::Help)->menuAction()->setVisible(!neutral);
    m_menus.value(MenuGroup::Skin)->menuAction()->setVisible(!neutral);
    statusBar()->setVisible(!neutral);

    m_operatorLabel->setText(QStringLiteral("操作员：  ") + m_ctx.op().name);
    // The remote MARC catalogue, named so that nobody reads it as the library's own database.
    m_serverLabel->setText(
        m_ctx.dm().hasRemoteCatalogue() ? QStringLiteral("联机书目：已连接") : QStringLiteral("联机书目：未连接"));
    // With no database the label is empty; a server database shows host, port and database name,
    // as in 数据库：host:5432/name.
    const Database *db = m_ctx.dm().db();
    if (!db) {
        m_databaseLabel->clear();
    } else if (!db->isSqlite()) {
        const PgParams &server = db->pgParams();
        m_databaseLabel->setText(
            QStringLiteral("数据库：%1:%2/%3").arg(server.host).arg(server.port).arg(server.database));
    } else {
        m_databaseLabel->setText(QStringLiteral("本地数据库"));
    }
}

void Tfrmmain::openWindow(QWidget *window, bool modal)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A dialog is also scheduled for deletion as soon as it finishes.
    if (auto *dialog = qobject_cast<QDialog *>(window))
        connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // Deleted windows leave null QPointers; pruning them here keeps the list from growing over a
    // long session.
    m_sessionWindows.removeAll(nullptr);
    m_sessionWindows.append(window);
    // The function keys are the main window's: it takes the focus back when the screen is
    // gone, unless another window has taken it.
    connect(
        window, &QObject::destroyed, this,
        [this] {
            const QWidget *active = QApplication::activeWindow();
            // The main window takes the focus back only while it is visible, no modal window is
            // up, and no other window has become active.
            if (isVisible() && !QApplication::activeModalWidget() && (!active || active == this))
                activateWindow();
        },
        Qt::QueuedConnection);
    showKept(window, modal);
}

void Tfrmmain::showKept(QWidget *window, bool modal)
{
    // A window made with the main window as parent would otherwise be a child widget; the Window
    // flag makes it a top-level window that the main window still owns.
    if (!window->isWindow())
        window->setWindowFlag(Qt::Window);
    // Application modality blocks input to the other windows, yet show() returns at once, unlike
    // exec().
    if (modal)
        window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

QWidget *Tfrmmain::keptWindow(const QString &key) const
{
    // Null both for a key never kept and for a window since deleted, because the map holds
    // QPointers.
    return m_keptWindows.value(key);
}

void Tfrmmain::keepWindow(const QString &key, QWidget *window)
{
    m_keptWindows.insert(key, window);
}

QPoint Tfrmmain::workAreaTopLeft() const
{
    // The picture's top-left in global coordinates: right of the key panel and below the tool bar.
    return m_picture->mapToGlobal(QPoint(0, 0));
}

void Tfrmmain::placeWindow(QWidget *window) const
{
    window->move(workAreaTopLeft());
}

QList<QWidget *> Tfrmmain::sessionWindows() const
{
    QList<QWidget *> out;
    // Session and kept windows together, leaving out deleted and hidden ones; a kept screen that
    // the operator closed is only hidden, so it is not listed.
    for (const QPointer<QWidget> &w : m_sessionWindows + m_keptWindows.values()) {
        if (w && w->isVisible())
            out.append(w);
    }
    return out;
}

void Tfrmmain::closeSessionWindows()
{
    // The session list is emptied before the loop, so nothing closed here is reached through it
    // again.
    const QList<QPointer<QWidget>> windows = std::exchange(m_sessionWindows, {}) + m_keptWindows.values();
    m_keptWindows.clear();
    for (const QPointer<QWidget> &w : windows) {
        if (!w)
            continue;
        // close() may delete the window at once through WA_DeleteOnClose, so the QPointer is
        // checked again; deleteLater then disposes of kept windows that close only hid.
        w->close();
        if (w)
            w->deleteLater();
    }
}

void Tfrmmain::showBackgroundPicture(const QString &fileName)
{
    // The name is kept even when its file is missing, so backgroundPicture still reports it while
    // nothing is drawn.
    m_background = fileName.trimmed();
    QPixmap picture;
    if (!m_background.isEmpty()) {
        const QString path = m_ctx.dm().library().path(QStringLiteral("photo/") + m_background);
        // A missing file or a failed load leaves the pixmap null, which clears the view.
        if (QFileInfo(path).isFile())
            picture.load(path);
    }
    m_picture->setPicture(picture);
}

void Tfrmmain::changeBackgroundPicture(const QString &sourceFile)
{
    const QFileInfo source(sourceFile);
    const QString name = source.fileName();
    const QString target = m_ctx.dm().library().path(QStringLiteral("photo/") + name);
    // When the source already is the file in the photo folder, the copy is skipped. Otherwise any
    // file of that name is removed first, because QFile::copy does not overwrite.
    if (QFileInfo(target) != source) {
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        if (!QFile::copy(source.absoluteFilePath(), target))
            throw Error(QStringLiteral("无法复制图片：%1").arg(source.absoluteFilePath()));
    }
    // Stored only after the copy has succeeded; a throw above leaves the configuration and the
    // background as they were.
    m_ctx.dm().config().setBackgroundPicture(name);
    showBackgroundPicture(name);
}

bool Tfrmmain::finishExit(TfrmExit::Choice choice)
{
    switch (choice) {
    case TfrmExit::Choice::Cancel:
        return false;
    case TfrmExit::Choice::SwitchUser:
        closeSessionWindows();
        // Session windows close first, then the main window hides and the operator is cleared
        // before the signal goes out.
        hide();
        m_ctx.clearOperator();
        emit switchUserRequested();
        return true;
    case TfrmExit::Choice::BackupAndQuit:
        try {
            Database &db = m_ctx.db();
            backupDatabase(db, m_ctx.dm().library().path(QStringLiteral("backup/") + defaultBackupName(db)));
        } catch (const Error &e) {
            ui::message(ui::MessageKind::Critical, QStringLiteral("错误"), e.message(), this);
            // On a failed backup the operator decides; answering no keeps the main window open.
            if (!ui::ask(QStringLiteral("提示"), QStringLiteral("数据库备份失败，是否仍然退出？"), this, false))
                return false;
        }
        break;
    case TfrmExit::Choice::Quit:
        break;
    }
    // Both quitting choices end here; m_closing lets the close() below pass through closeEvent
    // without opening the exit dialog again.
    closeSessionWindows();
    m_closing = true;
    close();
    emit programEnd();
    return true;
}

void Tfrmmain::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The event is refused; the window only closes on a later close() with m_closing set.
    event->ignore();
    TfrmExit dialog(this);
    // exec() runs a nested event loop until the operator has chosen.
    dialog.exec();
    const TfrmExit::Choice choice = dialog.choice();
    // Carried out once this close event is over, so that the window can really close.
    QMetaObject::invokeMethod(
        this, [this, choice] { finishExit(choice); }, Qt::QueuedConnection);
}

} // namespace tushu::ui
