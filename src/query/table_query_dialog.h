// 查询: builds a condition over every field of a table.
#pragma once

#include "query_condition.h"

#include "screen_dialog.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tushu::ui {

class AppContext;

// 查询: builds a condition over every field of a table text. The operator adds
// comparisons row by row (or edits the condition text by hand), may save the
// condition under a name or load a saved one, and may choose a sort order.
class TfrmFindTy : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmFindTy(AppContext &ctx, QWidget *parent = nullptr);

    // The tables whose fields are offered, e.g. "书籍资料" or "书籍资料,读者资料,书籍借阅清单".
    void setTableText(const QString &tableText);
    const QString &tableText() const { return m_tableText; }

    bool confirmed() const { return m_confirmed; }
    // The condition confirmed; its sql() is in parentheses, ready for callers to add their own terms.
    tushu::query::Condition condition() const { return m_condition; }
    // The sort entries in the order added: the field and true for ascending.
    QList<QPair<tushu::query::Field, bool>> sortOrder() const;

protected:
    void showEvent(QShowEvent *event) override;

    // The questions this screen asks through another window; each returns an empty
    // text when the operator gives no answer.
    virtual QString askConditionName();
    virtual QString chooseSavedCondition();
    virtual QString pickValue(const QStringList &values, const QString &caption);

private:
    void reset();
    const tushu::query::Field *currentField() const;
    void fieldChosen();
    void focusValueEditor();
    void addCondition();
    void removeCondition(QTreeWidgetItem *item);
    void rebuildEditor();
    void pick();
    void confirm();
    void saveCondition();
    void loadCondition();
    void addSort();
    void removeSort();

    AppContext &m_ctx;
    QString m_tableText;
    QList<tushu::query::Field> m_fields;

    QListWidget *m_fieldList;
    QListWidget *m_operators;
    QStackedWidget *m_valuePages;
    QLineEdit *m_textValue;
    QPushButton *m_pickButton;
    QLineEdit *m_numberValue;
    QDateEdit *m_dateValue;
    QComboBox *m_relation;
    QTreeWidget *m_conditionList;
    QPlainTextEdit *m_editor;

    QListWidget *m_sortFields;
    QComboBox *m_sortDirection;
    QListWidget *m_sortList;
    QList<QPair<int, bool>> m_sort; // index into m_fields, ascending

    QList<QPair<tushu::query::Comparison, QString>> m_rows;
    tushu::query::Condition m_condition;
    bool m_confirmed = false;
};

} // namespace tushu::ui
