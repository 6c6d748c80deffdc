/*
 * Edits one publisher's ISBN prefix, name and place, and stores it through savePublisher.
 * setPublisher fills the inputs and keeps the row's id (0 for a new row), publisher() reads the
 * inputs back as a Publisher, and save() stores it and closes the dialog. The id savePublisher
 * returns is kept in m_savedId, so the caller can find the stored row after exec().
 */
#include "publisher_dialog.h"

#include "app_context.h"
#include "screen_style.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::catalogue;

// Opening needs 系统设置. The prefix and name are marked required because savePublisher refuses either
// one when it is empty.
TfrmAddCbs::TfrmAddCbs(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemSettings}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("添加修改出版社"));
    m_isbn = new QLineEdit(this);
    m_isbn->setObjectName(QStringLiteral("ISBN"));
    m_isbn->setPlaceholderText(QStringLiteral("如 7-5322"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("出版社名称"));
    m_place = new QLineEdit(this);
    m_place->setObjectName(QStringLiteral("出版地"));
    ui::markRequired(m_isbn);
    ui::markRequired(m_name);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("标准ISBN："), m_isbn);
    form->addRow(QStringLiteral("出版社名："), m_name);
    form->addRow(QStringLiteral("出版地点："), m_place);
    ui::chainEnter(this, {m_isbn, m_name, m_place});

    auto *save = ui::makeButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("save"));
    auto *cancel = ui::makeButton(QStringLiteral("取消(&C)"), this);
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
    ui::applyInputStyle(this);
    resize(380, sizeHint().height());
}

// The id is kept so that save() updates this row and does not add one. Focus goes to the prefix,
// the first input.
void TfrmAddCbs::setPublisher(const Publisher &p)
{
    m_id = p.id;
    m_isbn->setText(p.isbn);
    m_name->setText(p.name);
    m_place->setText(p.place);
    m_isbn->setFocus();
}

Publisher TfrmAddCbs::publisher() const
{
    return Publisher {m_id, m_isbn->text(), m_name->text(), m_place->text()};
}

// savePublisher throws on an empty prefix or name, or when the row has vanished. accept() runs
// only after it returns, so a refused save leaves the dialog open and m_savedId unchanged.
bool TfrmAddCbs::save()
{
    return ui::attempt(this, [this] {
        m_savedId = savePublisher(m_ctx.db(), m_ctx.op(), publisher());
        accept();
    });
}

} // namespace tushu::ui
