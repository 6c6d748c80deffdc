/*
 * Edits the book, periodical and reader number settings as twelve text boxes, in three groups of
 * four. The constructor builds the groups in the order of m_inputs and then calls load(), which
 * fills every box from loadNumberSettingsText. save() copies every box back as text and hands all
 * three sets to saveNumberSettings at once, closing only if that succeeds. addNumberWidthButton
 * puts the opening button on other screens and checks the right on each click.
 */
#include "number_width_dialog.h"

#include "app_context.h"
#include "messages.h"
#include "screen_style.h"
#include "settings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;

TfrmSetNumLength::TfrmSetNumLength(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemSettings}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("设置编号宽度"));
    // The two validators are shared by all boxes of their kind and owned by the dialog; both
    // patterns accept an empty box, so an empty box is left to saving.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto *letters = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]*")), this);

    // The object names are the fields the checks name in their refusals.
    const char *const kinds[] = {"book", "periodical", "reader"};
    const QString captions[]
        = {QStringLiteral("书籍编号设置"), QStringLiteral("期刊编号设置"), QStringLiteral("读者编号设置")};
    auto *groups = new QHBoxLayout;
    QList<QWidget *> order;
    for (int i = 0; i < 3; ++i) {
        auto *group = new QGroupBox(captions[i], this);
        auto *form = new QFormLayout(group);
        // Captures i, group and form by reference, so it is only called inside the same pass of
        // the loop; each call names the box kind.field, for example book.width or reader.value,
        // and appends it to order.
        auto input = [&](const char *field, const QString &caption, QValidator *validator) {
            auto *edit = new QLineEdit(group);
            edit->setObjectName(QString::fromLatin1(kinds[i]) + QLatin1Char('.') + QLatin1String(field));
            edit->setValidator(validator);
            form->addRow(caption, edit);
            order.append(edit);
            return edit;
        };
        // Group i fills m_inputs[i], so index 0 is book, 1 periodical and 2 reader, matching the
        // arrays that load() and save() read.
        Inputs &in = m_inputs[i];
        in.width = input("width", QStringLiteral("编号宽度："), digits);
        in.prefix = input("prefix", QStringLiteral("前置字符："), letters);
        in.suffix = input("suffix", QStringLiteral("后置字符："), letters);
        in.value = input("value", QStringLiteral("编号数值："), digits);
        ui::markRequired(in.width);
        ui::markRequired(in.value);
        groups->addWidget(group);
    }

    auto *saveButton = ui::makeButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("save"));
    auto *closeButton = ui::makeButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("close"));
    auto *exampleButton = ui::makeButton(QStringLiteral("举例"), this);
    exampleButton->setObjectName(QStringLiteral("example"));
    connect(saveButton, &QPushButton::clicked, this, &TfrmSetNumLength::save);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(exampleButton, &QPushButton::clicked, this,
        [this] { ui::message(ui::MessageKind::Information, QStringLiteral("举例"), numberExampleText(), this); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(exampleButton);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);

    ui::applyInputStyle(this);
    // order holds the twelve boxes group by group, with width, prefix, suffix and value within
    // each, and is handed to chainEnter in that order.
    ui::chainEnter(this, order);
    load();
}

void TfrmSetNumLength::load()
{
    ui::attempt(this, [&] {
        const std::array<NumberSettingsText, 3> settings = loadNumberSettingsText(m_ctx.db());
        for (int i = 0; i < 3; ++i) {
            m_inputs[i].width->setText(settings[i].width);
            m_inputs[i].prefix->setText(settings[i].prefix);
            m_inputs[i].suffix->setText(settings[i].suffix);
            m_inputs[i].value->setText(settings[i].value);
        }
    });
}

void TfrmSetNumLength::save()
{
    // Nothing is converted here: widths and values travel as the typed text.
    std::array<NumberSettingsText, 3> settings;
    for (int i = 0; i < 3; ++i) {
        settings[i].width = m_inputs[i].width->text();
        settings[i].prefix = m_inputs[i].prefix->text();
        settings[i].suffix = m_inputs[i].suffix->text();
        settings[i].value = m_inputs[i].value->text();
    }
    if (!ui::attempt(this, [&] { saveNumberSettings(m_ctx.db(), m_ctx.op(), settings); }))
        return;
    ui::warn(QStringLiteral("保存成功！"), this);
    accept();
}

QPushButton *addNumberWidthButton(QBoxLayout *row, AppContext &ctx, QWidget *screen)
{
    QPushButton *button = addRowButton(row, QStringLiteral("numberWidths"), QStringLiteral("设置编号宽度"), screen);
    QObject::connect(button, &QPushButton::clicked, screen, [&ctx, screen] {
        // The right is checked at click time, against whoever is the current operator then, not
        // when the button was added.
        if (!ctx.op().has(Right::SystemSettings)) {
            warn(noRightMessage(), screen);
            return;
        }
        // The dialog lives on the stack and exec() blocks until it closes, so each click builds it
        // fresh and it loads the current settings.
        TfrmSetNumLength settings(ctx, screen);
        settings.exec();
    });
    return button;
}

} // namespace tushu::ui
