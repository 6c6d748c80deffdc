/*
 * A dialog that searches the books of the extended catalogue through searchExtendedBooks and lets
 * the user pick one row. Four radio buttons, each paired with a line edit, choose the key. The
 * index of the ticked radio is cast straight to ExtendedBookKey, so the label order must stay
 * BarCode, Pinyin, Title, Isbn. search fills m_rows and the table from the same list, so a table
 * row's index is the index into m_rows that choose reads back into m_chosen before accepting.
 */
#include "extended_book_search.h"

#include "app_context.h"
#include "messages.h"
#include "screen_style.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::lookup;

namespace {

// Grid caption and the record's value.
const QList<QPair<QString, QString>> kGrid = {{QStringLiteral("条形码"), QStringLiteral("条形码")},
    {QStringLiteral("书名"), QStringLiteral("书籍名称")}, {QStringLiteral("ISBN"), QStringLiteral("标准ISBN")},
    {QStringLiteral("作者"), QStringLiteral("作者信息")}, {QStringLiteral("价格"), QStringLiteral("书籍价格")},
    {QStringLiteral("中图分类"), QStringLiteral("中图分类")}, {QStringLiteral("分类名称"), QStringLiteral("分类名称")},
    {QStringLiteral("出版社名"), QStringLiteral("出版社名")}, {QStringLiteral("出版地点"), QStringLiteral("出版地点")},
    {QStringLiteral("出版日期"), QStringLiteral("出版日期")}, {QStringLiteral("页码"), QStringLiteral("书籍页码")},
    {QStringLiteral("摘要"), QStringLiteral("内容简介")}};

} // namespace

TfrmFindCqbBook::TfrmFindCqbBook(AppContext &ctx, Database &catalogue, QWidget *parent)
    : ScreenDialog(ctx, {}, parent), m_catalogue(catalogue)
{
    setWindowTitle(QStringLiteral("超强版查询图书数据库"));
    auto *criteria = new QGridLayout;
    const QStringList labels = {QStringLiteral("条 形 码："), QStringLiteral("书名拼音："),
        QStringLiteral("书籍名称："), QStringLiteral("ISBN：")};
    // Pairs are laid out two per grid row: i/2 is the row and (i%2)*2 the column. So i=3 puts its
    // radio at (1,2) and its edit at (1,3), leaving row 2 for the fuzzy box and the button.
    for (int i = 0; i < labels.size(); ++i) {
        auto *radio = new QRadioButton(labels.at(i), this);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("criterion%1").arg(i));
        m_criteria << radio;
        m_inputs << edit;
        criteria->addWidget(radio, i / 2, (i % 2) * 2);
        criteria->addWidget(edit, i / 2, (i % 2) * 2 + 1);
        connect(radio, &QRadioButton::clicked, edit, [edit] {
            edit->selectAll();
            edit->setFocus();
        });
        connect(edit, &QLineEdit::returnPressed, this, &TfrmFindCqbBook::search);
    }
    // The radios share this dialog as parent, so Qt keeps them exclusive. Ticking the first one
    // means key() finds a checked button from the start.
    m_criteria.first()->setChecked(true);
    m_fuzzy = new QCheckBox(QStringLiteral("模糊查询"), this);
    QPushButton *find = ui::makeButton(QStringLiteral("查询"), this);
    find->setObjectName(QStringLiteral("search"));
    connect(find, &QPushButton::clicked, this, &TfrmFindCqbBook::search);
    criteria->addWidget(m_fuzzy, 2, 1);
    criteria->addWidget(find, 2, 3);

    // There is one table column per kGrid entry, in kGrid's order; search fills cells by the same
    // index.
    m_table = new QTableWidget(0, int(kGrid.size()), this);
    QStringList captions;
    for (const auto &[caption, column] : kGrid)
        captions << caption;
    m_table->setHorizontalHeaderLabels(captions);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    // A double click goes through choose just like the select button, so both apply the same row
    // checks.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { choose(); });

    QPushButton *select = ui::makeButton(QStringLiteral("选中当前图书"), this);
    select->setObjectName(QStringLiteral("select"));
    QPushButton *cancel = ui::makeButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(select, &QPushButton::clicked, this, [this] { choose(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(select);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(criteria);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    resize(900, 480);
}

ExtendedBookKey TfrmFindCqbBook::key() const
{
    for (int i = 0; i < m_criteria.size(); ++i) {
        if (m_criteria.at(i)->isChecked())
            return ExtendedBookKey(i);
    }
    // Falls back to BarCode when no radio is checked.
    return ExtendedBookKey::BarCode;
}

QLineEdit *TfrmFindCqbBook::input(ExtendedBookKey k) const
{
    return m_inputs.at(int(k));
}

// Only sets the criterion; the caller must call search to run it.
void TfrmFindCqbBook::setCriterion(ExtendedBookKey k, const QString &text, bool fuzzy)
{
    m_criteria.at(int(k))->setChecked(true);
    input(k)->setText(text);
    m_fuzzy->setChecked(fuzzy);
}

void TfrmFindCqbBook::search()
{
    const ExtendedBookKey k = key();
    ui::attempt(this, [&] { m_rows = searchExtendedBooks(m_catalogue, k, input(k)->text(), m_fuzzy->isChecked()); });
    // The table is resized to m_rows and every cell is rebuilt, so no row from an earlier, longer
    // result remains.
    m_table->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        for (int c = 0; c < kGrid.size(); ++c)
            m_table->setItem(r, c, new QTableWidgetItem(m_rows.at(r).value(kGrid.at(c).second)));
    }
    // Selecting row 0 lets 选中当前图书 work at once, without a click.
    if (!m_rows.isEmpty())
        m_table->selectRow(0);
    // The count message is shown on every search, including when nothing is found.
    ui::info(QStringLiteral("共找到 %1 条图书！").arg(m_rows.size()), this);
}

bool TfrmFindCqbBook::choose()
{
    const int row = m_table->currentRow();
    // No rows, or no current row, returns false and keeps the dialog open with m_chosen unchanged.
    if (m_rows.isEmpty() || row < 0 || row >= m_rows.size())
        return false;
    m_chosen = m_rows.at(row);
    accept();
    return true;
}

} // namespace tushu::ui
