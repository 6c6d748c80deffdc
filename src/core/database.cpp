#include "database.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

namespace tushu {

namespace {

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("tushu_%1").arg(counter.fetchAndAddOrdered(1));
}

bool isUnique(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("23505") || code == QLatin1String("2067")
        || e.databaseText().contains(QLatin1String("UNIQUE constraint failed"));
}

QString errorText(const QSqlError &e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    return text;
}

} // namespace

void PgParams::setHostPort(const QString &hostPort)
{
    const QString t = hostPort.trimmed();
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int p = colon > 0 ? t.mid(colon + 1).toInt(&ok) : 0;
    if (colon > 0 && ok && p > 0 && p < 65536) {
        host = t.left(colon);
        port = p;
    } else {
        host = t;
    }
}

PgParams PgParams::fromConnectionString(const QString &text)
{
    PgParams p;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = part.left(eq).trimmed();
        const QString value = part.mid(eq + 1).trimmed();
        if (key == QLatin1String("host"))
            p.host = value;
        else if (key == QLatin1String("port"))
            p.port = value.toInt();
        else if (key == QLatin1String("user"))
            p.user = value;
        else if (key == QLatin1String("password"))
            p.password = value;
        else if (key == QLatin1String("dbname"))
            p.database = value;
    }
    return p;
}

Database::Database(Kind kind, QString name) : m_kind(kind), m_name(std::move(name)) {}

Database::~Database()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_name, false);
}

std::unique_ptr<Database> Database::openSqlite(const QString &path, bool create, QString *error)
{
    const QFileInfo fi(path);
    if (!create && !fi.exists()) {
        if (error)
            *error = QStringLiteral("数据库文件不存在：%1").arg(path);
        return nullptr;
    }
    std::unique_ptr<Database> d(new Database(Kind::SQLite, nextConnectionName()));
    d->m_filePath = fi.absoluteFilePath();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->m_name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        if (error)
            *error = errorText(db.lastError());
        return nullptr;
    }
    try {
        // Reading the catalogue is what tells an SQLite file from any other file.
        d->scalar(QStringLiteral("select count(*) from sqlite_master"));
        d->exec(QStringLiteral("pragma journal_mode=wal"));
        d->exec(QStringLiteral("pragma synchronous=normal"));
        d->exec(QStringLiteral("pragma foreign_keys=off"));
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return nullptr;
    }
    return d;
}

std::unique_ptr<Database> Database::openGeneric(const QString &driver, const PgParams &params, QString *error)
{
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        if (error)
            *error = QStringLiteral("没有数据库驱动：%1").arg(driver);
        return nullptr;
    }
    const Kind kind = driver == QLatin1String("QSQLITE") ? Kind::SQLite : Kind::PostgreSQL;
    std::unique_ptr<Database> d(new Database(kind, nextConnectionName()));
    d->m_pg = params;
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, d->m_name);
    db.setHostName(params.host);
    if (params.port > 0)
        db.setPort(params.port);
    db.setUserName(params.user);
    db.setPassword(params.password);
    db.setDatabaseName(params.database);
    if (driver == QLatin1String("QPSQL"))
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        if (error)
            *error = errorText(db.lastError());
        return nullptr;
    }
    return d;
}

std::unique_ptr<Database> Database::openPostgres(const PgParams &params, QString *error)
{
    auto d = openGeneric(QStringLiteral("QPSQL"), params, error);
    if (d) {
        try {
            d->exec(QStringLiteral("set client_min_messages to warning"));
        } catch (const DbError &e) {
            if (error)
                *error = e.message();
            return nullptr;
        }
    }
    return d;
}

void Database::raise(const QSqlQuery &query) const
{
    const QSqlError e = query.lastError();
    throw DbError(errorText(e), e.nativeErrorCode(), isUnique(e));
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (params.isEmpty()) {
        if (!q.exec(sql))
            raise(q);
        return q;
    }
    if (!q.prepare(sql))
        raise(q);
    for (const QVariant &v : params)
        q.addBindValue(v);
    if (!q.exec())
        raise(q);
    return q;
}

PreparedStatement Database::prepare(const QString &sql)
{
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        raise(q);
    return PreparedStatement(this, std::move(q));
}

void PreparedStatement::exec()
{
    if (!m_db)
        throw Error(QStringLiteral("没有准备好的数据库语句。"));
    if (!m_query.exec())
        m_db->raise(m_query);
}

int Database::execAffected(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(sql, params);
    return q.numRowsAffected();
}

QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(sql, params);
    if (q.next())
        return q.value(0);
    return {};
}

qint64 Database::insertReturningId(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(sql, params);
    if (!q.next())
        throw Error(QStringLiteral("新记录没有返回编号。"));
    return q.value(0).toLongLong();
}

bool Database::hasTable(const QString &table) const
{
    auto *self = const_cast<Database *>(this);
    if (isSqlite())
        return self->scalar(QStringLiteral("select count(*) from sqlite_master where type='table' and name=?"), {table}).toInt() > 0;
    return self->scalar(QStringLiteral("select count(*) from information_schema.tables "
                                       "where table_schema=current_schema() and table_name=?"),
                        {table}).toInt() > 0;
}

QStringList Database::columns(const QString &table) const
{
    auto *self = const_cast<Database *>(this);
    QStringList out;
    QSqlQuery q = isSqlite()
        ? self->exec(QStringLiteral("select name from pragma_table_info(?)"), {table})
        : self->exec(QStringLiteral("select column_name from information_schema.columns "
                                    "where table_schema=current_schema() and table_name=? order by ordinal_position"),
                     {table});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

bool Database::hasColumn(const QString &table, const QString &column) const
{
    return columns(table).contains(column, Qt::CaseInsensitive);
}

void Database::begin()
{
    if (m_depth == 0)
        exec(isSqlite() ? QStringLiteral("begin immediate") : QStringLiteral("begin"));
    else
        exec(QStringLiteral("savepoint sp%1").arg(m_depth));
    ++m_depth;
}

void Database::commit()
{
    if (m_depth <= 0)
        throw Error(QStringLiteral("没有进行中的事务。"));
    if (m_depth == 1)
        exec(QStringLiteral("commit"));
    else
        exec(QStringLiteral("release savepoint sp%1").arg(m_depth - 1));
    --m_depth;
}

void Database::rollback()
{
    if (m_depth <= 0)
        return;
    --m_depth;
    if (m_depth == 0) {
        exec(QStringLiteral("rollback"));
    } else {
        exec(QStringLiteral("rollback to savepoint sp%1").arg(m_depth));
        exec(QStringLiteral("release savepoint sp%1").arg(m_depth));
    }
}

QString likeEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString quoteIdentifier(const QString &name)
{
    QString out = name;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString quoteIdentifier(const QString &table, const QString &column)
{
    return quoteIdentifier(table) + QLatin1Char('.') + quoteIdentifier(column);
}

} // namespace tushu
