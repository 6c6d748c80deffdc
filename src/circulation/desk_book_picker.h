// 选择书籍: picks a book for a desk by a search over one field of the catalogue.
#pragma once

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class AppContext;

// 选择书籍: picks a book from the catalogue by a search over one of its fields. The
// lending desk opens it from its book picker button; it reports whether a book was
// chosen and the chosen 书籍编号.
class TfrmSelBookLd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelBookLd(AppContext &ctx, QWidget *parent = nullptr);

    // The fields offered for a search, in the list's order.
    static const QStringList &searchFields();

    bool chosen() const { return m_chosen; }
    const QString &chosenNumber() const { return m_number; }

    tushu::query::ListGrid *grid() const { return m_grid; }
    QComboBox *fieldBox() const { return m_field; }
    QComboBox *operatorBox() const { return m_operator; }
    QLineEdit *valueBox() const { return m_value; }

    // The first books by number, as the window opens with.
    void showFirstBooks();
    // The search of the window's three boxes; nothing happens for an empty value.
    void search();
    // Takes the current row (when there is one) and closes.
    void choose();

    // Shows the picker modally below `anchor`; the chosen 书籍编号 or nullopt.
    static std::optional<QString> pick(AppContext &ctx, QWidget *anchor);

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    QComboBox *m_field;
    QComboBox *m_operator;
    QLineEdit *m_value;
    tushu::query::ListGrid *m_grid;
    bool m_chosen = false;
    QString m_number;
};

} // namespace tushu::ui
