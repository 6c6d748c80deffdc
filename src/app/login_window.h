// 系统登录: the operator logs in; the first window of a run.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tushu::ui {

class AppContext;
class Tfrmmain;
class TfrmFirstOperator;

// The login window: the first window of a run and the one a change of operator
// returns to. It owns the main window, made at the first login.
class Tfrmlogin : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmlogin(AppContext &ctx, QWidget *parent = nullptr);
    ~Tfrmlogin() override;

    // Shows the first window of the run: this one, or for a library without any
    // operator the form that creates the first (the login follows it).
    void start();

    // Logs in the chosen operator with the typed password and brings up the main
    // window; false (with the reason shown) when refused.
    bool tryLogin();

    QComboBox *operatorList() const { return m_names; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *loginButton() const { return m_login; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The two pictures that act as 登录 and 取消.
    QToolButton *loginPicture() const { return m_loginPicture; }
    QToolButton *cancelPicture() const { return m_cancelPicture; }
    // nullptr until the first login.
    Tfrmmain *mainWindow() const { return m_main.get(); }
    // The form shown by start() instead of the login, while it is open.
    TfrmFirstOperator *firstOperatorForm() const;

    // 取消, Esc: the program ends.
    void reject() override;

signals:
    void programEnd();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reload();
    void endProgram();
    void centre(QWidget *window);
    QPixmap banner() const;

    AppContext &m_ctx;
    QLabel *m_banner;
    QComboBox *m_names;
    QLineEdit *m_password;
    QPushButton *m_login;
    QPushButton *m_cancel;
    QToolButton *m_loginPicture;
    QToolButton *m_cancelPicture;
    QString m_background;
    std::unique_ptr<Tfrmmain> m_main;
    QPointer<TfrmFirstOperator> m_first;
    // The operator just made types the password next: the login then waits in its box.
    bool m_passwordFirst = false;
};

} // namespace tushu::ui
