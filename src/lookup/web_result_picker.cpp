/*
 * Shows look-up results in a read-only table inside a modal dialog and returns the index of the
 * row the operator chose. LookupResultPicker builds the table and buttons from a header list, and
 * fill() lays each record out along a parallel list of value names. pickRow() runs the dialog and
 * reads m_selected, which showEvent() resets, choose() sets and the close button clears. Each
 * static pick() builds a picker on the stack, fills it first and then returns pickRow()'s answer.
 */
#include "web_result_picker.h"

#include "app_context.h"
#include "messages.h"
#include "screen_style.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::lookup;

namespace {

// Column captions of the online-services picker; position i here names the column filled from
// position i of kBookColumns or kPeriodicalColumns, so all three lists keep 14 entries in the same
// order.
const QStringList kWebCaptions = {QStringLiteral("名称"), QStringLiteral("出版社"), QStringLiteral("作者"),
    QStringLiteral("出版地"), QStringLiteral("出版年"), QStringLiteral("价格"), QStringLiteral("页码"),
    QStringLiteral("开本"), QStringLiteral("语种"), QStringLiteral("版次"), QStringLiteral("分类号"),
    QStringLiteral("分类名"), QStringLiteral("简介"), QStringLiteral("卷册号")};

// The value behind each caption, for a book and for a periodical.
const QStringList kBookColumns = {QStringLiteral("书籍名称"), QStringLiteral("出版社名"), QStringLiteral("作者信息"),
    QStringLiteral("出版地点"), QStringLiteral("出版日期"), QStringLiteral("书籍价格"), QStringLiteral("书籍页码"),
    QStringLiteral("书籍开本"), QStringLiteral("所属语种"), QStringLiteral("书籍版次"), QStringLiteral("中图分类"),
    QStringLiteral("分类名称"), QStringLiteral("内容简介"), QStringLiteral("当前本数")};
// Differs from kBookColumns only in the title, editor, price, page-count and format names; the
// rest are shared, including 当前本数 under the 卷册号 caption.
const QStringList kPeriodicalColumns = {QStringLiteral("期刊名称"), QStringLiteral("出版社名"),
    QStringLiteral("主编信息"), QStringLiteral("出版地点"), QStringLiteral("出版日期"), QStringLiteral("期刊价格"),
    QStringLiteral("期刊页数"), QStringLiteral("期刊开本"), QStringLiteral("所属语种"), QStringLiteral("书籍版次"),
    QStringLiteral("中图分类"), QStringLiteral("分类名称"), QStringLiteral("内容简介"), QStringLiteral("当前本数")};

// The remote catalogue's columns (IsbnNo, Title, Fctitle, ClassCode, Keywords, Price, Author,
// Publisher, PubPlace, Pubdate, Page, Size, Language, SeriesName, BindingMode) and the book
// values they were read into.
const QStringList kRemoteCaptions = {QStringLiteral("ISBN"), QStringLiteral("书籍名称"), QStringLiteral("卷册号"),
    QStringLiteral("分类号"), QStringLiteral("分类名称"), QStringLiteral("价格"), QStringLiteral("作者"),
    QStringLiteral("出版社名"), QStringLiteral("出版地点"), QStringLiteral("出版日期"), QStringLiteral("页码"),
    QStringLiteral("开本"), QStringLiteral("语种"), QStringLiteral("所属丛书"), QStringLiteral("印刷版面")};
// Matched by position with kRemoteCaptions, 15 names each, so the 卷册号 column shows the record's
// 当前本数 value.
const QStringList kRemoteColumns = {QStringLiteral("标准ISBN"), QStringLiteral("书籍名称"), QStringLiteral("当前本数"),
    QStringLiteral("中图分类"), QStringLiteral("分类名称"), QStringLiteral("书籍价格"), QStringLiteral("作者信息"),
    QStringLiteral("出版社名"), QStringLiteral("出版地点"), QStringLiteral("出版日期"), QStringLiteral("书籍页码"),
    QStringLiteral("书籍开本"), QStringLiteral("所属语种"), QStringLiteral("所属丛书"), QStringLiteral("印刷版面")};

} // namespace

LookupResultPicker::LookupResultPicker(
    AppContext &ctx, const QString &caption, const QStringList &headers, QWidget *parent)
    : ScreenDialog(ctx, {}, parent)
{
    setWindowTitle(caption);
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("results"));
    // The header list fixes the column count; fill() writes only as many columns as its own list
    // names, so a shorter list leaves the rest empty.
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    // Whole rows, one at a time, never edited: choose() can then take the row of any selected
    // item.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->setAlternatingRowColors(true);
    // A double click goes through the same empty-selection check as the select button.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { choose(); });
    QPushButton *select = ui::makeButton(QStringLiteral("选择"), this);
    select->setObjectName(QStringLiteral("select"));
    QPushButton *close = ui::makeButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("close"));
    connect(select, &QPushButton::clicked, this, &LookupResultPicker::choose);
    connect(close, &QPushButton::clicked, this, [this] {
        m_selected = -1;
        reject();
    });
    // Kept so subclasses can add widgets through buttonRow(); the leading stretch pushes the two
    // buttons to the right.
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch();
    m_buttons->addWidget(select);
    m_buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(m_buttons);
    resize(900, 360);
}

void LookupResultPicker::fill(const QList<LookupRecord> &records, const QStringList &columns)
{
    m_table->setRowCount(int(records.size()));
    for (int r = 0; r < records.size(); ++r) {
        for (int c = 0; c < columns.size(); ++c)
            m_table->setItem(r, c, new QTableWidgetItem(records.at(r).value(columns.at(c))));
    }
    // Columns first fit their content, then any wider than 220 pixels is cut back, so one long
    // value cannot push the others out of view.
    m_table->resizeColumnsToContents();
    for (int c = 0; c < m_table->columnCount(); ++c)
        m_table->setColumnWidth(c, qMin(m_table->columnWidth(c), 220));
}

void LookupResultPicker::showEvent(QShowEvent *event)
{
    // Reset on every showing, so selected() speaks only of this showing; a dialog dismissed with
    // Esc or by the window manager also ends with no choice.
    m_selected = -1;
    ScreenDialog::showEvent(event);
}

void LookupResultPicker::choose()
{
    // With single row selection every selected item shares one row, so the first item's row is the
    // chosen record's index in the list given to fill().
    const QList<QTableWidgetItem *> chosen = m_table->selectedItems();
    if (chosen.isEmpty()) {
        ui::warn(QStringLiteral("请选中一条记录！"), this);
        return;
    }
    m_selected = chosen.first()->row();
    accept();
}

std::optional<int> LookupResultPicker::pickRow()
{
    // Placed at the top left of the primary screen's available area when a screen exists; exec()
    // then blocks until choose() accepts or the dialog is rejected.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().topLeft());
    exec();
    if (!selected())
        return std::nullopt;
    return selectedRow();
}

TfrmSelWebBook::TfrmSelWebBook(AppContext &ctx, QWidget *parent)
    : LookupResultPicker(ctx, QStringLiteral("选择搜索到的信息"), kWebCaptions, parent)
{
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("count"));
    // Index 0 puts the count ahead of the stretch, at the left end of the button row.
    buttonRow()->insertWidget(0, m_count);
}

void TfrmSelWebBook::setRecords(const QList<LookupRecord> &records, LookupKey key)
{
    // An ISSN look-up reads periodical value names; every other key reads the book names.
    fill(records, key == LookupKey::Issn ? kPeriodicalColumns : kBookColumns);
    m_count->setText(QStringLiteral("共搜索到本数：%1").arg(records.size()));
}

void TfrmSelWebBook::showEvent(QShowEvent *event)
{
    // Recounted from the table at show time, so the label matches the rows whatever filled them.
    m_count->setText(QStringLiteral("共搜索到本数：%1").arg(table()->rowCount()));
    LookupResultPicker::showEvent(event);
}

std::optional<int> TfrmSelWebBook::pick(
    AppContext &ctx, const QList<LookupRecord> &records, LookupKey key, QWidget *parent)
{
    // The picker lives only for this call; the returned index refers to the records list.
    TfrmSelWebBook picker(ctx, parent);
    picker.setRecords(records, key);
    return picker.pickRow();
}

TfrmSelBookYc::TfrmSelBookYc(AppContext &ctx, QWidget *parent)
    : LookupResultPicker(ctx, QStringLiteral("选择查询到的书籍"), kRemoteCaptions, parent)
{
}

void TfrmSelBookYc::setRecords(const QList<LookupRecord> &records)
{
    fill(records, kRemoteColumns);
}

std::optional<int> TfrmSelBookYc::pick(AppContext &ctx, const QList<LookupRecord> &records, QWidget *parent)
{
    TfrmSelBookYc picker(ctx, parent);
    picker.setRecords(records);
    return picker.pickRow();
}

} // namespace tushu::ui
