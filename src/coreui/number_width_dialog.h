// 设置编号宽度: width, prefix, suffix and next value of the record numbers.
#pragma once

#include "screen_dialog.h"

#include <QDialog>

#include <array>

class QBoxLayout;
class QLineEdit;
class QPushButton;

namespace tushu::ui {

class AppContext;

// 设置编号宽度: width, prefix, suffix and next value of the book, periodical and reader numbers.
class TfrmSetNumLength : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmSetNumLength(AppContext &ctx, QWidget *parent = nullptr);

private:
    struct Inputs {
        QLineEdit *width;
        QLineEdit *prefix;
        QLineEdit *suffix;
        QLineEdit *value;
    };
    void load();
    void save();

    AppContext &m_ctx;
    std::array<Inputs, 3> m_inputs; // book, periodical, reader
};

// The 设置编号宽度 button of the entry screens (named numberWidths), added to a row of
// buttons: it opens this screen, or refuses an operator without the right to settings.
QPushButton *addNumberWidthButton(QBoxLayout *row, AppContext &ctx, QWidget *screen);

} // namespace tushu::ui
