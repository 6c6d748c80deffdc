/*
 * The system-parameter screen, which opens only for an operator with the SystemSettings right. The
 * constructor builds a grid of inputs and wires the four title check boxes to rebuild the
 * title-column text. It also wires the card-reader box to write its setting at once, then styles
 * and chains the inputs and calls load(). load() fills the inputs from loadSystemParameters.
 * save() gathers them back into a SystemParameters, stores it, refreshes the session's title
 * columns and closes the screen as accepted. A failure in either one is shown as a warning by
 * ui::attempt and leaves the screen open.
 */
#include "system_settings_dialog.h"

#include "app_context.h"
#include "messages.h"
#include "screen_style.h"
#include "settings.h"
#include "states.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;

namespace {

// A plain line edit with an object name, which is what focusInput looks up when an error names a
// field.
QLineEdit *lineEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

TfrmsysSet::TfrmsysSet(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemSettings}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("系统参数设置"));

    auto *basic = new QGroupBox(QStringLiteral("基本参数"), this);
    auto *grid = new QGridLayout(basic);
    int row = 0;
    // Each call fills the next grid row: the caption right-aligned in column 0, the input in
    // column 1, an optional unit in column 2. row is captured by reference, so it advances.
    auto addRow = [&](const QString &caption, QWidget *input, const QString &unit = QString()) {
        grid->addWidget(new QLabel(caption, basic), row, 0, Qt::AlignRight);
        grid->addWidget(input, row, 1);
        if (!unit.isEmpty())
            grid->addWidget(new QLabel(unit, basic), row, 2);
        ++row;
    };

    m_cardYears = new QSpinBox(basic);
    m_cardYears->setObjectName(QStringLiteral("有效期"));
    // 0 to 99 years; the spin box clamps whatever load() sets into this range.
    m_cardYears->setRange(0, 99);
    addRow(QStringLiteral("读者证有效期："), m_cardYears, QStringLiteral("年"));
    m_bookFine = lineEdit(QStringLiteral("书籍罚款"), basic);
    addRow(QStringLiteral("书籍超期罚款："), m_bookFine, QStringLiteral("元/天"));
    m_periodicalFine = lineEdit(QStringLiteral("期刊罚款"), basic);
    addRow(QStringLiteral("期刊超期罚款："), m_periodicalFine, QStringLiteral("元/天"));
    m_rowsPerPage = lineEdit(QStringLiteral("分页记录"), basic);
    addRow(QStringLiteral("书籍、期刊每页显示记录数量："), m_rowsPerPage);
    m_onlineRenewals = new QSpinBox(basic);
    m_onlineRenewals->setObjectName(QStringLiteral("网上续借次数"));
    m_onlineRenewals->setRange(0, 99);
    addRow(QStringLiteral("每次借阅读者可网上续借："), m_onlineRenewals, QStringLiteral("次（0 为不允许）"));
    m_showOverdue = new QComboBox(basic);
    m_showOverdue->setObjectName(QStringLiteral("显示超期"));
    // Only the yes and no states are offered; load() selects the entry whose text matches the
    // stored value.
    m_showOverdue->addItems({state::kYes, state::kNo});
    addRow(QStringLiteral("软件启动时显示到期超期记录："), m_showOverdue);

    auto *relation = new QWidget(basic);
    auto *relationLayout = new QHBoxLayout(relation);
    relationLayout->setContentsMargins(0, 0, 0, 0);
    m_oneToOne = new QRadioButton(QStringLiteral("一对一"), relation);
    m_oneToOne->setObjectName(QStringLiteral("oneToOne"));
    m_oneToMany = new QRadioButton(QStringLiteral("一对多"), relation);
    m_oneToMany->setObjectName(QStringLiteral("oneToMany"));
    relationLayout->addWidget(m_oneToOne);
    relationLayout->addWidget(m_oneToMany);
    relationLayout->addStretch();
    auto *relationGroup = new QButtonGroup(this);
    relationGroup->addButton(m_oneToOne);
    relationGroup->addButton(m_oneToMany);
    addRow(QStringLiteral("编号条码与馆藏数量对应关系："), relation);
    // The explanations span columns 1–2 and take rows of their own, so row is advanced by hand
    // here.
    grid->addWidget(new QLabel(QStringLiteral("一对一：表示一个编号或条码只对应一本书或期刊"), basic), row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("一对多：表示一个编号或条码可对应多本书或期刊"), basic), row++, 1, 1, 2);

    m_titleColumns = lineEdit(QStringLiteral("种类条件"), basic);
    addRow(QStringLiteral("书籍种类条件设置："), m_titleColumns);
    auto *checks = new QWidget(basic);
    auto *checksLayout = new QHBoxLayout(checks);
    checksLayout->setContentsMargins(0, 0, 0, 0);
    auto check = [&](const QString &caption, const QString &name) {
        auto *box = new QCheckBox(caption, checks);
        box->setObjectName(name);
        checksLayout->addWidget(box);
        // clicked fires only for the operator's clicks, not for setChecked, so tickTitleColumns in
        // load() never rewrites the text.
        connect(box, &QCheckBox::clicked, this, &TfrmsysSet::rebuildTitleColumns);
        return box;
    };
    m_titleName = check(QStringLiteral("书籍名称"), QStringLiteral("titleName"));
    m_titlePublisher = check(QStringLiteral("出版社名"), QStringLiteral("titlePublisher"));
    m_titleAuthor = check(QStringLiteral("作者信息"), QStringLiteral("titleAuthor"));
    m_titleIsbn = check(QStringLiteral("ISBN"), QStringLiteral("titleIsbn"));
    checksLayout->addStretch();
    grid->addWidget(checks, row++, 1, 1, 2);

    m_openCard = new QCheckBox(QStringLiteral("启动软件时打开读写卡器"), basic);
    m_openCard->setObjectName(QStringLiteral("openCardAtStart"));
    grid->addWidget(m_openCard, row++, 1, 1, 2);
    // The key is written the moment the box is clicked, not on 保存.
    connect(m_openCard, &QCheckBox::clicked, this, [this](bool on) {
        // When the setting cannot be written, the box goes back to the stored value, so it shows
        // only what was saved.
        if (!m_ctx.dm().config().setOpenCardAtStart(on))
            m_openCard->setChecked(m_ctx.dm().config().openCardAtStart());
    });

    auto *returns = new QGroupBox(QStringLiteral("还书方式设置："), this);
    auto *returnsLayout = new QVBoxLayout(returns);
    m_returnListAll = new QRadioButton(QStringLiteral("还书时扫描借书卡后显示出所有已借图书"), returns);
    m_returnListAll->setObjectName(QStringLiteral("returnListAll"));
    m_returnScanEach = new QRadioButton(QStringLiteral("先扫借书卡，在扫书籍条码"), returns);
    m_returnScanEach->setObjectName(QStringLiteral("returnScanEach"));
    returnsLayout->addWidget(m_returnListAll);
    returnsLayout->addWidget(m_returnScanEach);

    auto *saveButton = ui::makeButton(QStringLiteral("保存(&E)"), this);
    saveButton->setObjectName(QStringLiteral("save"));
    auto *closeButton = ui::makeButton(QStringLiteral("关闭(&C)"), this);
    closeButton->setObjectName(QStringLiteral("close"));
    connect(saveButton, &QPushButton::clicked, this, &TfrmsysSet::save);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(basic);
    layout->addWidget(returns);
    layout->addLayout(buttons);

    // The explicit casts give the braced list a single element type, QWidget*.
    for (QWidget *w : {static_cast<QWidget *>(m_cardYears), static_cast<QWidget *>(m_bookFine),
             static_cast<QWidget *>(m_periodicalFine), static_cast<QWidget *>(m_rowsPerPage),
             static_cast<QWidget *>(m_titleColumns)})
        ui::markRequired(w);
    ui::applyInputStyle(this);
    // The Enter order leaves out the radio buttons and check boxes; after the title columns it
    // wraps back to the card years.
    ui::chainEnter(this,
        {m_cardYears, m_bookFine, m_periodicalFine, m_rowsPerPage, m_onlineRenewals, m_showOverdue, m_titleColumns});

    // load() runs last, after the inputs exist and are styled.
    load();
}

void TfrmsysSet::load()
{
    // Read from the configuration rather than the database and outside attempt, so it is filled
    // even when the database read fails.
    m_openCard->setChecked(m_ctx.dm().config().openCardAtStart());
    ui::attempt(this, [&] {
        const SystemParameters p = loadSystemParameters(m_ctx.db());
        // cardYears is text: trimmed text that is not a number becomes 0 through toInt, and the
        // spin box clamps values outside 0..99.
        m_cardYears->setValue(p.cardYears.trimmed().toInt());
        m_bookFine->setText(p.bookFine);
        m_periodicalFine->setText(p.periodicalFine);
        m_rowsPerPage->setText(p.rowsPerPage);
        const int overdue = m_showOverdue->findText(p.showOverdue.trimmed());
        // A stored text that matches neither entry falls back to index 1, the second item added
        // (state::kNo).
        m_showOverdue->setCurrentIndex(overdue >= 0 ? overdue : 1);
        (p.oneToOne == 1 ? m_oneToOne : m_oneToMany)->setChecked(true);
        m_titleColumns->setText(p.titleColumns);
        // Ticks the boxes to match the text without emitting clicked, so the text is not rebuilt.
        tickTitleColumns(p.titleColumns);
        (p.returnMode == 0 ? m_returnScanEach : m_returnListAll)->setChecked(true);
        m_onlineRenewals->setValue(p.onlineRenewals);
    });
}

void TfrmsysSet::tickTitleColumns(const QString &text)
{
    // The i-th choice pairs with the i-th box, in the order name, publisher, author, ISBN; the
    // loop stops at the shorter of the two lists.
    const QStringList &columns = titleColumnChoices();
    const QList<QCheckBox *> boxes = {m_titleName, m_titlePublisher, m_titleAuthor, m_titleIsbn};
    // A box is ticked when its column's text appears anywhere in the field, as a substring.
    for (int i = 0; i < boxes.size() && i < columns.size(); ++i)
        boxes[i]->setChecked(text.contains(columns[i]));
}

void TfrmsysSet::rebuildTitleColumns()
{
    // Rebuilt entirely from the four boxes, so anything typed into the field by hand is replaced
    // at the next click.
    m_titleColumns->setText(titleColumnsFromChecks(
        m_titleName->isChecked(), m_titlePublisher->isChecked(), m_titleAuthor->isChecked(), m_titleIsbn->isChecked()));
}

void TfrmsysSet::save()
{
    SystemParameters p;
    // cleanText gives the number without prefix or suffix, kept as text like the other fields.
    p.cardYears = m_cardYears->cleanText();
    p.bookFine = m_bookFine->text();
    p.periodicalFine = m_periodicalFine->text();
    p.rowsPerPage = m_rowsPerPage->text();
    p.showOverdue = m_showOverdue->currentText();
    // 1 for 一对一 and 0 otherwise, which load() maps back the same way.
    p.oneToOne = m_oneToOne->isChecked() ? 1 : 0;
    p.titleColumns = m_titleColumns->text();
    // 0 means scanning each book after the card and 1 means listing all borrowed books, the same
    // mapping load() reads.
    p.returnMode = m_returnScanEach->isChecked() ? 0 : 1;
    p.onlineRenewals = m_onlineRenewals->value();
    // Both steps run inside one attempt, so a refusal from saving also skips the session update
    // and the success message.
    const bool saved = ui::attempt(this, [&] {
        saveSystemParameters(m_ctx.db(), m_ctx.op(), p);
        // Title counts follow the new columns at once; the rest waits for the next login.
        m_ctx.settings().titleColumns = loadSystemParameters(m_ctx.db()).titleColumns;
    });
    if (!saved)
        return;
    ui::info(QStringLiteral("保存成功！"), this);
    // Reached only after both steps succeeded.
    accept();
}

} // namespace tushu::ui
