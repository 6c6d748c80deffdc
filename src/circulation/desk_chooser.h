// (caption given by the desk): a small list to choose one row from, below a desk's box.
#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>
#include <optional>

class QTreeWidget;

namespace tushu::circulation {

// A small list to choose one row from, opened below a box of a desk: the books a
// search found, the readers holding a scanned book. "选择" (or a double click, or
// Enter) takes the current row; "关闭" (or Esc) takes none.
class DeskChooser : public QDialog {
    Q_OBJECT
public:
    DeskChooser(
        const QString &caption, const QStringList &headers, const QList<QStringList> &rows, QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }
    // The chosen row once the dialog has closed; nullopt when none was taken.
    std::optional<int> chosen() const { return m_chosen; }
    // Takes the current row and closes.
    void choose();
    // Puts the dialog's top-left corner at the bottom-left corner of a widget.
    void placeBelow(QWidget *anchor);

private:
    QTreeWidget *m_list;
    std::optional<int> m_chosen;
};

// Shows a DeskChooser modally below `anchor`; the chosen row or nullopt.
std::optional<int> chooseRow(
    QWidget *anchor, const QString &caption, const QStringList &headers, const QList<QStringList> &rows);

} // namespace tushu::circulation
