// 选择列值: picks one of the values a text field holds.
#pragma once

#include <QDialog>
#include <QStringList>

class QTreeWidget;

namespace tushu::ui {

// 选择列值: the values a text field holds, to pick one instead of typing it.
class TfrmFindTySel : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFindTySel(QWidget *parent = nullptr);

    // Fills the list; caption heads its one column (the field's name).
    void setValues(const QStringList &values, const QString &caption);
    bool confirmed() const { return m_confirmed; }
    QString chosenValue() const { return m_chosen; }

private:
    void choose();

    QTreeWidget *m_list;
    bool m_confirmed = false;
    QString m_chosen;
};

} // namespace tushu::ui
