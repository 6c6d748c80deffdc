/*
 * Shows the reader types in a grid with buttons to add, edit, delete and, in picker mode, select
 * one. The constructor builds the columns and buttons, enables the three maintenance buttons only
 * for an operator holding the system-settings right, starts in maintenance mode and loads the
 * list. Add and edit run TfrmAddRdType and, when it is accepted, reload the list with the saved
 * name as the current row; delete asks first and then calls deleteReaderType. A show started by
 * the application clears the previous pick, and selectType records the current name before
 * accepting, so a caller reads selected() and selectedName() after the dialog closes.
 */
#include "reader_type_list.h"

#include "reader_type_dialog.h"
#include "app_context.h"
#include "list_grid.h"
#include "messages.h"
#include "reader_types.h"
#include "screen_style.h"

#include <QShowEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::query;
using namespace tushu::readers;

Tfrmreadertype::Tfrmreadertype(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemSettings}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("读者类型设置"));
    resize(960, 420);

    m_grid = new ListGrid(ctx.db(), this);
    m_grid->setRowNumbers(false);
    using F = ColumnFormat;
    // Builds a GridColumn whose field and title are the same column name unless a title is given,
    // so the stored 杂志借出册数 is shown under the heading 期刊借出册数.
    auto col = [](const char *field, int width, F format = F::Text, const char *title = nullptr) {
        return GridColumn(QString::fromUtf8(field), QString::fromUtf8(title ? title : field), width, format);
    };
    m_grid->setColumns({
        col("类型名称", 110),
        col("书籍借出册数", 90, F::Integer),
        col("书籍借出天数", 90, F::Integer),
        col("杂志借出册数", 90, F::Integer, "期刊借出册数"),
        col("杂志借出天数", 90, F::Integer, "期刊借出天数"),
        col("无限制", 60),
        col("书籍每日租金", 90, F::Money),
        col("书籍超期罚款", 90, F::Money),
        col("期刊每日租金", 90, F::Money),
        col("期刊超期罚款", 90, F::Money),
    });
    m_grid->setFooterVisible(false);
    m_grid->setSelection(ListGrid::Selection::Rows);
    // Activating a row picks it only in picker mode; in maintenance mode it does nothing.
    connect(m_grid, &ListGrid::rowActivated, this, [this] {
        if (m_picker)
            selectType();
    });

    m_addButton = ui::makeButton(QStringLiteral("增加读者类型(&A)"), this);
    m_addButton->setObjectName(QStringLiteral("add"));
    m_editButton = ui::makeButton(QStringLiteral("修改读者类型(&E)"), this);
    m_editButton->setObjectName(QStringLiteral("edit"));
    m_deleteButton = ui::makeButton(QStringLiteral("删除读者类型(&D)"), this);
    m_deleteButton->setObjectName(QStringLiteral("delete"));
    m_selectButton = ui::makeButton(QStringLiteral("选中读者类型(&S)"), this);
    m_selectButton->setObjectName(QStringLiteral("select"));
    auto *quitButton = ui::makeButton(QStringLiteral("退出类型操作(&Q)"), this);
    quitButton->setObjectName(QStringLiteral("quit"));
    connect(m_addButton, &QPushButton::clicked, this, &Tfrmreadertype::addType);
    connect(m_editButton, &QPushButton::clicked, this, &Tfrmreadertype::editType);
    connect(m_deleteButton, &QPushButton::clicked, this, &Tfrmreadertype::deleteType);
    connect(m_selectButton, &QPushButton::clicked, this, &Tfrmreadertype::selectType);
    // Clearing m_selected before reject keeps a caller from reading a pick that was not made.
    connect(quitButton, &QPushButton::clicked, this, [this] {
        m_selected = false;
        reject();
    });
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_addButton, m_editButton, m_deleteButton, m_selectButton, quitButton})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    // Maintaining the types is a matter of the system settings; picking one is not.
    const bool maintain = ctx.op().has(Right::SystemSettings);
    // These buttons follow the operator's rights once, here; setPickerMode changes only the select
    // button's visibility and the rights passed to setRights.
    m_addButton->setEnabled(maintain);
    m_editButton->setEnabled(maintain);
    m_deleteButton->setEnabled(maintain);
    // Maintenance mode: the select button is hidden and the system-settings right is required.
    setPickerMode(false);
    refresh();
}

void Tfrmreadertype::setPickerMode(bool on)
{
    m_picker = on;
    m_selectButton->setVisible(on);
    // Reader entry picks a type here; keeping the types stays a settings task (the logic asks for it).
    setRights(on ? QList<Right>() : QList<Right> {Right::SystemSettings});
}

QString Tfrmreadertype::currentName() const
{
    return m_grid->currentValue(QStringLiteral("类型名称")).toString();
}

void Tfrmreadertype::refresh(const QString &name)
{
    // The reload goes through ui::attempt; the row search below then runs over whatever rows the
    // grid holds.
    ui::attempt(this, [&] { m_grid->setQuery(readerTypeListQuery()); });
    if (name.isEmpty())
        return;
    // Linear search for the first row whose name equals name exactly; with no match the current
    // row stays where the reload left it.
    for (qint64 r = 0; r < m_grid->rowCount(); ++r) {
        if (m_grid->model()->row(r).value(QStringLiteral("类型名称")).toString() == name) {
            m_grid->setCurrentRow(int(r));
            break;
        }
    }
}

void Tfrmreadertype::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system and keep the pick and the list as they are.
    if (event->spontaneous())
        return;
    m_selected = false;
    m_selectedName.clear();
    // currentName() is read before refresh runs, so the row that was current stays current after
    // the reload.
    refresh(currentName());
}

void Tfrmreadertype::addType()
{
    TfrmAddRdType dialog(m_ctx, this);
    dialog.startAdd();
    if (dialog.exec() == QDialog::Accepted)
        refresh(dialog.savedName());
}

void Tfrmreadertype::editType()
{
    const QString name = currentName();
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return;
    TfrmAddRdType dialog(m_ctx, this);
    // When startEdit returns false the dialog is not shown and the list is reloaded without a
    // target row.
    if (!dialog.startEdit(name)) {
        refresh();
        return;
    }
    if (dialog.exec() == QDialog::Accepted)
        refresh(dialog.savedName());
}

void Tfrmreadertype::deleteType()
{
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return;
    // The name is taken before the question, so the type deleted is the one that was current when
    // the operator was asked.
    const QString name = currentName();
    if (!ui::ask(QStringLiteral("删除确认"), QStringLiteral("是否确定删除当前读者类型？"), this))
        return;
    // The list is reloaded only on success; deleteReaderType checks the right again and refuses a
    // type that readers still use.
    if (ui::attempt(this, [&] { deleteReaderType(m_ctx.db(), m_ctx.op(), name); }))
        refresh();
}

void Tfrmreadertype::selectType()
{
    // selectType is public, so the picker check is repeated here, and an empty list or a missing
    // current row picks nothing.
    if (!m_picker || m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return;
    m_selected = true;
    m_selectedName = currentName();
    accept();
}

} // namespace tushu::ui
