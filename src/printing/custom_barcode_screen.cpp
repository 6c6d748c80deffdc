/*
 * Runs the custom bar code screen: seven input boxes, buttons for generating, clearing, designing
 * and printing, and a grid over the barcode table. Each action calls the custom_barcodes functions
 * with the context's database and operator and shows any Error as a warning. Most actions then
 * reload the grid so it shows the table as it now is. The grid is first loaded when the dialog is
 * shown, not when it is built. Designing and printing both open the zdy template over label
 * records drawn from the same table.
 */
#include "custom_barcode_screen.h"

#include "app_context.h"
#include "custom_barcodes.h"
#include "error.h"
#include "label_preview.h"
#include "list_grid.h"
#include "messages.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::printing;
using tushu::query::GridColumn;
using tushu::query::ListGrid;

// ScreenDialog receives Right::ReportPrinting as the right this screen requires.
TfrmpSelf::TfrmpSelf(AppContext &ctx, QWidget *parent) : ScreenDialog(ctx, {Right::ReportPrinting}, parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmpSelf"));
    setWindowTitle(QStringLiteral("自定义条码打印"));
    resize(760, 520);

    // Makes a line edit owned by the dialog and gives it an object name.
    const auto edit = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    m_width = edit(QStringLiteral("width"));
    m_start = edit(QStringLiteral("start"));
    m_prefix = edit(QStringLiteral("prefix"));
    m_suffix = edit(QStringLiteral("suffix"));
    m_top = edit(QStringLiteral("top"));
    m_bottom = edit(QStringLiteral("bottom"));
    m_count = edit(QStringLiteral("count"));

    auto *step1 = new QGroupBox(QStringLiteral("第一步：设计条码"), this);
    auto *form = new QFormLayout(step1);
    form->addRow(QStringLiteral("条码宽度:"), m_width);
    form->addRow(QStringLiteral("起始数值："), m_start);
    form->addRow(QStringLiteral("前置字符："), m_prefix);
    form->addRow(QStringLiteral("后置字符："), m_suffix);
    form->addRow(QStringLiteral("上方标题："), m_top);
    form->addRow(QStringLiteral("下方描述："), m_bottom);
    form->addRow(QStringLiteral("产生数量："), m_count);

    // Each button's slot is connected with the dialog as context, so the lambda stops being called
    // once the dialog is destroyed.
    const auto button = [this](const QString &text, const QString &name, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto *step2 = new QGroupBox(QStringLiteral("第二步：产生条码"), this);
    auto *step2Layout = new QVBoxLayout(step2);
    step2Layout->addWidget(button(QStringLiteral("立即产生"), QStringLiteral("generate"), [this] { generate(); }));
    step2Layout->addWidget(button(QStringLiteral("清空数据"), QStringLiteral("clear"), [this] { clear(); }));
    auto *step3 = new QGroupBox(QStringLiteral("第三步：打印条码"), this);
    auto *step3Layout = new QVBoxLayout(step3);
    step3Layout->addWidget(button(QStringLiteral("打印设计"), QStringLiteral("design"), [this] { design(); }));
    step3Layout->addWidget(button(QStringLiteral("打印条码"), QStringLiteral("printCodes"), [this] { printCodes(); }));

    m_grid = new ListGrid(ctx.db(), this);
    m_grid->setObjectName(QStringLiteral("grid"));
    // Each grid column is built from a title and a field, both given the same column name here.
    m_grid->setColumns({GridColumn(QStringLiteral("条形码"), QStringLiteral("条形码"), 100),
        GridColumn(QStringLiteral("上方标题"), QStringLiteral("上方标题"), 100),
        GridColumn(QStringLiteral("下方描述"), QStringLiteral("下方描述"), 100)});
    m_grid->setReportTitle(QStringLiteral("自定义条码"));
    auto *exportButton = button(QStringLiteral("导出数据"), QStringLiteral("export"), [this] { m_grid->exportData(); });
    auto *closeButton = button(QStringLiteral("关闭"), QStringLiteral("close"), [this] { reject(); });

    auto *left = new QVBoxLayout;
    left->addWidget(step1);
    left->addWidget(step2);
    left->addWidget(step3);
    left->addWidget(exportButton);
    left->addWidget(closeButton);
    left->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(m_grid, 1);
}

void TfrmpSelf::showEvent(QShowEvent *event)
{
    // The grid is loaded again on every show, so it matches the table each time the screen opens.
    // Focus then goes to the width box, the first box of step one.
    ScreenDialog::showEvent(event);
    reload();
    m_width->setFocus();
}

void TfrmpSelf::reload()
{
    try {
        // customCodeQuery fixes the columns, the order by code and the ID key; a failure only
        // warns.
        m_grid->setQuery(customCodeQuery());
    } catch (const Error &e) {
        warn(e.message(), this);
    }
}

QLineEdit *TfrmpSelf::box(const QString &name) const
{
    // Maps the field a FieldError names to its box. The width box is also the fallback for any
    // other name, and kWidth is the third name checkCustomCodes uses.
    if (name == custom_field::kStart)
        return m_start;
    if (name == custom_field::kCount)
        return m_count;
    return m_width;
}

void TfrmpSelf::generate()
{
    CustomCodeRun run;
    try {
        // The boxes are passed in CustomCodeInput's member order (width, start, prefix, suffix,
        // top, bottom, count), so this order must follow the struct.
        run = checkCustomCodes({m_width->text(), m_start->text(), m_prefix->text(), m_suffix->text(), m_top->text(),
            m_bottom->text(), m_count->text()});
    } catch (const FieldError &e) {
        warn(e.message(), this);
        box(e.field())->setFocus();
        return;
    }
    try {
        // Asks only when the table already holds rows; the new codes are appended after them, not
        // put in their place. Declining returns at once.
        if (customCodeCount(m_ctx.db()) > 0
            && !ask(QStringLiteral("提示"), QStringLiteral("数据库中有数据，是否继续产生条形码？"), this))
            return;
        generateCustomCodes(m_ctx.db(), m_ctx.op(), run);
    } catch (const Error &e) {
        warn(e.message(), this);
    }
    // Reached after a success and after a database Error, so the grid shows what the table holds
    // either way.
    reload();
}

void TfrmpSelf::clear()
{
    try {
        if (!ask(QStringLiteral("警告"), QStringLiteral("是否确定清空全部自定义条码？"), this, false))
            return;
        clearCustomCodes(m_ctx.db(), m_ctx.op());
    } catch (const Error &e) {
        warn(e.message(), this);
        // A refusal or failure returns here, skipping the reload and the 数据清空完毕！ message.
        return;
    }
    reload();
    info(QStringLiteral("数据清空完毕！"), this);
}

void TfrmpSelf::printCodes()
{
    try {
        // The label records are handed over as a shared_ptr over the database with
        // LabelSource::Custom, so the preview can keep them beyond this call.
        previewLabels(
            m_ctx, QStringLiteral("zdy"), std::make_shared<TableLabelRecords>(m_ctx.db(), LabelSource::Custom), this);
    } catch (const Error &e) {
        warn(e.message(), this);
    }
}

void TfrmpSelf::design()
{
    try {
        // Opens the designer on zdy with the same kind of records as printing, so its preview
        // shows codes from the table.
        designLabels(
            m_ctx, QStringLiteral("zdy"), std::make_shared<TableLabelRecords>(m_ctx.db(), LabelSource::Custom), this);
    } catch (const Error &e) {
        warn(e.message(), this);
    }
}

} // namespace tushu::ui
