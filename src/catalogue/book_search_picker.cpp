/*
 * Defines the 选择书籍 picker on top of the generic RecordPicker. bookDesign fills in the caption,
 * table, search fields, grid columns and the number field, and the constructor hands that design
 * to the base class. pick builds a picker under the anchor's window and returns what pickBelow
 * yields.
 */
#include "book_search_picker.h"

#include "list_grid.h"

namespace tushu::ui {

using namespace tushu::query;

namespace {

RecordPickerDesign bookDesign()
{
    using F = ColumnFormat;
    // A helper for making a grid column: the heading defaults to the field name unless a title is
    // given.
    auto col = [](const char *field, int width, const QString &title = QString()) {
        const QString f = QString::fromUtf8(field);
        return GridColumn(f, title.isEmpty() ? f : title, width);
    };
    RecordPickerDesign d;
    d.caption = QStringLiteral("选择书籍");
    d.table = QStringLiteral("书籍资料");
    d.searchFields = TfrmSelBookLd::searchFields();
    // 当前本数 is shown under the heading 卷册号. Only the 书籍编号 column carries a footer, which counts the
    // rows.
    d.columns = {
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
    };
    // The fields list follows the grid's columns in order, so adding or removing a column changes
    // it too.
    for (const GridColumn &c : std::as_const(d.columns))
        d.fields << c.field;
    d.numberField = QStringLiteral("书籍编号");
    return d;
}

} // namespace

// The search can use 拼音, 内容简介 and 备注信息, which the grid does not show.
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

TfrmSelBookLd::TfrmSelBookLd(AppContext &ctx, QWidget *parent) : RecordPicker(ctx, bookDesign(), parent)
{
    grid()->setObjectName(QStringLiteral("books"));
}

std::optional<QString> TfrmSelBookLd::pick(AppContext &ctx, QWidget *anchor)
{
    // The picker lives on the stack, parented to the anchor's top-level window, or to nothing when
    // there is no anchor.
    TfrmSelBookLd picker(ctx, anchor ? anchor->window() : nullptr);
    return picker.pickBelow(anchor);
}

} // namespace tushu::ui
