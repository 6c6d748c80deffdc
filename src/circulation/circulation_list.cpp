#include "circulation_list.h"

#include "app_context.h"
#include "list_grid.h"
#include "messages.h"

#include <QAction>
#include <QToolBar>

namespace tushu::ui {

CirculationList::CirculationList(AppContext &ctx, const QList<Right> &rights, const QString &caption, QWidget *parent)
    : ScreenDialog(ctx, rights, parent), m_ctx(ctx), m_grid(new query::ListGrid(ctx.db(), this))
{
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 640);
    m_grid->setSelection(query::ListGrid::Selection::Rows);
    m_grid->toolBar()->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

QAction *CirculationList::addCommand(
    const QString &text, const char *name, const std::function<void()> &slot, bool editing)
{
    QAction *a = m_grid->toolBar()->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, slot);
    if (editing)
        m_editing << a;
    return a;
}

void CirculationList::addGridCommands(bool columns, bool printFirst)
{
    QToolBar *tools = m_grid->toolBar();
    if (columns) {
        m_grid->columnsAction()->setText(QStringLiteral("选择输出列"));
        tools->addAction(m_grid->columnsAction());
    }
    m_grid->exportAction()->setText(QStringLiteral("导出数据"));
    m_grid->printAction()->setText(QStringLiteral("报表打印"));
    if (printFirst)
        tools->addActions({m_grid->printAction(), m_grid->exportAction()});
    else
        tools->addActions({m_grid->exportAction(), m_grid->printAction()});
    addCommand(QStringLiteral("退出操作"), "quit", [this] { close(); });
}

void CirculationList::hideEditing()
{
    for (QAction *a : std::as_const(m_editing))
        a->setVisible(false);
    setRights({Right::SystemQuery});
    if (!m_queryCaption.isEmpty())
        setWindowTitle(m_queryCaption);
}

bool CirculationList::editingVisible() const
{
    return !m_editing.isEmpty() && m_editing.first()->isVisible();
}

bool CirculationList::load(const query::RecordQuery &query)
{
    try {
        m_grid->setQuery(query);
        return true;
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
        return false;
    }
}

} // namespace tushu::ui
