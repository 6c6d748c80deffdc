// 书籍预编管理: the pre-cataloguing records, typed and changed in place in the list.
#pragma once

#include "catalogue_list_screen.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class AppContext;

// 书籍预编管理 (TfrmbookYb): the records of 书籍预编 by class, by ISBN or title or through
// the query builder, with their marks, footers, printing and export. A cell is typed in
// place (a double click, F2 or typing opens it); Enter stores it and moves to the next
// column, and in the last column starts a new record.
class TfrmbookYb : public CatalogueListScreen {
    Q_OBJECT
public:
    explicit TfrmbookYb(AppContext &ctx, QWidget *parent = nullptr);
    ~TfrmbookYb() override;

    // The open cell editor; nullptr when no cell is being typed.
    QLineEdit *cellEditor() const { return m_editor; }

    // The records a condition passes; what is being typed is stored first, quietly.
    void showCondition(const QList<tushu::query::SqlFragment> &condition) override;
    // The quick search; false when the text was empty.
    bool search(const QString &text, bool byIsbn, bool fuzzy);
    // "添加预编": a new record with the cursor on its ISBN, being typed.
    void addRecord() override;
    // Opens the editor on a cell of the current row (a grid column).
    void editCell(int column);
    // Stores the cell being typed; false (and the editor stays) when the value is refused,
    // unless quiet, when the typing is discarded without a word ("保存资料").
    bool commitEdit(bool quiet = false);
    // "保存资料": stores the cell being typed; a value it cannot take is refused naming the
    // row and column ("第2行【书籍价格】不能保存：书籍价格输入错误！") and stays in the editor.
    bool saveEdit();
    void cancelEdit();
    // Enter: the cell being typed is stored, the cursor moves to the next column; in the
    // last column a new record follows.
    void enterPressed();
    bool deleteCurrent() override;
    bool deleteMarked() override;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ownTool(const QString &name) override;
    void markChanged(qint64 id, int row) override;
    void settleEdits() override;

private:
    void reloadAt(qint64 id, int column);
    int firstEditableColumn() const;
    int lastEditableColumn() const;
    void discardUntypedRecord();
    // How a refused cell is told: as the logic words it, naming its row and column, or not at all.
    enum class Refusal { Shown, NamingTheCell, Dropped };
    bool storeEdit(Refusal refusal);

    QLineEdit *m_searchBox;
    QRadioButton *m_byIsbn;
    QCheckBox *m_fuzzy;
    QLineEdit *m_editor = nullptr;
    qint64 m_editId = 0;
    QString m_editField;
    qint64 m_newId = 0; // the record "添加预编" made, until something is typed into it
};

} // namespace tushu::ui
