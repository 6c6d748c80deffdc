// 系统参数设置: card validity, fines, page size, title counts and the return mode.
#pragma once

#include "screen_dialog.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace tushu::ui {

class AppContext;

// 系统参数设置: card validity, fines, page size, title-count columns and the return mode.
class TfrmsysSet : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmsysSet(AppContext &ctx, QWidget *parent = nullptr);

private:
    void load();
    void save();
    // The title-count text from the four check boxes.
    void rebuildTitleColumns();
    void tickTitleColumns(const QString &text);

    AppContext &m_ctx;
    QSpinBox *m_cardYears;
    QLineEdit *m_bookFine;
    QLineEdit *m_periodicalFine;
    QLineEdit *m_rowsPerPage;
    QSpinBox *m_onlineRenewals;
    QComboBox *m_showOverdue;
    QRadioButton *m_oneToOne;
    QRadioButton *m_oneToMany;
    QLineEdit *m_titleColumns;
    QCheckBox *m_titleName;
    QCheckBox *m_titlePublisher;
    QCheckBox *m_titleAuthor;
    QCheckBox *m_titleIsbn;
    QCheckBox *m_openCard;
    QRadioButton *m_returnListAll;
    QRadioButton *m_returnScanEach;
};

} // namespace tushu::ui
