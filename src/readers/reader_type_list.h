// 读者类型设置: the reader types with their limits and rates.
#pragma once

#include "screen_dialog.h"

#include <QDialog>

class QPushButton;

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class AppContext;

// 读者类型设置: the reader types with their limits and rates. From the main menu it
// maintains them; from reader registration it is also the picker of a type.
class Tfrmreadertype : public ScreenDialog {
    Q_OBJECT
public:
    explicit Tfrmreadertype(AppContext &ctx, QWidget *parent = nullptr);

    // Picker mode shows "选中读者类型(&S)", and a double click selects.
    void setPickerMode(bool on);
    bool isPickerMode() const { return m_picker; }
    // Set when the operator left through "选中读者类型(&S)"; cleared on every show.
    bool selected() const { return m_selected; }
    const QString &selectedName() const { return m_selectedName; }

    tushu::query::ListGrid *grid() const { return m_grid; }
    // The name of the current row, empty when the list is empty.
    QString currentName() const;
    // Reads the list again and puts the current row on the type called name (if given).
    void refresh(const QString &name = QString());

    // The buttons.
    void addType();
    void editType();
    void deleteType();
    void selectType();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    tushu::query::ListGrid *m_grid;
    QPushButton *m_addButton;
    QPushButton *m_editButton;
    QPushButton *m_deleteButton;
    QPushButton *m_selectButton;
    bool m_picker = false;
    bool m_selected = false;
    QString m_selectedName;
};

} // namespace tushu::ui
