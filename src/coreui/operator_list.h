// 管理员设置: the operators, their passwords and their rights.
#pragma once

#include "operators.h"

#include "screen_dialog.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tushu::ui {

class AppContext;

// 管理员设置: the operators, their passwords and their rights.
class TfrmSetMan : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmSetMan(AppContext &ctx, QWidget *parent = nullptr);

private:
    enum class Mode { Browse, Add, Modify };

    void reload(const QString &select = QString());
    void showCurrent();
    void setMode(Mode mode);
    QList<tushu::Right> checkedRights() const;

    void addClicked();
    void modifyClicked();
    void deleteClicked();
    void saveClicked();

    AppContext &m_ctx;
    Mode m_mode = Mode::Browse;
    QString m_editedName; // the operator being modified, as stored
    QList<tushu::Operator> m_operators;

    QListWidget *m_list;
    QLineEdit *m_name;
    QLineEdit *m_password;
    QLabel *m_passwordHint;
    QList<QCheckBox *> m_rights; // in the order of allRights()
    QPushButton *m_add;
    QPushButton *m_modify;
    QPushButton *m_delete;
    QPushButton *m_save;
    QPushButton *m_cancel;
};

} // namespace tushu::ui
