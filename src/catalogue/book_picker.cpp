/*
 * A modal dialog that lists catalogue rows supplied by the caller, in a fixed column set, and
 * returns the one the operator picks. setBooks, setFilter and setBookIds all load the grid through
 * setBooks. choose() records the current row and accepts, and closePicker clears the choice and
 * rejects. m_selected and m_choice are reset on every load, show and close, so a choice from an
 * earlier exec does not carry over. The static choose does the whole sequence: build, filter,
 * place and run.
 */
#include "book_picker.h"

#include "app_context.h"
#include "book_records.h"
#include "list_grid.h"
#include "messages.h"
#include "screen_style.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::query;

namespace {

// The header of 当前本数 is 卷册号. Price, copies and remaining are summed and emphasised in red, red and
// blue.
GridColumns pickerColumns()
{
    using F = ColumnFormat;
    GridColumns c;
    c << GridColumn(QStringLiteral("书籍编号"), QStringLiteral("书籍编号"), 100).withFooter(FooterKind::Count)
      << GridColumn(QStringLiteral("书籍名称"), QStringLiteral("书籍名称"), 200)
      << GridColumn(QStringLiteral("当前本数"), QStringLiteral("卷册号"), 60)
      << GridColumn(QStringLiteral("标准ISBN"), QStringLiteral("标准ISBN"), 120)
      << GridColumn(QStringLiteral("中图分类"), QStringLiteral("中图分类"), 70)
      << GridColumn(QStringLiteral("分类名称"), QStringLiteral("分类名称"), 100)
      << GridColumn(QStringLiteral("种次号"), QStringLiteral("种次号"), 50)
      << GridColumn(QStringLiteral("索书号"), QStringLiteral("索书号"), 80)
      << GridColumn(QStringLiteral("书籍价格"), QStringLiteral("书籍价格"), 80, F::Money)
             .withFooter(FooterKind::Sum)
             .withEmphasis(emphasisRed(), true)
      << GridColumn(QStringLiteral("作者信息"), QStringLiteral("作者信息"), 100)
      << GridColumn(QStringLiteral("密级"), QStringLiteral("密级"), 50)
      << GridColumn(QStringLiteral("藏书总量"), QStringLiteral("藏书总量"), 60, F::Integer)
             .withFooter(FooterKind::Sum)
             .withEmphasis(emphasisRed(), true)
      << GridColumn(QStringLiteral("馆内剩余"), QStringLiteral("馆内剩余"), 60, F::Integer)
             .withFooter(FooterKind::Sum)
             .withEmphasis(emphasisBlue(), true);
    // Eleven more publishing and shelving columns, each 90 wide and headed by its field name.
    for (const char *name : {"出版社名", "出版地点", "出版日期", "书籍页码", "存放位置", "书籍开本", "所属语种",
             "配送物品", "书籍版次", "所属丛书", "印刷版面"})
        c << GridColumn(QString::fromUtf8(name), QString::fromUtf8(name), 90);
    c << GridColumn(QStringLiteral("入库时间"), QStringLiteral("入库时间"), 90, F::Date);
    return c;
}

} // namespace

TfrmSelBook::TfrmSelBook(AppContext &ctx, QWidget *parent) : ScreenDialog(ctx, {}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("选择书籍"));
    m_grid = new ListGrid(ctx.db(), this);
    m_grid->setRowNumbers(false);
    m_grid->setColumns(pickerColumns());
    m_grid->setSelection(ListGrid::Selection::Rows);
    // Activating a row does the same as the Select button.
    connect(m_grid, &ListGrid::rowActivated, this, [this] { choose(); });

    auto *select = ui::makeButton(QStringLiteral("选中书籍(&S)"), this);
    select->setObjectName(QStringLiteral("select"));
    // Select is the default button, so Enter takes the current row.
    select->setDefault(true);
    auto *close = ui::makeButton(QStringLiteral("关闭退出(&C)"), this);
    close->setObjectName(QStringLiteral("close"));
    connect(select, &QPushButton::clicked, this, [this] { choose(); });
    connect(close, &QPushButton::clicked, this, &TfrmSelBook::closePicker);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(select);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(860, 320);
}

void TfrmSelBook::setBooks(const RecordQuery &books)
{
    // The old choice is cleared before the new rows load, so selectedId reads 0 until a row is
    // chosen.
    m_selected = false;
    m_choice = GridRow();
    ui::attempt(this, [&] { m_grid->setQuery(books); });
}

void TfrmSelBook::setFilter(const SqlFragment &filter)
{
    setBooks(catalogue::pickerBooks(filter));
}

void TfrmSelBook::setBookIds(const QList<qint64> &ids)
{
    setBooks(catalogue::pickerBooksByIds(ids));
}

void TfrmSelBook::placeBelow(QWidget *input)
{
    // A null input leaves the picker where it is.
    if (input)
        move(input->mapToGlobal(QPoint(0, input->height())));
}

qint64 TfrmSelBook::selectedId() const
{
    // Reads the ID of the chosen row; 0 when nothing was chosen.
    return m_selected ? m_choice.value(QStringLiteral("ID")).toLongLong() : 0;
}

qint64 TfrmSelBook::rowCount() const
{
    return m_grid->rowCount();
}

bool TfrmSelBook::choose()
{
    const GridRow row = m_grid->currentRecord();
    // Without a valid current row the dialog stays open and reports false.
    if (!row.isValid())
        return false;
    m_choice = row;
    m_selected = true;
    accept();
    return true;
}

void TfrmSelBook::closePicker()
{
    m_selected = false;
    m_choice = GridRow();
    reject();
}

void TfrmSelBook::showEvent(QShowEvent *event)
{
    // Each show starts with no choice, and the focus goes to the table so the keys move through
    // the rows at once.
    m_selected = false;
    m_choice = GridRow();
    QDialog::showEvent(event);
    m_grid->view()->setFocus();
}

std::optional<GridRow> TfrmSelBook::choose(AppContext &ctx, const SqlFragment &filter, QWidget *anchor)
{
    // The picker's parent is the anchor's window, or none without an anchor, in which case
    // placeBelow does nothing.
    TfrmSelBook picker(ctx, anchor ? anchor->window() : nullptr);
    picker.setFilter(filter);
    picker.placeBelow(anchor);
    picker.exec();
    if (!picker.selected())
        return std::nullopt;
    return picker.selectedRecord();
}

} // namespace tushu::ui
