// 选择读者: picks a reader by a search over his number, name or pinyin.
#pragma once

#include "screen_dialog.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class AppContext;

// 选择读者: finds readers by one field and one comparison and hands the chosen reader's
// number back. Callers show it modally and then test selected():
//
//     TfrmSelReader picker(ctx, this);
//     picker.placeBelow(numberEdit);
//     if (picker.exec() == QDialog::Accepted && picker.selected()) {
//         numberEdit->setText(picker.chosenNumber());
//         lookUpReader();
//     }
//
// or in one call: if (auto n = TfrmSelReader::pickReader(ctx, numberEdit)) ...
class TfrmSelReader : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmSelReader(AppContext &ctx, QWidget *parent = nullptr);

    // Shows a picker under anchor and returns the chosen number; nullopt when closed
    // without a choice. With search text the picker opens on the readers whose number
    // (or the given field) contains it.
    static std::optional<QString> pickReader(
        AppContext &ctx, QWidget *anchor, const QString &search = QString(), const QString &field = QString());

    // The next showing opens on a fuzzy search of this text in field (one of the
    // picker's fields) instead of every reader. Used once.
    void setSearch(const QString &text, const QString &field = QStringLiteral("读者编号"));
    // Puts the picker's top-left corner at the bottom-left corner of anchor.
    void placeBelow(QWidget *anchor);

    // True only when the operator chose a row; cleared on every showing and by the close button.
    bool selected() const { return m_selected; }
    const QString &chosenNumber() const { return m_chosen; }

    // The search button: the field, comparison and value as they stand. Nothing happens
    // (false) while the value is empty.
    bool search();
    // Lists every reader, in number order.
    void showAll();
    // The choose button (or a double click): the current row; false with an empty list.
    bool choose();

    tushu::query::ListGrid *grid() const { return m_grid; }
    QComboBox *fieldChoice() const { return m_field; }
    QComboBox *comparisonChoice() const { return m_comparison; }
    QLineEdit *valueInput() const { return m_value; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    QComboBox *m_field;
    QComboBox *m_comparison;
    QLineEdit *m_value;
    tushu::query::ListGrid *m_grid;
    bool m_selected = false;
    QString m_chosen;
    QString m_presetText;
    QString m_presetField;
};

} // namespace tushu::ui
