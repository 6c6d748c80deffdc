/*
 * A small modal form for one class's code and name: the caller fills it with setTexts, runs it,
 * then reads saved(), code() and name(). save() refuses blank texts and accepts the dialog only
 * when both are filled. m_saved is reset on each showing, so a dialog that is run again never
 * reports an earlier save.
 */
#include "book_class_dialog.h"

#include "messages.h"
#include "screen_style.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

TfrmAddBookType::TfrmAddBookType(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("添加修改图书类型"));
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("code"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("分类号："), m_code);
    form->addRow(QStringLiteral("分类名："), m_name);
    tushu::ui::markRequired(m_code);
    tushu::ui::markRequired(m_name);

    auto *save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("save"));
    save->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    tushu::ui::applyInputStyle(this);
    // The width is fixed at 360; the height comes from the layout's own hint, so the two rows and
    // the buttons fit.
    resize(360, sizeHint().height());
}

void TfrmAddBookType::setTexts(const QString &code, const QString &name)
{
    m_code->setText(code);
    m_name->setText(name);
}

QString TfrmAddBookType::code() const
{
    return m_code->text().trimmed();
}

QString TfrmAddBookType::name() const
{
    return m_name->text().trimmed();
}

void TfrmAddBookType::showEvent(QShowEvent *event)
{
    // Reset on every showing, so a reused dialog reports false until 保存 succeeds; selecting the
    // code lets typing replace it.
    m_saved = false;
    QDialog::showEvent(event);
    m_code->setFocus();
    m_code->selectAll();
}

bool TfrmAddBookType::save()
{
    // Texts of spaces only are refused here too: a class needs a real code and name.
    if (code().isEmpty() || name().isEmpty()) {
        tushu::ui::warn(QStringLiteral("分类号和分类名必须填写！"), this);
        // Focus goes to the first empty input, which is the code when both are empty.
        if (code().isEmpty())
            m_code->setFocus();
        else
            m_name->setFocus();
        return false;
    }
    // Set before accept(), so saved() is already true when exec() returns.
    m_saved = true;
    accept();
    return true;
}

} // namespace tushu::ui
