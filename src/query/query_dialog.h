// 查询: builds a condition over the fields a screen names.
#pragma once

#include "query_condition.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTreeWidget;

namespace tushu::ui {

// 查询 with fixed lists: the caller names the text, number and date fields the
// operator may query; each kind has its own row of inputs.
class TfrmFind : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFind(QWidget *parent = nullptr);

    // Offers these fields (labels as fieldsForTables gives them) and clears the rows.
    // A field the table text does not offer, or offers as another kind, throws Error.
    void setup(const QString &tableText, const QStringList &textFields, const QStringList &numberFields,
        const QStringList &dateFields, const QString &caption = QString());
    bool confirmed() const { return m_confirmed; }
    tushu::query::Condition condition() const { return m_condition; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct InputRow {
        QComboBox *field;
        QComboBox *op;
        QWidget *value;
        QComboBox *relation;
    };
    enum Kind { TextRow, NumberRow, DateRow };

    void addRow(Kind kind);
    void removeRow();
    void removeAll();
    void confirm();

    QString m_tableText;
    InputRow m_inputs[3];
    QLineEdit *m_textValue;
    QLineEdit *m_numberValue;
    QDateEdit *m_dateValue;
    QTreeWidget *m_list;
    QList<QPair<tushu::query::Comparison, QString>> m_rows;
    tushu::query::Condition m_condition;
    bool m_confirmed = false;
};

} // namespace tushu::ui
