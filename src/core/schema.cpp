#include "schema.h"

#include "ini_file.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace tushu {

namespace {

constexpr ColKind A = ColKind::AutoId;
constexpr ColKind I = ColKind::Integer;
constexpr ColKind C = ColKind::Counter;
constexpr ColKind M = ColKind::Money;
constexpr ColKind N = ColKind::Number;
constexpr ColKind D = ColKind::Date;
constexpr ColKind DT = ColKind::DateTime;
constexpr ColKind T = ColKind::Text;
constexpr ColKind L = ColKind::LongText;
constexpr ColKind B = ColKind::Bool;
constexpr ColKind IMG = ColKind::Image;

const std::vector<ColumnDef> kBookColumns = {
    {"ID", A},
    {"书籍编号", T},
    {"书籍名称", T},
    {"标准ISBN", T},
    {"作者信息", T},
    {"书籍价格", M},
    {"中图分类", T},
    {"分类名称", T},
    {"当前本数", T},
    {"出版社名", T},
    {"出版地点", T},
    {"出版日期", T},
    {"书籍页码", T},
    {"藏书总量", C},
    {"馆内剩余", C},
    {"存放位置", T},
    {"书籍开本", T},
    {"所属语种", T},
    {"配送物品", T},
    {"书籍版次", T},
    {"所属丛书", T},
    {"印刷版面", T},
    {"入库时间", D},
    {"备注信息", T},
    {"在馆状态", T},
    {"书籍流水", T},
    {"借出次数", C},
    {"内容简介", L},
    {"图片", T},
    {"密级", T},
    {"索书号", T},
    {"种次号", T},
    {"拼音", T},
    {"选中", B},
    {"馆藏地", T, 50},
    {"bookimage", IMG},
    {"收藏次数", C},
    {"类型", T, 50},
    {"年龄", T, 50},
};

const std::vector<ColumnDef> kPeriodicalColumns = {
    {"ID", A},
    {"期刊编号", T},
    {"期刊名称", T},
    {"标准ISSN", T},
    {"主编信息", T},
    {"期刊价格", M},
    {"中图分类", T},
    {"分类名称", T},
    {"出版社名", T},
    {"出版地点", T},
    {"期刊刊次", T},
    {"总刊次数", T},
    {"馆藏总量", C},
    {"馆内剩余", C},
    {"期刊刊期", T},
    {"所属语种", T},
    {"期刊开本", T},
    {"配送物品", T},
    {"存放位置", T},
    {"期刊页数", T},
    {"入库时间", D},
    {"备注信息", T},
    {"拼音", T},
    {"图片", T},
    {"在馆状态", T},
    {"借出次数", C},
    {"选中", B},
    {"统一刊号", T},
    {"订购号", T},
    {"地址", T},
};

// A write-off table: its own key, every column of the catalogue table but its key and
// mark, then the write-off details.
std::vector<ColumnDef> writeOffColumns(const std::vector<ColumnDef> &source)
{
    std::vector<ColumnDef> out {{"ID", A}};
    for (const ColumnDef &c : source) {
        const QString name = QString::fromUtf8(c.name);
        if (name == QLatin1String("ID") || name == QStringLiteral("选中"))
            continue;
        out.push_back(c);
    }
    out.push_back({"注销日期", D});
    out.push_back({"注销原因", T});
    out.push_back({"操作员", T});
    out.push_back({"备注", T});
    return out;
}

std::vector<TableDef> buildTables()
{
    std::vector<TableDef> t;

    // The collection.
    t.push_back({"书籍资料", kBookColumns,
        {{{"书籍编号"}, true}, {{"书籍编号"}, true, true}, {{"拼音"}, false, true}, {{"中图分类"}, false, true},
            {{"中图分类"}}, {{"拼音"}}, {{"标准ISBN"}}, {{"书籍名称"}, false, false, true},
            {{"作者信息"}, false, false, true},
            // The newest books of a publisher (the catalogue's search) come from the index in the
            // order of their IDs.
            {{"出版社名", "ID"}, false, true}, {{"入库时间"}}, {{"索书号"}}, {{"借出次数"}},
            // The default title-count columns first: counting titles reads this index alone, and
            // so do the all-time borrowing ranking of titles and the figures per class.
            {{"书籍名称", "标准ISBN", "作者信息", "出版社名", "中图分类", "分类名称", "借出次数", "在馆状态",
                 "藏书总量", "馆内剩余", "书籍价格"},
                false, false, false, "ix_书籍资料_书名统计"}}});
    t.push_back({"期刊资料", kPeriodicalColumns,
        {{{"期刊编号"}, true}, {{"期刊编号"}, true, true}, {{"拼音"}, false, true}, {{"中图分类"}, false, true},
            {{"中图分类"}}, {{"拼音"}}, {{"标准ISSN"}}, {{"期刊名称", "期刊刊次"}}, {{"入库时间"}}}});
    t.push_back({"音像制品",
        {{"ID", A}, {"编号", T}, {"名称", T}, {"ISBN", T}, {"主演", T}, {"导演", T}, {"价格", M}, {"分类号", T},
            {"分类名称", T}, {"出版社名", T}, {"出版地点", T}, {"出版日期", T}, {"总数量", C}, {"剩余数量", C},
            {"密级", T}, {"存放位置", T}, {"商品类型", T}, {"区域类型", T}, {"所属语种", T}, {"印刷版面", T},
            {"配送物品", T}, {"备注信息", T}, {"入库时间", D}, {"路径", T}, {"图片", T}, {"在馆状态", T},
            {"借出次数", C}, {"选中", B}},
        {{{"编号"}, true}, {{"编号"}, true, true}, {{"分类号"}}, {{"名称"}}, {{"ISBN"}}, {{"入库时间"}}}});
    t.push_back(
        {"图书类型", {{"ID", A}, {"分类号", T}, {"分类名称", T}, {"父号", C}}, {{{"父号", "分类号"}}, {{"分类号"}}}});
    t.push_back({"音像制品类型", {{"ID", A}, {"分类号", T}, {"分类名称", T}, {"父号", C}},
        {{{"父号", "分类号"}}, {{"分类号"}}}});
    t.push_back({"出版社", {{"ID", A}, {"ISBN", T}, {"出版社名称", T}, {"出版地", T}}, {{{"ISBN"}}, {{"出版社名称"}}}});
    t.push_back({"书籍预编",
        {{"ID", A}, {"书籍编号", T}, {"书籍名称", T}, {"标准ISBN", T}, {"作者信息", T}, {"书籍价格", M},
            {"中图分类", T}, {"分类名称", T}, {"当前本数", T}, {"出版社名", T}, {"出版地点", T}, {"出版日期", T},
            {"书籍页码", T}, {"书籍开本", T}, {"所属语种", T}, {"配送物品", T}, {"书籍版次", T}, {"所属丛书", T},
            {"印刷版面", T}, {"内容简介", L}, {"索书号", T}, {"种次号", T}, {"选中", B}},
        {{{"书籍编号"}}, {{"标准ISBN"}}, {{"书籍名称"}}}});
    t.push_back({"期刊目录",
        {{"ID", A}, {"期刊名称", T, 250}, {"期刊刊次", T, 250}, {"标题", T, 250}, {"关键词", T, 250}, {"作者", T, 250},
            {"备注", T, 250}, {"作者2", T, 250}, {"作者3", T, 250}},
        {{{"期刊名称", "期刊刊次"}}, {{"标题"}, false, false, true}}});

    // Readers.
    t.push_back({"读者资料",
        {{"读者编号", T}, {"读者姓名", T}, {"读者类型", T}, {"读者性别", T}, {"单位部门", T}, {"押金金额", M},
            {"出生日期", D}, {"办证日期", D}, {"无限制", T}, {"截止日期", D}, {"联系电话", T}, {"电子邮件", T},
            {"联系地址", T}, {"读者状态", T}, {"照片", T}, {"image", IMG}, {"拼音", T}, {"备注信息", T},
            {"借阅次数", C}, {"选中", B}, {"网上密码", T, 0, true}},
        {{{"读者编号"}, true}, {{"读者编号"}, false, true}, {{"拼音"}, false, true}, {{"读者姓名"}}, {{"拼音"}},
            {{"读者类型"}}, {{"单位部门"}}}});
    t.push_back({"读者类型",
        {{"类型名称", T}, {"书籍借出册数", C}, {"书籍借出天数", C}, {"杂志借出册数", C}, {"杂志借出天数", C},
            {"无限制", T}, {"书籍每日租金", M}, {"书籍超期罚款", M}, {"期刊每日租金", M}, {"期刊超期罚款", M}},
        {{{"类型名称"}, true}}});

    // Settings.
    t.push_back({"系统信息",
        {{"图书馆名称", T}, {"预约天数", C}, {"编号宽度", C}, {"前置字符", T}, {"后置字符", T}, {"编号值", C},
            {"期刊编号宽度", C}, {"期刊前置字符", T}, {"期刊后置字符", T}, {"期刊编号值", C}, {"读者编号宽度", C},
            {"读者前置字符", T}, {"读者后置字符", T}, {"读者编号值", C}},
        {}});
    t.push_back({"参数设置",
        {{"有效期", C}, {"书籍罚款", M}, {"期刊罚款", M}, {"分页记录", C}, {"种类条件", T}, {"显示超期", T},
            {"一对一", C}, {"还书", C}, {"网上续借次数", C}},
        {}});
    t.push_back({"管理员",
        {{"用户名", T}, {"密码", T}, {"系统设置", B}, {"基本操作", B}, {"系统管理", B}, {"系统查询", B},
            {"统计分析", B}, {"报表打印", B}},
        {{{"用户名"}, true}}});
    for (const char *list :
        {"馆藏地", "存放位置", "所属语种", "书籍开本", "印刷版面", "单位部门", "区域类型", "商品类型", "密级"})
        t.push_back({list, {{list, T}}, {}});

    // Open and finished loans.
    t.push_back({"书籍借阅清单",
        {{"序号", A}, {"读者索引", T}, {"书籍索引", I}, {"借阅日期", D}, {"应还日期", D}, {"操作员", T}},
        // The overdue list counts its loans from the due-date index alone.
        {{{"读者索引"}}, {{"书籍索引"}}, {{"应还日期", "读者索引", "书籍索引"}}, {{"借阅日期"}}}});
    t.push_back({"期刊借阅清单",
        {{"序号", A}, {"读者索引", T}, {"期刊索引", I}, {"借阅日期", D}, {"应还日期", D}, {"操作员", T}},
        {{{"读者索引"}}, {{"期刊索引"}}, {{"应还日期", "读者索引", "期刊索引"}}, {{"借阅日期"}}}});
    t.push_back({"音像借阅清单",
        {{"序号", A}, {"读者索引", T, 50}, {"音像索引", I}, {"借阅日期", D}, {"应还日期", D}, {"操作员", T, 50}},
        {{{"读者索引"}}, {{"音像索引"}}, {{"应还日期"}}, {{"借阅日期"}}}});
    t.push_back({"书籍归还清单",
        {{"序号", A}, {"读者索引", T}, {"书籍索引", I}, {"借阅日期", D}, {"归还日期", D}, {"借出天数", C},
            {"超期天数", T}, {"租金金额", M}, {"罚款金额", M}, {"操作员", T}},
        // The latest finished loans of a book: 读过这本书的读者还借过 on the web side.
        {{{"读者索引"}}, {{"书籍索引"}}, {{"归还日期"}}, {{"借阅日期"}}, {{"书籍索引", "归还日期"}}}});
    t.push_back({"期刊归还清单",
        {{"序号", A}, {"读者索引", T}, {"期刊索引", I}, {"借阅日期", D}, {"归还日期", D}, {"借出天数", C},
            {"超期天数", T}, {"租金金额", M}, {"罚款金额", M}, {"操作员", T}},
        {{{"读者索引"}}, {{"期刊索引"}}, {{"归还日期"}}, {{"借阅日期"}}}});
    t.push_back({"音像归还清单",
        {{"序号", A}, {"读者索引", T, 50}, {"音像索引", I}, {"借阅日期", D}, {"归还日期", D}, {"借出天数", C},
            {"操作员", T, 50}},
        {{{"读者索引"}}, {{"音像索引"}}, {{"归还日期"}}, {{"借阅日期"}}}});

    // Written by the library's web side as well: exactly these columns.
    t.push_back({"读者预定",
        {{"读者编号", T}, {"读者姓名", T}, {"联系电话", T}, {"书籍索引", I}, {"当前本数", T}, {"书籍名称", T},
            {"中图分类", T}, {"预定日期", D}, {"终止日期", D}},
        {{{"书籍索引"}}, {{"读者编号"}}, {{"终止日期"}}}});
    t.push_back({"申请归还",
        {{"序号", A}, {"读者编号", T, 50}, {"读者姓名", T, 50}, {"单位部门", T, 50}, {"联系电话", T, 50},
            {"书籍名称", T, 255}, {"中图分类", T, 50}, {"书籍编号", T, 50}, {"书籍索引", I}, {"申请日期", D}},
        {{{"读者编号"}}, {{"书籍索引"}}}});

    // Money.
    t.push_back({"读者充押金",
        {{"序号", A}, {"读者编号", T}, {"读者姓名", T}, {"读者类型", T}, {"充押金额", M}, {"充值日期", D},
            {"操作员", T}, {"备注", T}},
        {{{"读者编号"}}, {{"充值日期"}}}});
    t.push_back({"丢失罚款",
        {{"ID", A}, {"读者编号", T}, {"读者姓名", T}, {"读者性别", T}, {"读者类型", T}, {"罚款金额", M},
            {"书籍名称", T}, {"罚款日期", D}, {"备注", T}},
        {{{"读者编号"}}, {{"罚款日期"}}}});

    // Write-off and distribution.
    t.push_back({"书籍注销", writeOffColumns(kBookColumns), {{{"书籍编号"}}, {{"注销日期"}}}});
    t.push_back({"期刊注销", writeOffColumns(kPeriodicalColumns), {{{"期刊编号"}}, {{"注销日期"}}}});
    t.push_back({"书籍发放",
        {{"ID", A}, {"读者编号", T}, {"读者姓名", T}, {"读者类型", T}, {"书籍编号", T}, {"书籍名称", T},
            {"标准ISBN", T}, {"作者信息", T}, {"书籍价格", M}, {"书籍页码", T}, {"出版社名", T}, {"出版地点", T},
            {"出版日期", T}, {"中图分类", T}, {"分类名称", T}, {"发放数量", C}, {"价值金额", M}, {"发放日期", D},
            {"操作员", T}},
        {{{"读者编号"}}, {{"发放日期"}}}});

    // Statistics, queries, printing, import.
    t.push_back({"书籍分类统计",
        {{"书籍类型", T}, {"种类", C}, {"总数量", C}, {"总价格", M}, {"借出数量", C}, {"在馆数量", C}, {"比例", N}},
        {}});
    t.push_back({"查询条件", {{"ID", A}, {"表名称", T}, {"条件名称", T}, {"条件内容", L}}, {{{"表名称"}}}});
    t.push_back({"barcode", {{"ID", A}, {"条形码", T}, {"上方标题", T}, {"下方描述", T}}, {}});
    t.push_back({"marc",
        {{"序号", C}, {"marc字段", T}, {"标识", T}, {"图书字段", T}, {"导入数据库字段", T}, {"导入标识", C},
            {"列宽", C}},
        {}});
    t.push_back({"marcqk",
        {{"序号", C}, {"marc字段", T}, {"标识", T}, {"期刊字段", T}, {"导入数据库字段", T}, {"导入标识", C},
            {"列宽", C}},
        {}});
    t.push_back({"ztfl", {{"ztcode", T}, {"ztname", T}}, {{{"ztcode"}}}});

    // Tables of the library's web side.
    t.push_back({"我的收藏", {{"序号", A}, {"读者编号", T, 50}, {"书籍索引", I}}, {{{"读者编号"}}}});
    t.push_back({"我的借书车", {{"序号", A}, {"读者编号", T, 50}, {"书籍索引", I}}, {{{"读者编号"}}}});
    // The online renewals of an open loan, by reader and book: the desks' renewal keeps the count.
    t.push_back({"网上续借", {{"读者编号", T, 50}, {"书籍索引", I}, {"次数", C}}, {{{"读者编号", "书籍索引"}}}});
    t.push_back({"我的评论",
        {{"序号", A}, {"读者编号", T, 50}, {"索引号", I}, {"时间", DT}, {"被顶次数", C}, {"标题", T, 200}, {"内容", L},
            {"评论对象", T, 50}},
        {{{"索引号"}}, {{"读者编号", "时间"}}}});
    // Who has topped which review: one 顶 a reader.
    t.push_back({"评论被顶", {{"评论序号", I}, {"读者编号", T, 50}}, {{{"评论序号", "读者编号"}, true}}});
    t.push_back({"公告栏", {{"ID", A}, {"标题", T, 200}, {"内容", L}, {"日期", D}, {"时间", DT}, {"阅读次数", C}},
        {{{"日期"}}}});
    for (const char *page : {"关于我们", "加入我们", "联系我们", "选书指南"})
        t.push_back({page, {{"ID", A}, {page, L}, {"阅读次数", C}}, {}});
    for (const char *page : {"阅读讲堂", "常见问题"})
        t.push_back({page,
            {{"ID", A}, {"标题", T, 50}, {"标题2", T, 50}, {"日期", D}, {"时间", DT}, {"阅读次数", C}, {"内容", L}},
            {}});
    // The web administrators: 密码摘要 holds the Argon2id hash; userpass, what an older database
    // kept in the clear, is emptied at the first log-in. 初始密码: the first administrator's
    // password is still the one the settings gave.
    t.push_back({"userlogin",
        {{"ID", A}, {"username", T, 50}, {"userpass", T, 50}, {"密码摘要", T, 0, true}, {"初始密码", B}}, {}});
    // Web sessions (令牌: SHA-256 of the cookie's token) of readers, or of a web administrator
    // (管理员 set), and the failed log-ins by key.
    t.push_back({"网上会话", {{"令牌", T}, {"读者编号", T}, {"表单令牌", T}, {"到期时间", DT}, {"管理员", T, 50}},
        {{{"令牌"}, true}, {{"读者编号"}}, {{"到期时间"}}}});
    t.push_back({"网上登录失败", {{"键", T}, {"次数", C}, {"解禁时间", DT}}, {{{"键"}, true}}});

    // The program's own bookkeeping.
    t.push_back({"schema_info", {{"version", C}}, {}});
    return t;
}

QString columnType(const ColumnDef &c, Database::Kind kind)
{
    const bool lite = kind == Database::Kind::SQLite;
    switch (c.kind) {
    case ColKind::AutoId:
        return lite ? QStringLiteral("integer primary key autoincrement")
                    : QStringLiteral("integer generated by default as identity primary key");
    case ColKind::Integer:
        return QStringLiteral("integer");
    case ColKind::Counter:
        return QStringLiteral("integer not null default 0");
    case ColKind::Money:
        return QStringLiteral("numeric(12,2) not null default 0");
    case ColKind::Number:
        return lite ? QStringLiteral("real") : QStringLiteral("double precision");
    case ColKind::Date:
        return lite ? QStringLiteral("text") : QStringLiteral("date");
    case ColKind::DateTime:
        return lite ? QStringLiteral("text") : QStringLiteral("timestamp");
    case ColKind::Text:
        return c.length > 0 ? QStringLiteral("varchar(%1)").arg(c.length) : QStringLiteral("text");
    case ColKind::LongText:
        return QStringLiteral("text");
    case ColKind::Bool:
        return QStringLiteral("boolean not null default false");
    case ColKind::Image:
        return lite ? QStringLiteral("blob") : QStringLiteral("bytea");
    }
    return QStringLiteral("text");
}

QString indexName(const TableDef &t, const IndexDef &ix, bool unique, bool caseless)
{
    // A unique caseless index has a name of its own: the caseless index of an older
    // database (same columns, not unique) keeps its name until the upgrade drops it.
    if (ix.name)
        return QString::fromUtf8(ix.name);
    QString name = caseless ? (unique ? QStringLiteral("uxc_") : QStringLiteral("ixc_")) : QStringLiteral("ix_");
    name += QString::fromUtf8(t.name);
    for (const char *c : ix.columns)
        name += QLatin1Char('_') + QString::fromUtf8(c);
    return name;
}

QString indexStatement(const TableDef &t, const IndexDef &ix, Database::Kind kind)
{
    QStringList cols;
    const QString name = indexName(t, ix, ix.unique, ix.caseless);
    for (const char *c : ix.columns) {
        if (!ix.caseless || !cols.isEmpty())
            cols << quoteIdentifier(c);
        else if (kind == Database::Kind::SQLite)
            cols << quoteIdentifier(c) + QStringLiteral(" collate nocase");
        else
            cols << QStringLiteral("upper(%1) text_pattern_ops").arg(quoteIdentifier(c));
    }
    // A caseless index of more columns also holds its text as written: PostgreSQL checks the
    // like of a prefix search on upper() of it, and so reads the IDs from the index alone.
    QString include;
    if (ix.caseless && ix.columns.size() > 1 && kind == Database::Kind::PostgreSQL)
        include = QStringLiteral(" include (%1)").arg(quoteIdentifier(ix.columns.front()));
    return QStringLiteral("create %1index if not exists %2 on %3 (%4)%5")
        .arg(ix.unique ? QStringLiteral("unique ") : QString(), quoteIdentifier(name), quoteIdentifier(t.name),
            cols.join(QLatin1Char(',')), include);
}

// What a librarian reads when numbers that differ only in case stand in the way of
// making them unique: which numbers, and where to change them.
QString caseCollisionMessage(const QString &column, const QStringList &groups, const QString &screen)
{
    return QStringLiteral("无法升级数据库：%1不区分大小写后有重复（%2）。%1不分大小写，必须各不相同："
                          "请先在“%3”中修改重复的编号，再运行升级程序。")
        .arg(column, groups.join(QStringLiteral("；")), screen);
}

QString screenForNumbers(const QString &table)
{
    if (table == QStringLiteral("期刊资料"))
        return QStringLiteral("期刊资料管理");
    if (table == QStringLiteral("音像制品"))
        return QStringLiteral("音像制品、电子资料、物品管理");
    return QStringLiteral("书籍资料管理");
}

// Refuses the upgrade while a unique caseless index cannot be made: two rows whose
// numbers differ only in case. Names up to five such groups.
void checkCaselessUnique(Database &db, const TableDef &t)
{
    for (const IndexDef &ix : t.indexes) {
        if (!ix.unique || !ix.caseless || ix.columns.size() != 1)
            continue;
        const QString column = quoteIdentifier(ix.columns.front());
        const QString table = quoteIdentifier(t.name);
        QSqlQuery dup = db.exec(QStringLiteral("select upper(%1) from %2 where %1 is not null group by upper(%1) "
                                               "having count(*)>1 order by 1 limit 5")
                                    .arg(column, table));
        // Read to the end before the next statement: a server connection streams one result at a time.
        QVariantList keys;
        while (dup.next())
            keys << dup.value(0);
        QStringList groups;
        for (const QVariant &key : keys) {
            QSqlQuery same
                = db.exec(QStringLiteral("select %1 from %2 where upper(%1)=? order by %1").arg(column, table), {key});
            QStringList numbers;
            while (same.next())
                numbers << same.value(0).toString();
            groups << numbers.join(QStringLiteral("、"));
        }
        if (!groups.isEmpty())
            throw Error(caseCollisionMessage(
                QString::fromUtf8(ix.columns.front()), groups, screenForNumbers(QString::fromUtf8(t.name))));
    }
}

// Runs statements that make something the program can go without, in a savepoint: when
// one fails (a server without an extension) the rest are undone and a warning is logged.
void runOptional(Database &db, const QStringList &sql, const QString &what)
{
    Transaction savepoint(db);
    try {
        for (const QString &s : sql)
            db.exec(s);
        savepoint.commit();
    } catch (const DbError &e) {
        qWarning("%s: %s", qUtf8Printable(what), e.what());
    }
}

// The pair table of a column (see pairSearchTable()): contentless, so it holds only the
// index of the pairs, filled from the rows there are and kept by triggers. Made in a
// savepoint; without it two-character searches read the table.
void ensurePairSearch(Database &db, const QString &table, const QString &column)
{
    const QString pairs = pairSearchTable(table, column);
    if (db.hasTable(pairs))
        return;
    const QString p = quoteIdentifier(pairs);
    const QString c = quoteIdentifier(column);
    const QString tb = quoteIdentifier(table);
    const QString drop
        = QStringLiteral(R"(insert into %1(%1, rowid, "b") values ('delete', old."ID", tushu_bigrams(old.%2));)")
              .arg(p, c);
    const QString add
        = QStringLiteral(R"(insert into %1(rowid, "b") values (new."ID", tushu_bigrams(new.%2));)").arg(p, c);
    const QStringList sql {
        QStringLiteral(R"(create virtual table %1 using fts5("b", content='', tokenize='unicode61'))").arg(p),
        QStringLiteral("create trigger %1 after insert on %2 when new.%3 is not null begin %4 end")
            .arg(quoteIdentifier(pairs + "_i"), tb, c, add),
        QStringLiteral("create trigger %1 after delete on %2 when old.%3 is not null begin %4 end")
            .arg(quoteIdentifier(pairs + "_d"), tb, c, drop),
        QStringLiteral("create trigger %1 after update of %3 on %2 begin %4 %5 end")
            .arg(quoteIdentifier(pairs + "_u"), tb, c,
                QStringLiteral("%1").arg(QStringLiteral(
                    R"(insert into %1(%1, rowid, "b") select 'delete', old."ID", tushu_bigrams(old.%2) where old.%2 is not null;)")
                                             .arg(p, c)),
                QStringLiteral(
                    R"(insert into %1(rowid, "b") select new."ID", tushu_bigrams(new.%2) where new.%2 is not null;)")
                    .arg(p, c)),
        QStringLiteral(R"(insert into %1(rowid, "b") select "ID", tushu_bigrams(%2) from %3 where %2 is not null)")
            .arg(p, c, tb)};
    runOptional(db, sql, QStringLiteral("pair search on %1.%2").arg(table, column));
}

// The indexes that serve substring searches on PostgreSQL: pg_trgm's, and that of the pairs.
QString pgSubstringIndex(const QString &table, const QString &column)
{
    return QStringLiteral("ixs_%1_%2").arg(table, column);
}

QString pgPairIndex(const QString &table, const QString &column)
{
    return QStringLiteral("ixs2_%1_%2").arg(table, column);
}

// PostgreSQL's counterpart of bigramTokens(): the distinct pairs of adjacent characters of
// the text in lower case, an array a GIN index holds (see pairSearchTable()). Its cost is set
// low: a search reading the newest rows checks it only on those its like finds, and the
// planner's usual guess for such a function makes it split a short read among workers.
const char *const kPgBigrams
    = "create or replace function tushu_bigrams(t text) returns text[] language sql immutable strict parallel safe "
      "cost 1 as $$ select coalesce(array_agg(distinct substr(s.l, i, 2)), '{}') "
      "from (select lower(t) as l) s, generate_series(1, char_length(s.l) - 1) i $$";

// Makes the substring-search structures the database lacks, each in a savepoint: a server
// without pg_trgm, or a user who may not make functions, simply goes without. An FTS table
// made over existing rows is filled.
void ensureSubstringSearch(Database &db)
{
    for (const TableDef &t : schemaTables()) {
        for (const IndexDef &ix : t.indexes) {
            if (!ix.substring)
                continue;
            const QString table = QString::fromUtf8(t.name);
            const QString column = QString::fromUtf8(ix.columns.front());
            const QString fts = substringSearchTable(table, column);
            const QString f = quoteIdentifier(fts);
            const QString c = quoteIdentifier(column);
            const QString tb = quoteIdentifier(table);
            QStringList sql;
            if (db.isSqlite()) {
                ensurePairSearch(db, table, column);
                if (db.hasTable(fts))
                    continue;
                const QString drop
                    = QStringLiteral(R"(insert into %1(%1, rowid, %2) values ('delete', old."ID", old.%2);)").arg(f, c);
                const QString add = QStringLiteral(R"(insert into %1(rowid, %2) values (new."ID", new.%2);)").arg(f, c);
                sql << QStringLiteral("create virtual table %1 using fts5(%2, content=%3, content_rowid='ID', "
                                      "tokenize='trigram')")
                           .arg(f, c, tb)
                    << QStringLiteral("create trigger %1 after insert on %2 begin %3 end")
                           .arg(quoteIdentifier(fts + "_i"), tb, add)
                    << QStringLiteral("create trigger %1 after delete on %2 begin %3 end")
                           .arg(quoteIdentifier(fts + "_d"), tb, drop)
                    << QStringLiteral("create trigger %1 after update on %2 begin %3 %4 end")
                           .arg(quoteIdentifier(fts + "_u"), tb, drop, add)
                    << QStringLiteral("insert into %1(%1) values ('rebuild')").arg(f);
            } else {
                sql << QStringLiteral("create extension if not exists pg_trgm")
                    << QStringLiteral("create index if not exists %1 on %2 using gin (%3 gin_trgm_ops)")
                           .arg(quoteIdentifier(pgSubstringIndex(table, column)), tb, c);
                if (!db.hasIndex(pgPairIndex(table, column)))
                    runOptional(db,
                        {QString::fromLatin1(kPgBigrams),
                            QStringLiteral("create index if not exists %1 on %2 using gin (tushu_bigrams(%3))")
                                .arg(quoteIdentifier(pgPairIndex(table, column)), tb, c)},
                        QStringLiteral("pair search on %1.%2").arg(table, column));
            }
            runOptional(db, sql, QStringLiteral("substring search on %1.%2").arg(table, column));
        }
    }
}

// The web side's first administrator, while `userlogin` is empty.
void seedWebAdministrator(Database &db, const WebAdministrator &web)
{
    if (db.scalar(QStringLiteral(R"(select count(*) from "userlogin")")).toInt() > 0)
        return;
    db.exec(QStringLiteral(R"(insert into "userlogin" ("username","userpass","初始密码") values (?,?,?))"),
        {web.user, web.password, true});
}

} // namespace

QList<WebAdministrator> webAdministrators(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(select "username","userpass" from "userlogin" order by "ID")"));
    QList<WebAdministrator> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

namespace {

void setVersion(Database &db, int version)
{
    db.exec(QStringLiteral(R"(delete from "schema_info")"));
    db.exec(QStringLiteral(R"(insert into "schema_info" ("version") values (?))"), {version});
}

} // namespace

const std::vector<TableDef> &schemaTables()
{
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

const TableDef *findTable(const QString &name)
{
    for (const TableDef &t : schemaTables()) {
        if (name.compare(QString::fromUtf8(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

bool isSecretColumn(const QString &table, const QString &column)
{
    const TableDef *t = findTable(table);
    if (!t)
        return false;
    return std::any_of(t->columns.begin(), t->columns.end(), [&](const ColumnDef &c) {
        return c.secret && column.compare(QString::fromUtf8(c.name), Qt::CaseInsensitive) == 0;
    });
}

const QStringList &valueListTables()
{
    static const QStringList lists = {
        QStringLiteral("馆藏地"),
        QStringLiteral("存放位置"),
        QStringLiteral("所属语种"),
        QStringLiteral("书籍开本"),
        QStringLiteral("印刷版面"),
        QStringLiteral("单位部门"),
        QStringLiteral("区域类型"),
        QStringLiteral("商品类型"),
        QStringLiteral("密级"),
    };
    return lists;
}

QStringList createTableStatements(const TableDef &table, Database::Kind kind)
{
    QStringList cols;
    for (const ColumnDef &c : table.columns)
        cols << quoteIdentifier(c.name) + QLatin1Char(' ') + columnType(c, kind);
    QStringList out;
    out << QStringLiteral("create table if not exists %1 (%2)")
               .arg(quoteIdentifier(table.name), cols.join(QStringLiteral(", ")));
    for (const IndexDef &ix : table.indexes)
        out << indexStatement(table, ix, kind);
    return out;
}

QString substringSearchTable(const QString &table, const QString &column)
{
    return QStringLiteral("fts_%1_%2").arg(table, column);
}

bool hasSubstringSearch(Database &db, const QString &table, const QString &column)
{
    return db.isSqlite() ? db.hasTable(substringSearchTable(table, column))
                         : db.hasIndex(pgSubstringIndex(table, column));
}

QString pairSearchTable(const QString &table, const QString &column)
{
    return QStringLiteral("fts2_%1_%2").arg(table, column);
}

bool hasPairSearch(Database &db, const QString &table, const QString &column)
{
    return db.isSqlite() ? db.hasTable(pairSearchTable(table, column)) : db.hasIndex(pgPairIndex(table, column));
}

bool isSearchStructure(const QString &table)
{
    return table.startsWith(QLatin1String("fts_")) || table.startsWith(QLatin1String("fts2_"));
}

int storedSchemaVersion(Database &db)
{
    if (!db.hasTable(QStringLiteral("schema_info")))
        return 0;
    return db.scalar(QStringLiteral(R"(select max("version") from "schema_info")")).toInt();
}

WebAdministrator webAdministrator(const IniFile &ini)
{
    return {ini.value(QStringLiteral("web"), QStringLiteral("user"), QStringLiteral("超级用户")),
        ini.value(QStringLiteral("web"), QStringLiteral("password"), QStringLiteral("36036"))};
}

QString newerSchemaMessage(int stored)
{
    return QStringLiteral("数据库版本（%1）比本程序（%2）新，不能用本程序升级：请使用新版的图书馆管理系统！")
        .arg(stored)
        .arg(kSchemaVersion);
}

void createTables(Database &db)
{
    Transaction tx(db);
    for (const TableDef &t : schemaTables()) {
        for (const QString &sql : createTableStatements(t, db.kind()))
            db.exec(sql);
    }
    ensureSubstringSearch(db);
    setVersion(db, kSchemaVersion);
    tx.commit();
}

void createSchema(Database &db, const std::optional<WebAdministrator> &web)
{
    Transaction tx(db);
    createTables(db);
    installDefaults(db);
    if (web)
        seedWebAdministrator(db, *web);
    tx.commit();
}

QStringList upgradeSchema(Database &db, const std::optional<WebAdministrator> &web)
{
    QStringList added;
    Transaction tx(db);
    // Everything that could refuse is asked first, so that a refusal changes nothing.
    const int stored = storedSchemaVersion(db);
    if (stored > kSchemaVersion)
        throw Error(newerSchemaMessage(stored));
    for (const TableDef &t : schemaTables()) {
        if (db.hasTable(QString::fromUtf8(t.name)))
            checkCaselessUnique(db, t);
    }
    for (const TableDef &t : schemaTables()) {
        const QString table = QString::fromUtf8(t.name);
        if (!db.hasTable(table)) {
            for (const QString &sql : createTableStatements(t, db.kind()))
                db.exec(sql);
            added << table;
            continue;
        }
        const QStringList have = db.columns(table);
        for (const ColumnDef &c : t.columns) {
            const QString col = QString::fromUtf8(c.name);
            if (have.contains(col, Qt::CaseInsensitive) || c.kind == ColKind::AutoId)
                continue;
            db.exec(QStringLiteral("alter table %1 add column %2 %3")
                        .arg(quoteIdentifier(t.name), quoteIdentifier(c.name), columnType(c, db.kind())));
            added << table + QLatin1Char('.') + col;
        }
        for (const IndexDef &ix : t.indexes) {
            db.exec(indexStatement(t, ix, db.kind()));
            // The unique caseless index serves the searches the older one served.
            if (ix.unique && ix.caseless)
                db.exec(QStringLiteral("drop index if exists %1").arg(quoteIdentifier(indexName(t, ix, false, true))));
        }
        // Title indexes of older versions: the statistics index begins with their columns; the
        // publisher's index of older versions: the one with the IDs serves its searches.
        if (table == QStringLiteral("书籍资料"))
            for (const QString &older : {QStringLiteral("ix_书籍资料_书籍名称_标准ISBN_作者信息_出版社名"),
                     QStringLiteral("ix_书籍资料_书名排行"), QStringLiteral("ixc_书籍资料_出版社名")})
                db.exec(QStringLiteral("drop index if exists %1").arg(quoteIdentifier(older)));
    }
    // The first administrator of an older database: his password is the settings' one while
    // it is still stored as they gave it.
    if (web && added.contains(QStringLiteral("userlogin.初始密码")))
        db.exec(QStringLiteral(R"(update "userlogin" set "初始密码"=? where "username"=? and "userpass"=?)"),
            {true, web->user, web->password});
    // A database from before the return-mode column lists a reader's loans at return.
    if (added.contains(QStringLiteral("参数设置.还书")))
        db.exec(QStringLiteral(R"(update "参数设置" set "还书"=1)"));
    // Nor had it allowed online renewals: one per loan, as a new library.
    if (added.contains(QStringLiteral("参数设置.网上续借次数")))
        db.exec(QStringLiteral(R"(update "参数设置" set "网上续借次数"=1)"));
    ensureSubstringSearch(db);
    if (stored < kSchemaVersion)
        setVersion(db, kSchemaVersion);
    installDefaults(db);
    if (web)
        seedWebAdministrator(db, *web);
    tx.commit();
    return added;
}

QStringList missingSchemaItems(Database &db)
{
    QStringList missing;
    for (const TableDef &t : schemaTables()) {
        const QString table = QString::fromUtf8(t.name);
        if (!db.hasTable(table)) {
            missing << table;
            continue;
        }
        const QStringList have = db.columns(table);
        for (const ColumnDef &c : t.columns) {
            const QString col = QString::fromUtf8(c.name);
            if (!have.contains(col, Qt::CaseInsensitive))
                missing << table + QLatin1Char('.') + col;
        }
    }
    return missing;
}

} // namespace tushu
