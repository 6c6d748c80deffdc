// The members of the query-screen family: their sources, columns, searches and colours.

#include "record_query_screen.h"

#include "query_sources.h"

namespace tushu::query {

namespace {

using F = ColumnFormat;

GridColumn col(const QString &field, int width, F format = F::Text, const QString &title = QString())
{
    return GridColumn(field, title.isEmpty() ? field : title, width, format);
}

struct JoinCol {
    QString table;
    GridColumn column;
};

// A record screen takes its rows and the columns of its searches from the table's source.
void setSource(
    QueryScreenDesign &s, const QueryScreenSource &source, const QStringList &searchLabels, const QList<bool> &caseless)
{
    s.base = source.base;
    s.showAllOrder = source.showAllOrder;
    s.todayColumn = source.todayColumn;
    s.classColumn = source.classColumn;
    for (int i = 0; i < searchLabels.size(); ++i)
        s.options.append({searchLabels.at(i), source.searchColumns.at(i), caseless.at(i)});
}

QueryScreenDesign recordScreenDesign(QueryScreenKind kind)
{
    QueryScreenDesign s;
    s.kind = kind;
    s.footerColour = QColor(195, 229, 253);
    if (kind == QueryScreenKind::Books) {
        const QString t = QStringLiteral("书籍资料");
        s.caption = QStringLiteral("书籍资料查询");
        s.layoutName = QStringLiteral("bookfind");
        s.reportTitle = QStringLiteral("书籍资料报表");
        s.tableText = t;
        setSource(s,
            tableScreenSource({t, QStringLiteral("ID"), QStringLiteral("书籍编号"), QStringLiteral("入库时间"),
                QStringLiteral("中图分类"),
                {QStringLiteral("书籍编号"), QStringLiteral("拼音"), QStringLiteral("书籍名称")}}),
            {QStringLiteral("按书籍编号"), QStringLiteral("按书名拼音"), QStringLiteral("按书籍名称")},
            {true, true, false});
        s.wholeRows = true;
        s.paintLent = true;
        s.todayWhat = QStringLiteral("入库书籍");
        s.tree = QueryScreenDesign::Tree::Classes;
        s.columns = {
            col("在馆状态", 60),
            col("书籍编号", 100).withFooter(FooterKind::Text, QStringLiteral("合计")),
            col("书籍名称", 200).withFooter(FooterKind::Count),
            col("当前本数", 60, F::Text, "卷册号"),
            col("标准ISBN", 120, F::Text, "ISBN"),
            col("作者信息", 100),
            col("中图分类", 60, F::Text, "分类号"),
            col("分类名称", 100),
            col("种次号", 50),
            col("索书号", 80),
            col("书籍价格", 80, F::Money).withFooter(FooterKind::Sum),
            col("藏书总量", 60, F::Integer).withFooter(FooterKind::Sum),
            col("馆内剩余", 60, F::Integer).withFooter(FooterKind::Sum),
            col("出版社名", 120),
            col("出版地点", 100),
            col("出版日期", 150),
            col("书籍页码", 60),
            col("密级", 60),
            col("馆藏地", 70),
            col("存放位置", 60),
            col("书籍开本", 60),
            col("所属语种", 60),
            col("配送物品", 100),
            col("书籍版次", 150),
            col("所属丛书", 100),
            col("印刷版面", 100),
            col("借出次数", 70, F::Integer).withFooter(FooterKind::Sum),
            col("入库时间", 100, F::Date),
            col("备注信息", 200),
            col("内容简介", 500),
        };
    } else if (kind == QueryScreenKind::Periodicals) {
        const QString t = QStringLiteral("期刊资料");
        s.caption = QStringLiteral("期刊资料查询");
        s.layoutName = QStringLiteral("qkfind");
        s.reportTitle = QStringLiteral("期刊资料报表");
        s.tableText = t;
        setSource(s,
            tableScreenSource({t, QStringLiteral("ID"), QStringLiteral("期刊编号"), QStringLiteral("入库时间"),
                QStringLiteral("中图分类"),
                {QStringLiteral("期刊编号"), QStringLiteral("拼音"), QStringLiteral("期刊名称")}}),
            {QStringLiteral("按期刊编号"), QStringLiteral("按期刊拼音"), QStringLiteral("按期刊名称")},
            {true, true, false});
        s.paintLent = true;
        s.todayWhat = QStringLiteral("入库期刊");
        s.tree = QueryScreenDesign::Tree::Classes;
        s.columns = {
            col("在馆状态", 60).withFooter(FooterKind::Text, QStringLiteral("合计")),
            col("期刊编号", 100).withFooter(FooterKind::Count),
            col("期刊名称", 200),
            col("标准ISSN", 100),
            col("主编信息", 100),
            col("期刊价格", 80, F::Money).withFooter(FooterKind::Sum),
            col("中图分类", 60),
            col("分类名称", 100),
            col("馆藏总量", 60, F::Integer).withFooter(FooterKind::Sum),
            col("馆内剩余", 60, F::Integer).withFooter(FooterKind::Sum),
            col("期刊刊次", 70),
            col("出版社名", 120),
            col("出版地点", 100),
            col("所属语种", 60),
            col("配送物品", 100),
            col("存放位置", 60),
            col("期刊开本", 60),
            col("期刊刊期", 60),
            col("总刊次数", 60),
            col("期刊页数", 60),
            col("借出次数", 70, F::Integer).withFooter(FooterKind::Sum),
            col("入库时间", 100, F::Date),
        };
    } else {
        const QString t = QStringLiteral("读者资料");
        s.caption = QStringLiteral("读者资料查询");
        s.layoutName = QStringLiteral("readerfind");
        s.reportTitle = QStringLiteral("读者资料报表");
        s.tableText = t;
        setSource(s,
            tableScreenSource({t, QStringLiteral("读者编号"), QStringLiteral("读者编号"), QStringLiteral("办证日期"),
                QString(), {QStringLiteral("读者编号"), QStringLiteral("拼音"), QStringLiteral("读者姓名")}}),
            {QStringLiteral("按读者编号"), QStringLiteral("按姓名拼音"), QStringLiteral("按读者姓名")},
            {true, true, false});
        s.footerColour = QColor(232, 251, 250);
        s.todayWhat = QStringLiteral("办证读者");
        s.tree = QueryScreenDesign::Tree::ReaderTypes;
        s.expiryButton = true;
        s.cardButton = true;
        s.columns = {
            col("读者状态", 60).withFooter(FooterKind::Text, QStringLiteral("合计")),
            col("读者编号", 100).withFooter(FooterKind::Count),
            col("读者姓名", 80),
            col("读者性别", 50),
            col("读者类型", 80),
            col("单位部门", 100),
            col("押金金额", 80, F::Money).withFooter(FooterKind::Sum),
            col("出生日期", 90, F::Date),
            col("办证日期", 90, F::Date),
            col("截止日期", 90, F::Date),
            col("联系电话", 100),
            col("电子邮件", 120),
            col("联系地址", 150),
            col("借阅次数", 70, F::Integer).withFooter(FooterKind::Sum),
            col("无限制", 50),
        };
    }
    return s;
}

QueryScreenDesign loanScreenDesign(QueryScreenKind kind)
{
    QueryScreenDesign s;
    s.kind = kind;
    const bool books = kind == QueryScreenKind::BookLoans || kind == QueryScreenKind::BookReturns;
    const bool periodicals = kind == QueryScreenKind::PeriodicalLoans || kind == QueryScreenKind::PeriodicalReturns;
    const bool returns = kind == QueryScreenKind::BookReturns || kind == QueryScreenKind::PeriodicalReturns
        || kind == QueryScreenKind::ItemReturns;
    const QString catalogue = books ? QStringLiteral("书籍资料")
        : periodicals               ? QStringLiteral("期刊资料")
                                    : QStringLiteral("音像制品");
    const QString link = books ? QStringLiteral("书籍索引")
        : periodicals          ? QStringLiteral("期刊索引")
                               : QStringLiteral("音像索引");
    const QString loans = (books                ? QStringLiteral("书籍")
                                  : periodicals ? QStringLiteral("期刊")
                                                : QStringLiteral("音像"))
        + (returns ? QStringLiteral("归还清单") : QStringLiteral("借阅清单"));
    const QString readers = QStringLiteral("读者资料");
    s.tableText = catalogue + QLatin1Char(',') + readers + QLatin1Char(',') + loans;
    s.footerColour = returns ? QColor(253, 247, 198) : QColor(195, 229, 253);
    s.cardButton = true;

    const QString numberField = books ? QStringLiteral("书籍编号")
        : periodicals                 ? QStringLiteral("期刊编号")
                                      : QStringLiteral("编号");
    s.itemLabel = numberField + QStringLiteral("：");
    s.itemEmptyMessage = books ? QStringLiteral("请输入书籍编号！")
        : periodicals          ? QStringLiteral("请输入期刊编号！")
                               : QStringLiteral("请输入编号！");

    QList<JoinCol> cols = {
        {readers, col("读者编号", 90).withFooter(FooterKind::Text, QStringLiteral("合计"))},
        {readers, col("读者姓名", 80)},
        {readers, col("读者类型", 80)},
    };
    const QString dateField = returns ? QStringLiteral("归还日期") : QStringLiteral("应还日期");
    if (books) {
        cols += {{catalogue, col("书籍编号", 100).withFooter(FooterKind::Count)}, {catalogue, col("书籍名称", 200)},
            {catalogue, col("当前本数", 60, F::Text, "卷册号")}, {catalogue, col("中图分类", 60)},
            {loans, col("借阅日期", 90, F::Date)}, {loans, col(dateField, 90, F::Date)},
            {catalogue, col("书籍价格", 80, F::Money).withFooter(FooterKind::Sum)}, {catalogue, col("作者信息", 100)},
            {catalogue, col("分类名称", 100)}, {catalogue, col("出版社名", 120)}, {catalogue, col("出版日期", 90)},
            {catalogue, col("书籍页码", 60)}};
    } else if (periodicals) {
        cols += {{catalogue, col("期刊编号", 100).withFooter(FooterKind::Count)}, {catalogue, col("期刊名称", 200)},
            {catalogue, col("中图分类", 60)}, {loans, col("借阅日期", 90, F::Date)},
            {loans, col(dateField, 90, F::Date)},
            {catalogue, col("期刊价格", 80, F::Money).withFooter(FooterKind::Sum)}, {catalogue, col("主编信息", 100)},
            {catalogue, col("分类名称", 100)}, {catalogue, col("出版社名", 120)}, {catalogue, col("期刊刊次", 70)},
            {catalogue, col("期刊页数", 60)}};
    } else {
        cols += {{catalogue, col("编号", 100).withFooter(FooterKind::Count)}, {catalogue, col("名称", 200)},
            {catalogue, col("分类名称", 100)}, {loans, col("借阅日期", 90, F::Date)},
            {loans, col(dateField, 90, F::Date)}, {catalogue, col("价格", 80, F::Money).withFooter(FooterKind::Sum)},
            {catalogue, col("商品类型", 80)}, {catalogue, col("出版社名", 120)}};
    }
    if (returns) {
        cols += {{loans, col("借出天数", 60, F::Integer)}};
        if (books || periodicals)
            cols += {{loans, col("租金金额", 80, F::Money).withFooter(FooterKind::Sum)}, {loans, col("超期天数", 60)},
                {loans, col("罚款金额", 80, F::Money).withFooter(FooterKind::Sum)}};
    }
    cols += {{loans, col("操作员", 80)}};
    QList<TableField> fields;
    for (const JoinCol &jc : cols) {
        fields.append({jc.table, jc.column.field});
        s.columns << jc.column;
    }
    const QueryScreenSource source = loanListSource({loans, catalogue, link, numberField, returns}, fields);
    s.base = source.base;
    s.readerColumn = source.readerColumn;
    s.dueColumn = source.dueColumn;
    s.itemColumn = source.itemColumn;

    if (books || periodicals) {
        s.showAllOrder = source.showAllOrder;
        s.todayColumn = source.todayColumn;
        s.todayWhat = (returns ? QStringLiteral("归还") : QStringLiteral("借出"))
            + (books ? QStringLiteral("图书") : QStringLiteral("期刊"));
        const QString prefix = books ? QStringLiteral("book") : QStringLiteral("qk");
        s.layoutName = prefix + (returns ? QStringLiteral("Returnfind") : QStringLiteral("Lendfind"));
    } else {
        s.rowNumbers = false;
        s.paintAll = true;
    }
    const QString what = books ? QStringLiteral("书籍") : periodicals ? QStringLiteral("期刊") : QString();
    if (books || periodicals) {
        s.caption = what + (returns ? QStringLiteral("归还查询") : QStringLiteral("借阅查询"));
        s.reportTitle = what + (returns ? QStringLiteral("归还报表") : QStringLiteral("借阅报表"));
    } else {
        s.caption = returns ? QStringLiteral("音像、资料、物品归还查询") : QStringLiteral("音像、资料、物品借出查询");
        s.reportTitle = returns ? QStringLiteral("音像归还报表") : QStringLiteral("音像借阅报表");
        s.itemLabel = QStringLiteral("资料编号：");
    }
    return s;
}

} // namespace

const QueryScreenDesign &queryScreenDesign(QueryScreenKind kind)
{
    static const QList<QueryScreenDesign> designs = [] {
        QList<QueryScreenDesign> all;
        for (QueryScreenKind k : {QueryScreenKind::Books, QueryScreenKind::Periodicals, QueryScreenKind::Readers})
            all << recordScreenDesign(k);
        for (QueryScreenKind k :
            {QueryScreenKind::BookLoans, QueryScreenKind::BookReturns, QueryScreenKind::PeriodicalLoans,
                QueryScreenKind::PeriodicalReturns, QueryScreenKind::ItemLoans, QueryScreenKind::ItemReturns})
            all << loanScreenDesign(k);
        return all;
    }();
    for (const QueryScreenDesign &s : designs) {
        if (s.kind == kind)
            return s;
    }
    return designs.first();
}

} // namespace tushu::query
