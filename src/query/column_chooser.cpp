/*
 * Tfmselectitem lists the given columns one row each: the check box shows visibility and the
 * second column holds the width as text. Edits only change the tree items, and m_columns stays the
 * copy passed in. chosenColumns merges the rows back into that copy by index. Widths change only
 * through setWidthText, which checks the range, so each row's width text is either the column's
 * starting width or a whole number from kMinWidth to kMaxWidth.
 */
#include "column_chooser.h"

#include "messages.h"
#include "screen_style.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::query;

Tfmselectitem::Tfmselectitem(const GridColumns &columns, QWidget *parent) : QDialog(parent), m_columns(columns)
{
    setWindowTitle(QStringLiteral("选择输出列"));
    setObjectName(QStringLiteral("fmselectitem"));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("columns"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("列名"), QStringLiteral("宽度")});
    // Widths cannot be typed in place. They change only through askWidth and setWidthText, which
    // check them.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    // Rows are made in the same order as m_columns; chosenColumns relies on row i matching column
    // i.
    for (const GridColumn &c : m_columns) {
        auto *item = new QTreeWidgetItem(m_list, {c.title, QString::number(c.width)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, c.visible ? Qt::Checked : Qt::Unchecked);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The first row is made current so the keyboard starts there; an empty list has no current
    // row.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem *item) { askWidth(m_list->indexOfTopLevelItem(item)); });

    auto *allButton = ui::makeButton(QStringLiteral("全选"), this);
    allButton->setObjectName(QStringLiteral("checkAll"));
    connect(allButton, &QPushButton::clicked, this, [this] { checkAll(true); });
    auto *noneButton = ui::makeButton(QStringLiteral("全不选"), this);
    noneButton->setObjectName(QStringLiteral("uncheckAll"));
    connect(noneButton, &QPushButton::clicked, this, [this] { checkAll(false); });
    auto *okButton = ui::makeButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("ok"));
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *cancelButton = ui::makeButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("cancel"));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(allButton);
    buttons->addWidget(noneButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(340, 460);
}

GridColumns Tfmselectitem::chosenColumns() const
{
    // Copying keeps every other field of each column, such as its field, title and format; only
    // visible and width are replaced.
    GridColumns out = m_columns;
    for (int i = 0; i < out.size(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        out[i].visible = item->checkState(0) == Qt::Checked;
        // The text is either the starting width or a number that passed setWidthText, so it reads
        // back as a whole number. A starting width is never checked, so it may lie outside 10 to
        // 2000.
        out[i].width = item->text(1).toInt();
    }
    return out;
}

// This affects every row's check box and leaves the widths unchanged.
void Tfmselectitem::checkAll(bool checked)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void Tfmselectitem::askWidth(int row)
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    // A row index with no item, such as -1, does nothing.
    if (!item)
        return;
    bool ok = false;
    const QString text = QInputDialog::getText(
        this, QStringLiteral("修改宽度"), QStringLiteral("输入列宽度：     "), QLineEdit::Normal, item->text(1), &ok);
    // Cancel keeps the old width. An invalid entry is warned about by setWidthText, keeps the old
    // width, and does not ask again.
    if (ok)
        setWidthText(row, text);
}

bool Tfmselectitem::setWidthText(int row, const QString &text)
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    if (!item)
        return false;
    bool ok = false;
    // The text is trimmed, so " 80 " is accepted, while "80.5" and "abc" fail toInt. For example,
    // 5 brings the warning naming 10 and 2000, and 2000 itself is accepted.
    const int width = text.trimmed().toInt(&ok);
    if (!ok || width < kMinWidth || width > kMaxWidth) {
        ui::warn(QStringLiteral("列宽度必须是%1到%2之间的整数！").arg(kMinWidth).arg(kMaxWidth), this);
        return false;
    }
    item->setText(1, QString::number(width));
    return true;
}

} // namespace tushu::ui
