// 超强版查询期刊数据库: finds a periodical in the extended catalogue for the entry dialog.
#pragma once

#include "extended_catalogue.h"

#include <QDialog>
#include <QHash>
#include <QVariant>
#include <optional>

class QCheckBox;
class QLineEdit;

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

// The search over masterdbqk by one of four keys (one ticked at a time), exactly or anywhere
// in the key ("模糊查询"). "选中当前期刊" or a double click takes the current row.
class TfrmFindCqbQikan : public QDialog {
    Q_OBJECT
public:
    // `catalogue` is the extended catalogue's connection.
    explicit TfrmFindCqbQikan(Database &catalogue, QWidget *parent = nullptr);

    QCheckBox *keyBox(tushu::periodicals::ExtendedKey key) const;
    QLineEdit *keyInput(tushu::periodicals::ExtendedKey key) const;
    QCheckBox *fuzzyBox() const { return m_fuzzy; }
    tushu::query::ListGrid *grid() const { return m_grid; }

    // Ticks one key (unticking the others), selects its input's text and focuses it.
    void tickKey(tushu::periodicals::ExtendedKey key);
    // 查询: the ticked key's search, or the last search again when none is ticked; then
    // "共找到 N 条期刊！".
    void search();
    // 选中当前期刊: takes the current row (when the result has rows) and closes.
    bool choose();
    // The row taken, by column name; nullopt when the dialog closed without one.
    const std::optional<QHash<QString, QVariant>> &chosenRow() const { return m_chosen; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Database &m_catalogue;
    QList<QCheckBox *> m_keys;
    QList<QLineEdit *> m_inputs;
    QCheckBox *m_fuzzy;
    tushu::query::ListGrid *m_grid;
    std::optional<tushu::query::RecordQuery> m_last;
    std::optional<QHash<QString, QVariant>> m_chosen;
    bool m_shownOnce = false;
};

} // namespace tushu::ui
