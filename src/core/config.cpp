/*
 * Reads and writes the library's INI keys through IniFile. Each getter looks its key up on every
 * call and falls back to a default. businessServer, remoteCatalogue and extendedCatalogue gather
 * connection keys into PgParams. extendedCatalogue starts from businessServer, so keys missing
 * from its section take the [setnet] values. Both catalogues turn an SQLite database name into a
 * path inside the library folder. Setters return whether IniFile stored the value, and
 * writeDefaults writes a complete starting file.
 */
#include "config.h"

#include <QFile>

namespace tushu {

namespace {
// The section shared by the server keys, net and cqb.
const QString kSetnet = QStringLiteral("setnet");
}

Config::Config(const Library &library) : m_ini(library.iniPath()), m_library(library)
{
}

int Config::net() const
{
    return m_ini.intValue(kSetnet, QStringLiteral("net"), 0);
}
QString Config::serverHost() const
{
    return m_ini.value(kSetnet, QStringLiteral("sn"), QString());
}
QString Config::serverUser() const
{
    return m_ini.value(kSetnet, QStringLiteral("sa"), QString());
}
QString Config::serverPassword() const
{
    return m_ini.value(kSetnet, QStringLiteral("pw"), QString());
}
QString Config::serverDatabase() const
{
    return m_ini.value(kSetnet, QStringLiteral("dn"), QString());
}
bool Config::extendedCatalogueOn() const
{
    // Only exactly 1 turns the catalogue on. Any other number, or a missing key, leaves it off.
    return m_ini.intValue(kSetnet, QStringLiteral("cqb"), 0) == 1;
}
bool Config::neutralPresentation() const
{
    // The default is 1, so a file without the key gives the neutral presentation. Only exactly 1
    // counts as on.
    return m_ini.intValue(QStringLiteral("SetUserInfo"), QStringLiteral("tc"), 1) == 1;
}

QString Config::listMode() const
{
    // Only the two list modes mean anything; anything else is the full mode.
    const QString v = m_ini.value(QStringLiteral("pw"), QStringLiteral("pass"), QStringLiteral("36036"));
    // "0" is returned as it is. Any other text, an empty value or a missing key all give the
    // full-mode value.
    return v == QLatin1String("0") ? v : QStringLiteral("36036");
}

QString Config::skin() const
{
    const QString v = m_ini.value(QStringLiteral("skin"), QStringLiteral("s"), QString());
    // An empty or missing value gives "无", the value writeDefaults writes for no skin.
    return v.isEmpty() ? QStringLiteral("无") : v;
}

bool Config::setSkin(const QString &name)
{
    return m_ini.setValue(QStringLiteral("skin"), QStringLiteral("s"), name);
}

QString Config::backgroundPicture() const
{
    return m_ini.value(QStringLiteral("picturepath"), QStringLiteral("pathstr"), QString());
}

bool Config::setBackgroundPicture(const QString &name)
{
    return m_ini.setValue(QStringLiteral("picturepath"), QStringLiteral("pathstr"), name);
}

int Config::comPort() const
{
    return m_ini.intValue(QStringLiteral("SetCard"), QStringLiteral("ComPost"), 0);
}

bool Config::openCardAtStart() const
{
    return m_ini.intValue(QStringLiteral("OpenCard"), QStringLiteral("IsOpenCard"), 0) == 1;
}

bool Config::setOpenCardAtStart(bool on)
{
    return m_ini.setValue(
        QStringLiteral("OpenCard"), QStringLiteral("IsOpenCard"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

PgParams Config::businessServer() const
{
    PgParams p;
    // sn may carry a port after a colon, so it goes through setHostPort rather than straight into
    // host.
    p.setHostPort(serverHost());
    p.user = serverUser();
    p.password = serverPassword();
    p.database = serverDatabase();
    return p;
}

bool Config::setBusinessServer(const PgParams &server, bool storePassword)
{
    // The file may come to hold the password: only its owner reads it.
    if (storePassword && !server.password.isEmpty() && m_ini.exists())
        QFile::setPermissions(m_ini.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // 5432 is PostgreSQL's default port, so it is left out of sn. Host db1 with port 5433 is
    // stored as "db1:5433".
    const QString hostPort
        = server.port == 5432 ? server.host : QStringLiteral("%1:%2").arg(server.host).arg(server.port);
    // The && chain stops at the first failed write, so net=1 is written only after all four server
    // keys were stored. A failure leaves net at its old value.
    return m_ini.setValue(kSetnet, QStringLiteral("sn"), hostPort)
        && m_ini.setValue(kSetnet, QStringLiteral("sa"), server.user)
        && m_ini.setValue(kSetnet, QStringLiteral("pw"), storePassword ? server.password : QString())
        && m_ini.setValue(kSetnet, QStringLiteral("dn"), server.database)
        && m_ini.setValue(kSetnet, QStringLiteral("net"), QStringLiteral("1"));
}

QString Config::remoteCatalogueDriver() const
{
    return m_ini.value(QStringLiteral("allmarc"), QStringLiteral("driver"), QStringLiteral("QPSQL"));
}

PgParams Config::remoteCatalogue() const
{
    const QString s = QStringLiteral("allmarc");
    PgParams p;
    p.host = m_ini.value(s, QStringLiteral("host"), QString());
    // Each key falls back on its own, so a section that names only host keeps the defaults of the
    // other keys.
    p.port = m_ini.intValue(s, QStringLiteral("port"), 1888);
    p.user = m_ini.value(s, QStringLiteral("user"), QStringLiteral("sa"));
    p.password = m_ini.value(s, QStringLiteral("password"), QStringLiteral("574968"));
    p.database = m_ini.value(s, QStringLiteral("database"), QStringLiteral("allmarc"));
    // An SQLite catalogue is a file, named relative to the library folder.
    if (remoteCatalogueDriver() == QLatin1String("QSQLITE"))
        p.database = m_library.path(p.database);
    return p;
}

QString Config::extendedCatalogueDriver() const
{
    return m_ini.value(QStringLiteral("masternew"), QStringLiteral("driver"), QStringLiteral("QPSQL"));
}

PgParams Config::extendedCatalogue() const
{
    const QString s = QStringLiteral("masternew");
    PgParams p = businessServer();
    // A missing or empty host keeps the business host and port. A given host replaces them through
    // setHostPort before port is read.
    if (const auto host = m_ini.value(s, QStringLiteral("host")); host && !host->isEmpty())
        p.setHostPort(*host);
    // The port key defaults to whatever p holds after the host step. A port given with the
    // [masternew] host survives when there is no port key.
    p.port = m_ini.intValue(s, QStringLiteral("port"), p.port);
    p.user = m_ini.value(s, QStringLiteral("user"), p.user);
    p.password = m_ini.value(s, QStringLiteral("password"), p.password);
    // Unlike host, user and password, the database name does not take the [setnet] dn; it has its
    // own default.
    p.database = m_ini.value(s, QStringLiteral("database"), QStringLiteral("masternew"));
    // An SQLite catalogue is a file, named relative to the library folder.
    if (extendedCatalogueDriver() == QLatin1String("QSQLITE"))
        p.database = m_library.path(p.database);
    return p;
}

bool Config::writeDefaults(const QString &path)
{
    static const char *text = "; 图书馆管理系统 configuration. Every path is relative to the library folder.\n"
                              "[setnet]\n"
                              "; 0 = embedded database excel/excel.cab, 1 = PostgreSQL server\n"
                              "net=0\n"
                              "; server (host or host:port), user, password and database name when net=1\n"
                              "sn=\n"
                              "sa=\n"
                              "pw=\n"
                              "dn=\n"
                              "; 1 = open the extended catalogue database (section [masternew])\n"
                              "cqb=0\n"
                              "\n[SetUserInfo]\n"
                              "; 1 = neutral presentation (no skin, no help and skin menus, no status bar)\n"
                              "tc=1\n"
                              "\n[pw]\n"
                              "; 36036 = full list mode, 0 = light list mode for large tables\n"
                              "pass=36036\n"
                              "\n[skin]\n"
                              "s=无\n"
                              "\n[picturepath]\n"
                              "pathstr=\n"
                              "\n[SetCard]\n"
                              "ComPost=0\n"
                              "; card reader: none, or simulated (the card is the file devices/card.bin)\n"
                              "Reader=none\n"
                              "\n[OpenCard]\n"
                              "IsOpenCard=0\n"
                              "\n[allmarc]\n"
                              "; remote MARC catalogue; leave host empty when the library has none, or\n"
                              "; driver=QSQLITE with database= the file, relative to the library folder\n"
                              "driver=QPSQL\n"
                              "host=\n"
                              "port=1888\n"
                              "user=sa\n"
                              "password=574968\n"
                              "database=allmarc\n"
                              "\n[web]\n"
                              "; the first administrator of the library's web side (table userlogin); change\n"
                              "; the password before the web side goes live\n"
                              "user=超级用户\n"
                              "password=36036\n"
                              "\n[tools]\n"
                              "; the programs of the menu entries 记事本 and 计算器\n"
                              "notepad=mousepad\n"
                              "calculator=galculator\n"
                              "\n[masternew]\n"
                              "; extended catalogue: QPSQL on a server (host, user and password default to those of\n"
                              "; [setnet]), or QSQLITE with database= the file, relative to the library folder\n"
                              "driver=QPSQL\n"
                              "database=masternew\n";
    QFile f(path);
    // Truncate overwrites an existing file in full.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The file may hold passwords: only its owner reads it.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // write returns the number of bytes written, or -1 on failure, so only a positive count is
    // reported as success.
    return f.write(text) > 0;
}

} // namespace tushu
