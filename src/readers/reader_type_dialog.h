// 添加读者类型 / 修改读者类型: the limits and daily rates of one reader type.
#pragma once

#include "reader_types.h"

#include "screen_dialog.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace tushu::ui {

class AppContext;

// 添加读者类型 / 修改读者类型: the name, limits and daily rates of one reader type.
class TfrmAddRdType : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmAddRdType(AppContext &ctx, QWidget *parent = nullptr);

    // A new type: every number 0, 无限制 "否".
    void startAdd();
    // The type called name; false (with a message) when it is gone.
    bool startEdit(const QString &name);
    bool isAddMode() const { return m_oldName.isEmpty(); }

    // The inputs as a type, and the other way round.
    tushu::readers::ReaderType value() const;
    void setValue(const tushu::readers::ReaderType &type);

    // 保存(&S): checks and stores; false (the dialog stays open) when refused.
    bool save();
    // The name the type was stored under by the last save.
    const QString &savedName() const { return m_savedName; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    QString m_oldName;
    QString m_savedName;
    QLineEdit *m_name;
    QSpinBox *m_bookCount;
    QSpinBox *m_bookDays;
    QSpinBox *m_periodicalCount;
    QSpinBox *m_periodicalDays;
    QComboBox *m_unlimited;
    QDoubleSpinBox *m_bookRent;
    QDoubleSpinBox *m_bookFine;
    QDoubleSpinBox *m_periodicalRent;
    QDoubleSpinBox *m_periodicalFine;
};

} // namespace tushu::ui
