// (caption given by the caller): a settings screen for one value.
#pragma once

#include "screen_dialog.h"

#include <QDialog>
#include <functional>

class QLineEdit;

namespace tushu::ui {

class AppContext;

// A settings screen for one value: a captioned group with one labelled box and the
// buttons "保存(&E)" and "关闭(&C)". Showing reads the value; saving stores it through the
// logic (which checks it and the operator's right), says "保存成功！" and closes.
class OneValueDialog : public ScreenDialog {
    Q_OBJECT
public:
    struct Design {
        QString caption;
        QString group;
        QString label;
        QString objectName;
        int minimumWidth = 0;
        std::function<QString(AppContext &)> load;
        std::function<void(AppContext &, const QString &)> save;
    };

    OneValueDialog(AppContext &ctx, Design design, QWidget *parent = nullptr);

    QLineEdit *input() const { return m_input; }

private:
    void save();

    AppContext &m_ctx;
    Design m_design;
    QLineEdit *m_input;
};

} // namespace tushu::ui
