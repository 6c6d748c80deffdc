/*
 * Edits the values of the drop-down lists. A tree names the lists, and a one-column grid shows the
 * chosen list's values. Each row item keeps its stored value and a new-row flag, which is how
 * pending changes are told from stored ones. storePending sends each new or edited row to
 * addListValue or renameListValue, and it runs before any list switch, row add or close. A failure
 * keeps the operator on the failing row. Enter, whether it closes an editor or is pressed on the
 * grid, stores the pending rows and opens an empty row.
 */
#include "data_dictionary_dialog.h"

#include "app_context.h"
#include "messages.h"
#include "pick_lists.h"
#include "schema.h"
#include "screen_style.h"
#include "settings.h"

#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;

namespace {

// Each row's item keeps the value as stored (nothing for a row not yet stored).
constexpr int kStoredRole = Qt::UserRole;
// Marks a row added on screen and not yet stored; such a row has no stored value under
// kStoredRole.
constexpr int kNewRole = Qt::UserRole + 1;

bool isNewRow(const QTableWidgetItem *item)
{
    return item->data(kNewRole).toBool();
}

// A row is pending when it is new or its text differs from its stored value. For example, stored
// 书库 edited to 书库二 is pending. A null item never is.
bool isPending(const QTableWidgetItem *item)
{
    return item && (isNewRow(item) || item->text() != item->data(kStoredRole).toString());
}

} // namespace

// Passes 系统设置 as the screen's right, the same right every list change checks.
TfrmSetZd::TfrmSetZd(AppContext &ctx, QWidget *parent) : ScreenDialog(ctx, {Right::SystemSettings}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("设置数据字典"));

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("lists"));
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(160);
    // The root is only a heading: choosing it shows no list (see listChosen).
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("设置数据字典")});
    for (const QString &list : valueListTables())
        new QTreeWidgetItem(root, {list});
    m_tree->expandAll();
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TfrmSetZd::listChosen);

    m_grid = new QTableWidget(0, 1, this);
    m_grid->setObjectName(QStringLiteral("values"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a selected row start editing it without a double click.
    m_grid->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    m_grid->setHorizontalHeaderLabels({QString()});
    m_grid->installEventFilter(this);
    // Enter that finishes typing a value stores it and opens the next row.
    connect(m_grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
        [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
            // SubmitModelCache is the hint an editor closes with on Enter. The zero-delay call
            // lets the editor finish closing before addRow opens the next one.
            if (hint == QAbstractItemDelegate::SubmitModelCache)
                QTimer::singleShot(0, this, &TfrmSetZd::addRow);
        });

    auto *hint = new QLabel(QStringLiteral("按【回车】可继续添加"), this);

    auto button = [this](const QString &text, const QString &name) {
        auto *b = ui::makeButton(text, this);
        b->setObjectName(name);
        return b;
    };
    auto *saveButton = button(QStringLiteral("保存"), QStringLiteral("save"));
    auto *addButton = button(QStringLiteral("添加"), QStringLiteral("add"));
    auto *deleteButton = button(QStringLiteral("删除"), QStringLiteral("delete"));
    auto *exitButton = button(QStringLiteral("退出"), QStringLiteral("exit"));
    // The save button stores explicitly, so a blank new row is refused instead of silently
    // skipped.
    connect(saveButton, &QPushButton::clicked, this, [this] { storePending(true); });
    connect(addButton, &QPushButton::clicked, this, &TfrmSetZd::addRow);
    connect(deleteButton, &QPushButton::clicked, this, &TfrmSetZd::deleteRow);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(hint);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(addButton);
    buttons->addWidget(deleteButton);
    buttons->addWidget(exitButton);
    auto *panes = new QHBoxLayout;
    panes->addWidget(m_tree);
    panes->addWidget(m_grid, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panes);
    layout->addLayout(buttons);
    resize(560, 400);

    ui::applyInputStyle(this);
    // Making the root current fires listChosen with no list, so the grid starts empty.
    m_tree->setCurrentItem(root);
}

void TfrmSetZd::listChosen(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    // Pending rows of the list being left are stored first; otherwise switching would discard them
    // when the grid is rebuilt.
    if (!storePending(false)) {
        // Stay on the list whose row could not be stored.
        const QSignalBlocker quiet(m_tree);
        // The blocker keeps this step back from calling listChosen again.
        m_tree->setCurrentItem(previous);
        return;
    }
    // Only children of the root are lists; the root or no item leaves the grid empty with m_list
    // cleared.
    showList(current && current->parent() ? current->text(0) : QString());
}

void TfrmSetZd::showList(const QString &list, const QString &select)
{
    // Rebuilds the grid from the database. Every row starts as stored, with kStoredRole equal to
    // its text and no new flag, so nothing is pending afterwards.
    m_list = list;
    QStringList values;
    // A failed read is reported and leaves the grid empty while m_list still names the list.
    if (!list.isEmpty())
        ui::attempt(this, [&] { values = valueList(m_ctx.db(), list); });
    const QSignalBlocker quiet(m_grid);
    // Dropping to zero rows first discards every old item before the header and the new rows are
    // set.
    m_grid->setRowCount(0);
    m_grid->setHorizontalHeaderLabels({list});
    m_grid->setRowCount(values.size());
    for (int row = 0; row < values.size(); ++row) {
        auto *item = new QTableWidgetItem(values[row]);
        item->setData(kStoredRole, values[row]);
        m_grid->setItem(row, 0, item);
        if (values[row] == select)
            m_grid->setCurrentCell(row, 0);
    }
    // When select is empty or not found, the first row becomes current.
    if (m_grid->currentRow() < 0 && !values.isEmpty())
        m_grid->setCurrentCell(0, 0);
}

void TfrmSetZd::commitEditor()
{
    // Closing the window by its frame leaves a value half typed in the editor.
    QWidget *editor = m_grid->indexWidget(m_grid->currentIndex());
    if (!editor)
        return;
    QAbstractItemDelegate *delegate = m_grid->itemDelegateForIndex(m_grid->currentIndex());
    // commitData writes the editor's text into the item. closeEditor with NoHint then closes it
    // without the SubmitModelCache hint that would start addRow.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TfrmSetZd::storePending(bool explicitSave)
{
    // With no list shown there is nothing to store.
    if (m_list.isEmpty())
        return true;
    // Runs first so a value still being typed counts as pending.
    commitEditor();
    bool stored = false;
    QString last;
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        QTableWidgetItem *item = m_grid->item(row, 0);
        if (!isPending(item))
            continue;
        // Implicit stores skip a new row left blank, and it stays in the grid. An explicit save
        // sends it, and addListValue refuses it with 项目名称不能为空！.
        if (!explicitSave && isNewRow(item) && item->text().trimmed().isEmpty())
            continue;
        // The text is sent as typed. Its trimmed form is kept only to pick the row again after the
        // reload.
        const QString value = item->text();
        const bool ok = ui::attempt(this, [&] {
            if (isNewRow(item))
                addListValue(m_ctx.db(), m_ctx.op(), m_list, value);
            else
                renameListValue(m_ctx.db(), m_ctx.op(), m_list, item->data(kStoredRole).toString(), value);
        });
        // The first failure stops the loop and leaves the later rows pending. The cursor goes to
        // the failing row so the operator can correct it.
        if (!ok) {
            m_grid->setCurrentCell(row, 0);
            m_grid->setFocus();
            return false;
        }
        // The row is stored: the next failure must not store it twice.
        const QSignalBlocker quiet(m_grid);
        item->setData(kStoredRole, value);
        item->setData(kNewRole, false);
        stored = true;
        last = value.trimmed();
    }
    // After any store, the list is reloaded from the database and the last stored value is
    // selected. For example, adding 三楼 reloads the list and lands on 三楼.
    if (stored)
        showList(m_list, last);
    return true;
}

void TfrmSetZd::addRow()
{
    // Pending rows are stored before a new one opens, and a failure leaves the cursor on the
    // failing row.
    if (m_list.isEmpty() || !storePending(false))
        return;
    // A new row already waiting is the one to type into.
    int row = m_grid->rowCount() - 1;
    // New rows are only ever appended. A blank new row left at the end is reused, so repeated
    // Enter does not pile up empty rows.
    if (row < 0 || !isNewRow(m_grid->item(row, 0))) {
        row = m_grid->rowCount();
        const QSignalBlocker quiet(m_grid);
        m_grid->insertRow(row);
        auto *item = new QTableWidgetItem;
        item->setData(kNewRole, true);
        m_grid->setItem(row, 0, item);
    }
    m_grid->setCurrentCell(row, 0);
    m_grid->setFocus();
    m_grid->editItem(m_grid->item(row, 0));
}

void TfrmSetZd::deleteRow()
{
    if (m_list.isEmpty() || m_grid->rowCount() == 0)
        return;
    if (!ui::ask(QStringLiteral("删除确认"), QStringLiteral("是否确定删除当前记录？"), this))
        return;
    // With no current row, the first row is the one deleted.
    const int row = m_grid->currentRow() >= 0 ? m_grid->currentRow() : 0;
    QTableWidgetItem *item = m_grid->item(row, 0);
    // A new row was never stored, so it is only taken out of the grid.
    if (!isNewRow(item)) {
        const QString value = item->data(kStoredRole).toString();
        // When the database refuses the delete, the row stays in the grid.
        if (!ui::attempt(this, [&] { deleteListValue(m_ctx.db(), m_ctx.op(), m_list, value); }))
            return;
    }
    m_grid->removeRow(row);
}

// Every way of closing ends here, including the exit button's reject and closing by the window
// frame.
void TfrmSetZd::done(int result)
{
    if (!storePending(false)) {
        // The operator has seen why; the row goes with the screen.
        m_list.clear();
    }
    QDialog::done(result);
}

bool TfrmSetZd::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in an open editor reaches the grid too when the editor passes it on; the
    // editor's own end (closeEditor) handles that one.
    if (watched == m_grid && event->type() == QEvent::KeyPress && !m_grid->indexWidget(m_grid->currentIndex())) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addRow();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tushu::ui
