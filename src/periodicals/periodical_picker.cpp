/*
 * Sets up the 选择期刊 picker as a RecordPicker design over 期刊资料: its columns, its search fields and
 * the number field that is returned when a row is chosen. pick creates the picker under the
 * anchor's window and shows it below the anchor, returning the chosen number or nullopt.
 */
#include "periodical_picker.h"

#include "list_grid.h"

namespace tushu::ui {

using namespace tushu::query;

namespace {

RecordPickerDesign periodicalDesign()
{
    using F = ColumnFormat;
    // Each column uses its field name as its caption.
    auto col = [](const char *field, int width, F format = F::Text) {
        const QString f = QString::fromUtf8(field);
        return GridColumn(f, f, width, format);
    };
    RecordPickerDesign d;
    d.caption = QStringLiteral("选择期刊");
    d.table = QStringLiteral("期刊资料");
    d.searchFields = TfrmSelQikanLd::searchFields();
    d.columns = {
        col("期刊编号", 100).withFooter(FooterKind::Count),
        col("期刊名称", 200),
        col("标准ISSN", 100),
        col("主编信息", 100),
        col("期刊价格", 70, F::Money),
        col("中图分类", 70),
        col("分类名称", 100),
        col("馆藏总量", 60, F::Integer),
        col("馆内剩余", 60, F::Integer),
        col("期刊刊次", 70),
        col("出版社名", 120),
        col("出版地点", 80),
        col("所属语种", 60),
        col("配送物品", 80),
        col("存放位置", 70),
        col("期刊开本", 60),
        col("期刊刊期", 60),
        col("总刊次数", 60),
        col("期刊页数", 60),
        col("借出次数", 60, F::Integer),
        col("入库时间", 90, F::Date),
        col("备注信息", 150),
    };
    // The field list is derived from the columns, so both carry the same names in the same order.
    for (const GridColumn &c : std::as_const(d.columns))
        d.fields << c.field;
    d.numberField = QStringLiteral("期刊编号");
    return d;
}

} // namespace

const QStringList &TfrmSelQikanLd::searchFields()
{
    // 拼音 can be searched although no column shows it.
    static const QStringList fields = {
        QStringLiteral("期刊编号"),
        QStringLiteral("期刊名称"),
        QStringLiteral("拼音"),
        QStringLiteral("标准ISSN"),
        QStringLiteral("主编信息"),
        QStringLiteral("中图分类"),
        QStringLiteral("分类名称"),
        QStringLiteral("出版社名"),
        QStringLiteral("出版地点"),
        QStringLiteral("期刊刊次"),
        QStringLiteral("存放位置"),
        QStringLiteral("期刊开本"),
        QStringLiteral("所属语种"),
        QStringLiteral("配送物品"),
        QStringLiteral("期刊刊期"),
        QStringLiteral("总刊次数"),
        QStringLiteral("备注信息"),
    };
    return fields;
}

TfrmSelQikanLd::TfrmSelQikanLd(AppContext &ctx, QWidget *parent) : RecordPicker(ctx, periodicalDesign(), parent)
{
    grid()->setObjectName(QStringLiteral("periodicals"));
}

std::optional<QString> TfrmSelQikanLd::pick(AppContext &ctx, QWidget *anchor)
{
    // The picker is parented to the anchor's window, or to nothing when there is no anchor. It
    // lives only for this modal pick.
    TfrmSelQikanLd picker(ctx, anchor ? anchor->window() : nullptr);
    return picker.pickBelow(anchor);
}

} // namespace tushu::ui
