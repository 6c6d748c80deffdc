/*
 * Shows rows of text in a flat list dialog and lets the operator take one. The first row starts
 * out current. choose() records the current row's index and accepts, while 关闭 rejects without
 * recording one. placeBelow puts the dialog under an anchor, kept inside the anchor's screen, and
 * chooseRow chains these steps and returns what chosen() reports after the modal run.
 */
#include "desk_chooser.h"

#include "screen_style.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::circulation {

DeskChooser::DeskChooser(
    const QString &caption, const QStringList &headers, const QList<QStringList> &rows, QWidget *parent)
    : QDialog(parent), m_list(new QTreeWidget(this))
{
    setWindowTitle(caption);
    m_list->setObjectName(QStringLiteral("choices"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels(headers);
    // Each row becomes one top-level item in order, so an item's index equals its index in `rows`.
    for (const QStringList &row : rows)
        new QTreeWidgetItem(m_list, row);
    // Only as many columns as there are headers are sized to their contents.
    for (int c = 0; c < headers.size(); ++c)
        m_list->resizeColumnToContents(c);
    // With a row already current, Enter or 选择 takes the first row without a click.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_list->setMinimumSize(560, 220);
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { choose(); });

    auto *take = ui::makeButton(QStringLiteral("选择"), this);
    auto *close = ui::makeButton(QStringLiteral("关闭"), this);
    connect(take, &QPushButton::clicked, this, &DeskChooser::choose);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(take);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
}

void DeskChooser::choose()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // Without a current item the dialog stays open and nothing is recorded.
    if (!item)
        return;
    m_chosen = m_list->indexOfTopLevelItem(item);
    accept();
}

void DeskChooser::placeBelow(QWidget *anchor)
{
    if (!anchor)
        return;
    // The size is fixed first, so the width and height used for the clamping below are the real
    // ones.
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (QScreen *screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        // qMax keeps the upper bound at or above the lower one, so a dialog wider than the screen
        // starts at its left edge. Example: room from 0 to 1919, width 600, anchor at x 1700: the
        // bound is 1319, so x becomes 1319.
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - width())));
        at.setY(qBound(room.top(), at.y(), qMax(room.top(), room.bottom() - height())));
    }
    move(at);
}

std::optional<int> chooseRow(
    QWidget *anchor, const QString &caption, const QStringList &headers, const QList<QStringList> &rows)
{
    // The chooser belongs to the anchor's window; a null anchor leaves it without a parent and
    // unmoved.
    DeskChooser chooser(caption, headers, rows, anchor ? anchor->window() : nullptr);
    chooser.placeBelow(anchor);
    chooser.exec();
    return chooser.chosen();
}

} // namespace tushu::circulation
