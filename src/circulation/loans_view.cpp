/*
 * Shows a read-only grid of one reader's open loans for a holding kind. The constructor lays out
 * the grid's columns and records, for each one, the table it is read from. showReader turns those
 * table and field pairs into a loan-list query and narrows it to one reader number. The footer
 * shows "合计", a count under the reader's name and the sum of the prices.
 */
#include "loans_view.h"

#include "app_context.h"
#include "list_grid.h"
#include "messages.h"
#include "screen_style.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::query;

namespace {

// Table name for the three reader columns; the other columns name the kind's catalogue or loans
// table.
const QString kReaders = QStringLiteral("读者资料");

} // namespace

TfrmbookLendOk::TfrmbookLendOk(AppContext &ctx, QWidget *parent, const circulation::HoldingKind &kind)
    : ScreenDialog(ctx, {Right::BasicOperations}, parent), m_kind(kind), m_grid(new ListGrid(ctx.db(), this))
{
    const QString catalogue = kind.catalogue;
    const QString loans = kind.loans;
    setWindowTitle(QStringLiteral("已借信息"));
    resize(980, 420);
    m_grid->setObjectName(QStringLiteral("loans"));
    m_grid->setSelection(ListGrid::Selection::Rows);
    m_grid->setReportTitle(QStringLiteral("已借信息"));

    // The columns come from three tables, each named with its table.
    using F = ColumnFormat;
    // Each entry pairs a column with the table it is read from; a book kind gets these 11 columns.
    QList<std::pair<QString, GridColumn>> design = {
        {catalogue, GridColumn(kind.number, kind.number, 100)},
        {catalogue, GridColumn(kind.title, kind.title, 200)},
        {kReaders,
            GridColumn(QStringLiteral("读者编号"), QStringLiteral("读者编号"), 90)
                .withFooter(FooterKind::Text, QStringLiteral("合计"))},
        {kReaders,
            GridColumn(QStringLiteral("读者姓名"), QStringLiteral("读者姓名"), 80).withFooter(FooterKind::Count)},
        {kReaders, GridColumn(QStringLiteral("读者类型"), QStringLiteral("读者类型"), 80)},
        {catalogue, GridColumn(kind.price, kind.price, 80, F::Money).withFooter(FooterKind::Sum)},
        {catalogue, GridColumn(QStringLiteral("中图分类"), QStringLiteral("中图分类"), 70)},
        {catalogue, GridColumn(QStringLiteral("分类名称"), QStringLiteral("分类名称"), 100)},
        {catalogue, GridColumn(QStringLiteral("出版社名"), QStringLiteral("出版社名"), 120)},
        {loans, GridColumn(QStringLiteral("借阅日期"), QStringLiteral("借阅日期"), 90, F::Date)},
        {loans, GridColumn(QStringLiteral("应还日期"), QStringLiteral("应还日期"), 90, F::Date)},
    };
    // A non-book kind adds three catalogue columns and the loan's 操作员, giving 15 columns.
    if (!kind.isBook()) {
        for (const char *column : {"主编信息", "期刊刊次", "期刊页数"})
            design.append({catalogue, GridColumn(QString::fromUtf8(column), QString::fromUtf8(column), 90)});
        design.append({loans, GridColumn(QStringLiteral("操作员"), QStringLiteral("操作员"), 80)});
    }
    GridColumns columns;
    // m_fields and the grid's columns are filled in the same loop, so the two keep one order.
    for (const auto &[table, column] : design) {
        m_fields.append({table, column.field});
        columns << column;
    }
    m_grid->setColumns(columns);

    auto *close = ui::makeButton(QStringLiteral("关闭"), this);
    // Closing rejects the dialog, since nothing here is ever accepted or saved.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

void TfrmbookLendOk::showReader(const QString &readerNumber)
{
    // The source is built from the kind's table names and the fields gathered in the constructor,
    // so showReader must run after construction has filled m_fields.
    const QueryScreenSource source
        = loanListSource({m_kind.loans, m_kind.catalogue, m_kind.link, m_kind.number, false}, m_fields);
    RecordQuery query = source.base;
    // The number is trimmed, so " R001 " and "R001" list the same loans.
    query.where(equalsFragment(source.readerColumn, readerNumber.trimmed()));
    // A failing query leaves the grid as it was and reports the error's message in a critical box.
    try {
        m_grid->setQuery(query);
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
    }
}

} // namespace tushu::ui
