/*
 * Builds the 选择书籍 picker: a field box, an operator box and a value box above a ListGrid over 书籍资料.
 * Each show by the program clears the previous choice, selects the first field and 模糊匹配, and loads
 * every book ordered by number. search() replaces the grid's query with the base query narrowed by
 * one condition. choose() records the 书籍编号 of the current row and accepts. The static pick() runs
 * the dialog modally under an anchor and returns the number only when a row was chosen.
 */
#include "desk_book_picker.h"

#include "app_context.h"
#include "list_grid.h"
#include "messages.h"
#include "record_query.h"
#include "screen_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::query;

namespace {

// search() compares the operator box's text with these three constants, so the box must be filled
// from them.
const QString kEquals = QStringLiteral("=");
const QString kNotEquals = QStringLiteral("<>");
const QString kLike = QStringLiteral("模糊匹配");

// The grid's base query. Each search starts again from a fresh copy, so conditions from earlier
// searches never pile up.
RecordQuery booksQuery()
{
    RecordQuery query;
    // The selected columns must include every field the grid shows, 书籍编号 and ID among them, since
    // choose() and the key column read those.
    query.columns
        = QStringLiteral(R"("ID","书籍编号","书籍名称","当前本数","标准ISBN","中图分类","分类名称","种次号","索书号",
        "作者信息","密级","出版社名","出版地点","出版日期","书籍页码","存放位置","书籍开本","所属语种","配送物品","书籍版次",
        "所属丛书","印刷版面","入库时间")");
    query.from = quoteIdentifier(QStringLiteral("书籍资料"));
    query.orderBy = quoteIdentifier(QStringLiteral("书籍编号"));
    query.keyColumn = quoteIdentifier(QStringLiteral("ID"));
    return query;
}

} // namespace

// Built once. Besides filling the field box, this list guards search(), because the chosen field
// is put into the SQL as an identifier. 拼音, 内容简介 and 备注信息 can be searched although the grid does
// not show them.
const QStringList &TfrmSelBookLd::searchFields()
{
    static const QStringList fields = {
        QStringLiteral("书籍编号"),
        QStringLiteral("书籍名称"),
        QStringLiteral("拼音"),
        QStringLiteral("标准ISBN"),
        QStringLiteral("作者信息"),
        QStringLiteral("中图分类"),
        QStringLiteral("分类名称"),
        QStringLiteral("出版社名"),
        QStringLiteral("出版地点"),
        QStringLiteral("出版日期"),
        QStringLiteral("存放位置"),
        QStringLiteral("书籍开本"),
        QStringLiteral("所属语种"),
        QStringLiteral("配送物品"),
        QStringLiteral("书籍版次"),
        QStringLiteral("所属丛书"),
        QStringLiteral("印刷版面"),
        QStringLiteral("内容简介"),
        QStringLiteral("备注信息"),
    };
    return fields;
}

TfrmSelBookLd::TfrmSelBookLd(AppContext &ctx, QWidget *parent)
    : QDialog(parent),
      m_ctx(ctx),
      m_field(new QComboBox(this)),
      m_operator(new QComboBox(this)),
      m_value(new QLineEdit(this)),
      m_grid(new ListGrid(ctx.db(), this))
{
    setWindowTitle(QStringLiteral("选择书籍"));
    resize(900, 480);
    m_field->setObjectName(QStringLiteral("field"));
    m_field->addItems(searchFields());
    m_operator->setObjectName(QStringLiteral("operator"));
    m_operator->addItems({kEquals, kNotEquals, kLike});
    m_value->setObjectName(QStringLiteral("value"));
    // Enter in the value box searches just as the 查询 button does.
    connect(m_value, &QLineEdit::returnPressed, this, &TfrmSelBookLd::search);
    auto *go = ui::makeButton(QStringLiteral("查询"), this);
    connect(go, &QPushButton::clicked, this, &TfrmSelBookLd::search);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("查询字段"), this));
    bar->addWidget(m_field);
    bar->addWidget(m_operator);
    bar->addWidget(m_value, 1);
    bar->addWidget(go);

    using F = ColumnFormat;
    // A column's title defaults to its field name; only a title given explicitly differs, such as
    // 卷册号 for 当前本数.
    auto col = [](const char *field, int width, const QString &title = QString()) {
        const QString f = QString::fromUtf8(field);
        return GridColumn(f, title.isEmpty() ? f : title, width);
    };
    m_grid->setObjectName(QStringLiteral("books"));
    m_grid->setSelection(ListGrid::Selection::Rows);
    m_grid->setColumns({
        col("书籍编号", 100).withFooter(FooterKind::Count),
        col("书籍名称", 200),
        col("当前本数", 60, QStringLiteral("卷册号")),
        col("标准ISBN", 120),
        col("中图分类", 70),
        col("分类名称", 100),
        col("种次号", 50),
        col("索书号", 80),
        col("作者信息", 100),
        col("密级", 50),
        col("出版社名", 120),
        col("出版地点", 80),
        col("出版日期", 80),
        col("书籍页码", 60),
        col("存放位置", 70),
        col("书籍开本", 60),
        col("所属语种", 60),
        col("配送物品", 80),
        col("书籍版次", 80),
        col("所属丛书", 80),
        col("印刷版面", 80),
        GridColumn(QStringLiteral("入库时间"), QStringLiteral("入库时间"), 90, F::Date),
    });
    // Activating a row (double click or Enter) chooses it, as the 选择 button does.
    connect(m_grid, &ListGrid::rowActivated, this, [this] { choose(); });

    auto *take = ui::makeButton(QStringLiteral("选择"), this);
    take->setObjectName(QStringLiteral("choose"));
    auto *cancel = ui::makeButton(QStringLiteral("关闭"), this);
    connect(take, &QPushButton::clicked, this, &TfrmSelBookLd::choose);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Cleared explicitly, so a cancelled picker never reports an earlier choice.
        m_chosen = false;
        reject();
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(take);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

void TfrmSelBookLd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show coming from the window system keeps the search and grid as the operator left them.
    if (event->spontaneous())
        return;
    m_chosen = false;
    m_number.clear();
    m_field->setCurrentIndex(0);
    // Looked up by text, so the default stays 模糊匹配 even if the operator list is reordered.
    m_operator->setCurrentIndex(m_operator->findText(kLike));
    showFirstBooks();
    m_value->setFocus();
}

void TfrmSelBookLd::showFirstBooks()
{
    try {
        m_grid->setQuery(booksQuery());
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
    }
}

void TfrmSelBookLd::search()
{
    const QString field = m_field->currentText();
    const QString op = m_operator->currentText();
    const QString value = m_value->text().trimmed();
    // The field comes from the window's own list, never from what was typed.
    if (!searchFields().contains(field) || op.isEmpty() || value.isEmpty())
        return;
    RecordQuery query = booksQuery();
    // 模糊匹配 builds a contains match suited to the database kind. = and <> bind the typed value as a
    // parameter next to the quoted field.
    if (op == kLike)
        query.where(matchFragment(m_ctx.db().kind(), quoteIdentifier(field), value, Match::Contains, false));
    else if (op == kEquals)
        query.where({quoteIdentifier(field) + QStringLiteral("=?"), {value}});
    else
        query.where({quoteIdentifier(field) + QStringLiteral("<>?"), {value}});
    try {
        // A query the database refuses is shown as a critical message; the dialog stays open.
        m_grid->setQuery(query);
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
    }
}

void TfrmSelBookLd::choose()
{
    // With an empty grid nothing happens and the dialog stays open.
    if (m_grid->rowCount() == 0)
        return;
    const QVariant number = m_grid->currentValue(QStringLiteral("书籍编号"));
    // No current row yields an invalid value, and then nothing is chosen.
    if (!number.isValid())
        return;
    m_number = number.toString().trimmed();
    m_chosen = true;
    accept();
}

std::optional<QString> TfrmSelBookLd::pick(AppContext &ctx, QWidget *anchor)
{
    // The picker belongs to the anchor's window; without an anchor it has no parent and stays
    // where the window system puts it.
    TfrmSelBookLd picker(ctx, anchor ? anchor->window() : nullptr);
    // Its top-left corner goes to the anchor's bottom-left corner in screen coordinates.
    if (anchor)
        picker.move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    picker.exec();
    // Closing by 关闭 or by the window frame leaves m_chosen false, since each show by the program
    // reset it.
    if (!picker.chosen())
        return std::nullopt;
    return picker.chosenNumber();
}

} // namespace tushu::ui
