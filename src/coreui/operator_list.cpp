/*
 * Lists the stored operators and lets one be added, modified or deleted, along with its password
 * and rights. m_mode drives the screen: setMode switches the inputs, the list and the buttons
 * between browsing and editing, and showCurrent fills the inputs from m_operators for the list's
 * current row. reload() rereads m_operators and reselects a row by name, and every successful save
 * or delete ends in it. Cancel returns to browsing and redisplays the stored record.
 */
#include "operator_list.h"

#include "app_context.h"
#include "messages.h"
#include "screen_style.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;

TfrmSetMan::TfrmSetMan(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemSettings}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("管理员设置"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("operators"));
    m_list->setMinimumWidth(160);
    // While editing, the list is disabled, and a row change must not overwrite what is being
    // typed.
    connect(m_list, &QListWidget::currentRowChanged, this, [this] {
        if (m_mode == Mode::Browse)
            showCurrent();
    });

    auto *account = new QGroupBox(QStringLiteral("管理员"), this);
    auto *form = new QFormLayout(account);
    m_name = new QLineEdit(account);
    m_name->setObjectName(QStringLiteral("name"));
    // The password is never shown; the box only takes a new one.
    m_password = new QLineEdit(account);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordHint = new QLabel(QStringLiteral("留空则不修改密码"), account);
    QFont small = m_passwordHint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_passwordHint->setFont(small);
    form->addRow(QStringLiteral("用户名："), m_name);
    form->addRow(QStringLiteral("密码："), m_password);
    form->addRow(QString(), m_passwordHint);
    ui::markRequired(m_name);

    auto *rights = new QGroupBox(QStringLiteral("权限"), this);
    auto *rightsGrid = new QGridLayout(rights);
    for (Right r : allRights()) {
        auto *box = new QCheckBox(rightColumn(r), rights);
        box->setObjectName(rightColumn(r));
        // Two check boxes per row, filled left then right: the box at index 5 goes to row 2,
        // column 1.
        rightsGrid->addWidget(box, m_rights.size() / 2, m_rights.size() % 2);
        m_rights << box;
    }

    auto button = [this](const QString &text, const QString &name) {
        auto *b = ui::makeButton(text, this);
        b->setObjectName(name);
        return b;
    };
    m_add = button(QStringLiteral("增加管理员(&A)"), QStringLiteral("add"));
    m_modify = button(QStringLiteral("修改管理员(&E)"), QStringLiteral("modify"));
    m_delete = button(QStringLiteral("删除管理员(&D)"), QStringLiteral("delete"));
    m_save = button(QStringLiteral("保存管理员(&B)"), QStringLiteral("save"));
    m_cancel = button(QStringLiteral("取消管理员(&Q)"), QStringLiteral("cancel"));
    auto *exitButton = button(QStringLiteral("退出当前操作(&Q)"), QStringLiteral("exit"));
    connect(m_add, &QPushButton::clicked, this, &TfrmSetMan::addClicked);
    connect(m_modify, &QPushButton::clicked, this, &TfrmSetMan::modifyClicked);
    connect(m_delete, &QPushButton::clicked, this, &TfrmSetMan::deleteClicked);
    connect(m_save, &QPushButton::clicked, this, &TfrmSetMan::saveClicked);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        setMode(Mode::Browse);
        showCurrent();
    });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QGridLayout;
    buttons->addWidget(m_add, 0, 0);
    buttons->addWidget(m_modify, 0, 1);
    buttons->addWidget(m_delete, 0, 2);
    buttons->addWidget(m_save, 1, 0);
    buttons->addWidget(m_cancel, 1, 1);
    buttons->addWidget(exitButton, 1, 2);

    auto *right = new QVBoxLayout;
    right->addWidget(account);
    right->addWidget(rights);
    right->addStretch();
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(right, 1);

    ui::applyInputStyle(this);
    ui::chainEnter(this, {m_name, m_password});

    // setMode comes first so the inputs start read-only; reload then selects the logged-in
    // operator.
    setMode(Mode::Browse);
    reload(m_ctx.op().name);
}

void TfrmSetMan::reload(const QString &select)
{
    // Cleared first so that a failed read leaves an empty list rather than the previous one.
    m_operators.clear();
    ui::attempt(this, [&] { m_operators = listOperators(m_ctx.db()); });
    // Blocks currentRowChanged while the list is rebuilt, so showCurrent runs once, at the end,
    // for the chosen row.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    // When no name matches select, the first row is chosen; an empty list gives row -1.
    int current = m_operators.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_operators.size(); ++i) {
        m_list->addItem(m_operators[i].name);
        if (m_operators[i].name == select)
            current = i;
    }
    m_list->setCurrentRow(current);
    showCurrent();
}

void TfrmSetMan::showCurrent()
{
    const int row = m_list->currentRow();
    // Row -1, or a row past m_operators, shows empty inputs with no rights checked.
    const bool valid = row >= 0 && row < m_operators.size();
    m_name->setText(valid ? m_operators[row].name : QString());
    m_password->clear();
    const QList<Right> &all = allRights();
    for (int i = 0; i < m_rights.size(); ++i)
        m_rights[i]->setChecked(valid && m_operators[row].has(all[i]));
}

void TfrmSetMan::setMode(Mode mode)
{
    m_mode = mode;
    const bool editing = mode != Mode::Browse;
    m_name->setReadOnly(!editing);
    m_password->setReadOnly(!editing);
    // A modified operator keeps his password unless a new one is typed.
    ui::markRequired(m_password, mode == Mode::Add);
    m_passwordHint->setVisible(mode == Mode::Modify);
    for (QCheckBox *box : m_rights)
        box->setEnabled(editing);
    // The list is locked while editing, so the row under edit cannot change before saving or
    // cancelling.
    m_list->setEnabled(!editing);
    m_add->setEnabled(!editing);
    m_modify->setEnabled(!editing);
    m_delete->setEnabled(!editing);
    m_save->setEnabled(editing);
    m_cancel->setEnabled(editing);
}

QList<Right> TfrmSetMan::checkedRights() const
{
    QList<Right> out;
    for (int i = 0; i < m_rights.size(); ++i) {
        if (m_rights[i]->isChecked())
            out << allRights().at(i);
    }
    return out;
}

void TfrmSetMan::addClicked()
{
    setMode(Mode::Add);
    m_editedName.clear();
    m_name->clear();
    m_password->clear();
    for (QCheckBox *box : m_rights)
        box->setChecked(false);
    m_name->setFocus();
}

void TfrmSetMan::modifyClicked()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_operators.size())
        return;
    // The stored name is kept before the inputs change, because saving updates the operator by
    // this name even when it is renamed.
    m_editedName = m_operators[row].name;
    setMode(Mode::Modify);
    showCurrent();
    m_name->setFocus();
    m_name->selectAll();
}

void TfrmSetMan::deleteClicked()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_operators.size())
        return;
    const QString name = m_operators[row].name;
    int count = 0;
    if (!ui::attempt(this, [&] { count = operatorCount(m_ctx.db()); }))
        return;
    // The last operator stays, without a word.
    if (count <= 1)
        return;
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否确定删除当前管理员？"), this))
        return;
    if (!ui::attempt(this, [&] { deleteOperator(m_ctx.db(), m_ctx.op(), name); }))
        return;
    // m_operators still holds the list from before the deletion, so the neighbour is picked from
    // it: deleting row 1 of four selects the old row 2, and deleting the last row selects the one
    // above it.
    reload(
        row + 1 < m_operators.size() ? m_operators[row + 1].name : (row > 0 ? m_operators[row - 1].name : QString()));
}

void TfrmSetMan::saveClicked()
{
    // Only the name is trimmed; the password goes as typed.
    const QString name = m_name->text().trimmed();
    const QList<Right> rights = checkedRights();
    // Add and modify both run inside one attempt, so a failure in either leaves the screen in its
    // editing mode with the typed values.
    const bool saved = ui::attempt(this, [&] {
        if (m_mode == Mode::Add) {
            addOperator(m_ctx.db(), m_ctx.op(), name, m_password->text(), rights);
        } else {
            updateOperator(m_ctx.db(), m_ctx.op(), m_editedName, name, m_password->text(), rights);
            // Whoever is logged in keeps working under his new name and rights.
            if (m_editedName == m_ctx.op().name)
                m_ctx.setOperator(Operator {name, rights});
        }
    });
    if (!saved)
        return;
    ui::info(QStringLiteral("保存成功！"), this);
    // The screen goes back to browsing before reload, and the saved operator is reselected under
    // its new name.
    setMode(Mode::Browse);
    reload(name);
}

} // namespace tushu::ui
