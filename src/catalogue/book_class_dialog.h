// 添加修改图书类型: the code and name of one class of the book class tree.
#pragma once

#include <QDialog>

class QLineEdit;

namespace tushu::ui {

// 添加修改图书类型: a class code and name. The caller sets the caption and the texts and
// reads saved() after it closes.
class TfrmAddBookType : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddBookType(QWidget *parent = nullptr);

    void setTexts(const QString &code, const QString &name);
    QString code() const;
    QString name() const;
    bool saved() const { return m_saved; }

    // 保存: both texts must be filled.
    bool save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_code;
    QLineEdit *m_name;
    bool m_saved = false;
};

} // namespace tushu::ui
