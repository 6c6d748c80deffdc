// The members of the query-screen family: their sources, columns, searches and colours.

#include "record_query_screen.h"

#include "dates.h"
#include "schema.h"

namespace tushu::query {

namespace {

using F = ColumnFormat;

// Every column of a table but its pictures: the grid may show any of them.
QString allColumns(const QString &table)
{
    // Each column is named with its table and quoted by quoteIdentifier. Image columns are left
    // out of the select list.
    QStringList cols;
    for (const ColumnDef &c : findTable(table)->columns) {
        if (c.kind != ColKind::Image)
            cols << quoteIdentifier(table, QString::fromUtf8(c.name));
    }
    return cols.join(QLatin1Char(','));
}

GridColumn col(const QString &field, int width, F format = F::Text, const QString &title = QString())
{
    // An empty title falls back to the field name, so most columns below give only the field and
    // width.
    return GridColumn(field, title.isEmpty() ? field : title, width, format);
}

// A grid column paired with the table it comes from, for screens whose source joins several
// tables.
struct JoinCol {
    QString table;
    GridColumn column;
};

// A loan screen: the columns come from three tables, each named with its table.
void setJoinColumns(QueryScreenDesign &s, const QList<JoinCol> &cols, const QString &key)
{
    // jc is a copy, so the qualified name passed to withExpression affects only the column added
    // to s.columns, not the caller's list. The select list and s.columns are filled in the same
    // order.
    QStringList select;
    for (JoinCol jc : cols) {
        select << quoteIdentifier(jc.table, jc.column.field);
        jc.column.withExpression(quoteIdentifier(jc.table, jc.column.field));
        s.columns << jc.column;
    }
    s.base.columns = select.join(QLatin1Char(','));
    s.base.keyColumn = key;
}

QueryScreenDesign recordScreenDesign(QueryScreenKind kind)
{
    QueryScreenDesign s;
    s.kind = kind;
    // This is the default footer colour. The readers branch replaces it.
    s.footerColour = QColor(195, 229, 253);
    // Any kind other than Books and Periodicals falls to the readers branch. queryScreenDesign
    // calls this function only with the three record kinds.
    if (kind == QueryScreenKind::Books) {
        const QString t = QStringLiteral("书籍资料");
        s.caption = QStringLiteral("书籍资料查询");
        s.layoutName = QStringLiteral("bookfind");
        s.reportTitle = QStringLiteral("书籍资料报表");
        s.tableText = t;
        s.base.columns = allColumns(t);
        s.base.from = quoteIdentifier(t);
        s.base.keyColumn = quoteIdentifier(QStringLiteral("ID"));
        // Books is the only record screen that sets wholeRows. Periodicals sets paintLent but not
        // wholeRows.
        s.wholeRows = true;
        s.paintLent = true;
        s.showAllOrder = quoteIdentifier(QStringLiteral("书籍编号"));
        s.todayColumn = quoteIdentifier(QStringLiteral("入库时间"));
        s.todayWhat = QStringLiteral("入库书籍");
        s.tree = QueryScreenDesign::Tree::Classes;
        s.classColumn = quoteIdentifier(QStringLiteral("中图分类"));
        // Each option gives a caption and the quoted column it orders by. The third value differs
        // between the name option and the two others.
        s.options = {{QStringLiteral("按书籍编号"), quoteIdentifier(QStringLiteral("书籍编号")), true},
            {QStringLiteral("按书名拼音"), quoteIdentifier(QStringLiteral("拼音")), true},
            {QStringLiteral("按书籍名称"), quoteIdentifier(QStringLiteral("书籍名称")), false}};
        // The footer holds the text 合计 under 书籍编号, a row count under the name, and sums under the
        // money and integer columns.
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
        s.base.columns = allColumns(t);
        s.base.from = quoteIdentifier(t);
        s.base.keyColumn = quoteIdentifier(QStringLiteral("ID"));
        s.paintLent = true;
        s.showAllOrder = quoteIdentifier(QStringLiteral("期刊编号"));
        s.todayColumn = quoteIdentifier(QStringLiteral("入库时间"));
        s.todayWhat = QStringLiteral("入库期刊");
        s.tree = QueryScreenDesign::Tree::Classes;
        s.classColumn = quoteIdentifier(QStringLiteral("中图分类"));
        s.options = {{QStringLiteral("按期刊编号"), quoteIdentifier(QStringLiteral("期刊编号")), true},
            {QStringLiteral("按期刊拼音"), quoteIdentifier(QStringLiteral("拼音")), true},
            {QStringLiteral("按期刊名称"), quoteIdentifier(QStringLiteral("期刊名称")), false}};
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
        s.base.columns = allColumns(t);
        s.base.from = quoteIdentifier(t);
        // Readers are keyed by 读者编号, while books and periodicals are keyed by their ID column.
        s.base.keyColumn = quoteIdentifier(QStringLiteral("读者编号"));
        s.footerColour = QColor(232, 251, 250);
        s.showAllOrder = quoteIdentifier(QStringLiteral("读者编号"));
        s.todayColumn = quoteIdentifier(QStringLiteral("办证日期"));
        s.todayWhat = QStringLiteral("办证读者");
        // Readers use the reader-type tree instead of the class tree, so classColumn is left unset
        // here. This is also the only record screen with the expiry button.
        s.tree = QueryScreenDesign::Tree::ReaderTypes;
        s.expiryButton = true;
        s.cardButton = true;
        s.options = {{QStringLiteral("按读者编号"), quoteIdentifier(QStringLiteral("读者编号")), true},
            {QStringLiteral("按姓名拼音"), quoteIdentifier(QStringLiteral("拼音")), true},
            {QStringLiteral("按读者姓名"), quoteIdentifier(QStringLiteral("读者姓名")), false}};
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
    // The three flags pick the material and whether this is a loan or a return screen. Item loans
    // and returns have books and periodicals both false, so they take the third branch of every
    // choice below.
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
    // For example, BookReturns gives catalogue 书籍资料, link 书籍索引 and loans 书籍归还清单. ItemLoans gives
    // 音像制品, 音像索引 and 音像借阅清单.
    const QString loans = (books                ? QStringLiteral("书籍")
                                  : periodicals ? QStringLiteral("期刊")
                                                : QStringLiteral("音像"))
        + (returns ? QStringLiteral("归还清单") : QStringLiteral("借阅清单"));
    const QString readers = QStringLiteral("读者资料");
    // The table text lists the catalogue, the readers and the loan table in that order, for
    // example "书籍资料,读者资料,书籍归还清单".
    s.tableText = catalogue + QLatin1Char(',') + readers + QLatin1Char(',') + loans;
    // The loan table is joined to the catalogue on catalogue.ID = loans.<link>, and to the readers
    // on readers.读者编号 = loans.读者索引. For BookReturns this joins 书籍归还清单 to 书籍资料 on 书籍索引.
    s.base.from = QStringLiteral("%1 join %2 on %3=%4 join %5 on %6=%7")
                      .arg(quoteIdentifier(loans), quoteIdentifier(catalogue),
                          quoteIdentifier(catalogue, QStringLiteral("ID")), quoteIdentifier(loans, link),
                          quoteIdentifier(readers), quoteIdentifier(readers, QStringLiteral("读者编号")),
                          quoteIdentifier(loans, QStringLiteral("读者索引")));
    s.footerColour = returns ? QColor(253, 247, 198) : QColor(195, 229, 253);
    s.readerColumn = quoteIdentifier(loans, QStringLiteral("读者索引"));
    s.cardButton = true;
    // Only loan screens get a due-date column. Return lists use 归还日期 in that place instead.
    if (!returns)
        s.dueColumn = quoteIdentifier(loans, QStringLiteral("应还日期"));

    // Books and periodicals use their own number column. Items use 编号, and their label is replaced
    // later by 资料编号：.
    const QString numberField = books ? QStringLiteral("书籍编号")
        : periodicals                 ? QStringLiteral("期刊编号")
                                      : QStringLiteral("编号");
    s.itemColumn = quoteIdentifier(catalogue, numberField);
    s.itemLabel = numberField + QStringLiteral("：");
    s.itemEmptyMessage = books ? QStringLiteral("请输入书籍编号！")
        : periodicals          ? QStringLiteral("请输入期刊编号！")
                               : QStringLiteral("请输入编号！");

    // The columns start with the three reader columns. The material's columns follow, then the
    // return-only columns, and the operator column comes last.
    QList<JoinCol> cols = {
        {readers, col("读者编号", 90).withFooter(FooterKind::Text, QStringLiteral("合计"))},
        {readers, col("读者姓名", 80)},
        {readers, col("读者类型", 80)},
    };
    // The same grid position shows 归还日期 on return screens and 应还日期 on loan screens.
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
        // Every return screen shows 借出天数. Rent, overdue days and fine are added only for books and
        // periodicals.
        if (books || periodicals)
            cols += {{loans, col("租金金额", 80, F::Money).withFooter(FooterKind::Sum)}, {loans, col("超期天数", 60)},
                {loans, col("罚款金额", 80, F::Money).withFooter(FooterKind::Sum)}};
    }
    cols += {{loans, col("操作员", 80)}};
    // Rows are keyed by the loan table's 序号, so each loan or return record is a separate row even
    // for the same reader and item.
    setJoinColumns(s, cols, quoteIdentifier(loans, QStringLiteral("序号")));

    // Book and periodical screens get an order, a today filter and a layout name. For BookReturns
    // the layout name is "bookReturnfind" and the today filter uses 归还日期. Item screens leave these
    // fields unset.
    if (books || periodicals) {
        s.showAllOrder = quoteIdentifier(readers, QStringLiteral("读者编号"));
        s.todayColumn = quoteIdentifier(loans, returns ? QStringLiteral("归还日期") : QStringLiteral("借阅日期"));
        s.todayWhat = (returns ? QStringLiteral("归还") : QStringLiteral("借出"))
            + (books ? QStringLiteral("图书") : QStringLiteral("期刊"));
        const QString prefix = books ? QStringLiteral("book") : QStringLiteral("qk");
        s.layoutName = prefix + (returns ? QStringLiteral("Returnfind") : QStringLiteral("Lendfind"));
    } else {
        // Item screens turn off row numbers and set paintAll.
        s.rowNumbers = false;
        s.paintAll = true;
    }
    // what is empty for items, and only the book and periodical branch below uses it.
    const QString what = books ? QStringLiteral("书籍") : periodicals ? QStringLiteral("期刊") : QString();
    if (books || periodicals) {
        s.caption = what + (returns ? QStringLiteral("归还查询") : QStringLiteral("借阅查询"));
        s.reportTitle = what + (returns ? QStringLiteral("归还报表") : QStringLiteral("借阅报表"));
    } else {
        s.caption = returns ? QStringLiteral("音像、资料、物品归还查询") : QStringLiteral("音像、资料、物品借出查询");
        s.reportTitle = returns ? QStringLiteral("音像归还报表") : QStringLiteral("音像借阅报表");
        // This overrides the 编号： label set earlier for item screens.
        s.itemLabel = QStringLiteral("资料编号：");
    }
    return s;
}

} // namespace

const QueryScreenDesign &queryScreenDesign(QueryScreenKind kind)
{
    // The nine designs are built once, on the first call, in a fixed order. The function-local
    // static means every later call, and every reference returned, refers to the same list.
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
    // The search is linear over the nine designs, and the first design with a matching kind is
    // returned.
    for (const QueryScreenDesign &s : designs) {
        if (s.kind == kind)
            return s;
    }
    // A kind not in the list falls back to the first design, the Books screen.
    return designs.first();
}

} // namespace tushu::query
