/*
 * Tdm opens and holds the program's database connections from the library's configuration. start
 * reads the INI's presentation and list-mode settings and opens the business database through
 * openBusiness: embedded SQLite at net=0, PostgreSQL at net=1. It then may open the remote MARC
 * catalogue and the extended catalogue, and finally upgrades a schema this program made and clears
 * expired reservations. Problems are not thrown but collected as text and detail pairs in
 * m_messages, which start empties first. Connection failures also go to the log through
 * logFailure.
 */
#include "data_module.h"

#include "clock.h"
#include "housekeeping.h"
#include "log_file.h"
#include "schema.h"

#include <QFile>
#include <QFileInfo>

namespace tushu {

// Only the library folder and its configuration are set up here; no database is opened until
// start.
Tdm::Tdm(const QString &home) : m_library(home), m_config(m_library)
{
}

Tdm::~Tdm() = default;

void Tdm::message(const QString &text, const QString &detail)
{
    m_messages.append({text, detail});
}

QString Tdm::describeFile(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        return QStringLiteral("文件不存在：%1").arg(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("文件无法读取：%1").arg(path);
    // 64 bytes cover every signature checked below. The Access signatures start at offset 4, so
    // mid(4, 15) takes exactly their 15 bytes.
    const QByteArray head = f.read(64);
    if (head.isEmpty())
        return QStringLiteral("文件是空的：%1").arg(path);
    if (head.startsWith("SQLite format 3"))
        return QStringLiteral("SQLite 数据库：%1").arg(path);
    if (head.mid(4, 15) == "Standard Jet DB")
        return QStringLiteral("%1 是旧版 Access (Jet) 数据库文件，不是 SQLite 数据库").arg(path);
    if (head.mid(4, 15) == "Standard ACE DB")
        return QStringLiteral("%1 是 Access (ACE) 数据库文件，不是 SQLite 数据库").arg(path);
    // An unknown header is shown as its first 16 bytes in hex, so the message still says something
    // about the file.
    return QStringLiteral("%1 不是 SQLite 数据库（文件开头：%2）")
        .arg(path, QString::fromLatin1(head.left(16).toHex(' ')));
}

void Tdm::logFailure(const QString &what, const QString &databaseText) const
{
    // An empty driver text means there is nothing to log.
    if (!databaseText.isEmpty())
        appendLog(m_library.logPath(), what + QStringLiteral(" -- ") + databaseText, m_config.serverPassword());
}

std::unique_ptr<Database> Tdm::openAnotherConnection(QString *error) const
{
    QString databaseText;
    // m_embedded is set by openBusiness, so this opens the kind of database start chose; it needs
    // start to have run.
    std::unique_ptr<Database> db = m_embedded
        ? Database::openSqlite(m_library.databasePath(), false, error, &databaseText)
        : Database::openPostgres(m_config.businessServer(), error, &databaseText);
    if (db)
        db->setLogFile(m_library.logPath());
    else
        logFailure(QStringLiteral("connect"), databaseText);
    return db;
}

void Tdm::openBusiness(Opening opening)
{
    const int net = m_config.net();
    QString error;
    QString databaseText;
    if (net == 1) {
        m_dateDelimiter = QStringLiteral("'");
        m_embedded = false;
        m_db = Database::openPostgres(m_config.businessServer(), &error, &databaseText);
        if (!m_db) {
            logFailure(QStringLiteral("connect"), databaseText);
            message(QStringLiteral("数据库连接错误！"), error);
        }
    } else if (net == 0) {
        m_dateDelimiter = QStringLiteral("#");
        m_embedded = true;
        const QString path = m_library.databasePath();
        const QFileInfo file(path);
        // With Opening::Existing, a missing or zero-length file is refused here, before any open
        // is tried, with a hint to run init.
        if (opening == Opening::Existing && (!file.exists() || (file.isFile() && file.size() == 0))) {
            message(QStringLiteral("数据库文件不存在或为空！"),
                path + QStringLiteral("（新图书馆请先运行 tushu-admin init）"));
            return;
        }
        m_db = Database::openSqlite(path, opening == Opening::CreateNew, &error, &databaseText);
        if (!m_db) {
            logFailure(QStringLiteral("open ") + path, databaseText);
            const QString what = describeFile(path);
            // When describeFile recognises a real SQLite file, the driver's error is added to the
            // description. Otherwise the description replaces it; for example, an Access file is
            // named as such.
            message(QStringLiteral("数据库连接错误！"),
                what.startsWith(QLatin1String("SQLite")) ? what + QStringLiteral("：") + error : what);
        }
    } else {
        m_dateDelimiter.clear();
        // value_or shows the raw text of net, or an empty text when the key is missing.
        message(QStringLiteral("配置文件中 net=%1 不是有效的值，没有打开业务数据库！")
                    .arg(m_config.ini().value(QStringLiteral("setnet"), QStringLiteral("net")).value_or(QString())),
            QStringLiteral("net=0 使用内置数据库 excel/excel.cab，net=1 使用 PostgreSQL 服务器（sn、sa、pw、dn）；"
                           "配置文件：%1")
                .arg(m_config.ini().path()));
    }
    if (!m_db)
        return;
    m_db->setLogFile(m_library.logPath());
    // A connection to a database with no tables is dropped, so the rest of start sees no business
    // database.
    if (opening == Opening::Existing && !m_db->hasTables()) {
        // An empty database is a library that was never made: only init makes one.
        m_db.reset();
        message(m_embedded ? QStringLiteral("数据库文件不存在或为空！") : QStringLiteral("数据库不存在或为空！"),
            (m_embedded ? m_library.databasePath() : m_config.businessServer().database)
                + QStringLiteral("（新图书馆请先运行 tushu-admin init）"));
    }
}

void Tdm::start(Opening opening)
{
    m_messages.clear();
    if (!m_config.isReadable()) {
        message(QStringLiteral("INI文件连接错误！"), m_config.ini().path());
        return;
    }
    m_neutralPresentation = m_config.neutralPresentation();
    m_extendedCatalogueOn = m_config.extendedCatalogueOn();
    m_listMode = m_config.listMode();
    openBusiness(opening);
    // CreateNew stops after the business database, and so does embedded mode when it failed to
    // open. A failed PostgreSQL connection still goes on to the catalogues.
    if (opening == Opening::CreateNew || (m_config.net() == 0 && !m_db))
        return;

    QString error;
    // The remote MARC catalogue is tried quietly; the main window shows the outcome.
    const PgParams remote = m_config.remoteCatalogue();
    const bool remoteFile = m_config.remoteCatalogueDriver() == QLatin1String("QSQLITE");
    // A file catalogue is tried only when the file exists, and a server catalogue only when a host
    // is set. A failure leaves m_allmarc empty without a message.
    if (remoteFile ? QFileInfo(remote.database).isFile() : !remote.host.isEmpty())
        m_allmarc = Database::openGeneric(m_config.remoteCatalogueDriver(), remote, &error);

    if (m_extendedCatalogueOn) {
        QString databaseText;
        m_masternew = Database::openGeneric(
            m_config.extendedCatalogueDriver(), m_config.extendedCatalogue(), &error, &databaseText);
        if (!m_masternew) {
            logFailure(QStringLiteral("connect masternew"), databaseText);
            message(QStringLiteral("超强版数据库连接错误！"), error);
        }
    }

    if (m_db) {
        try {
            // Databases this program made are brought up to the current schema; older ones
            // wait for the upgrade command.
            const int version = storedSchemaVersion(*m_db);
            // A stored version of 0 or less is left alone, as is one at or above kSchemaVersion.
            if (version > 0 && version < kSchemaVersion)
                upgradeSchema(*m_db, webAdministrator(m_config.ini()));
            retryOnConflict(*m_db, [&] { clearExpiredReservations(*m_db, Clock::today()); });
        } catch (const Error &e) {
            message(e.message());
        }
    }
}

QStringList Tdm::filesReadableByOthers() const
{
    QStringList files {m_config.ini().path()};
    // The database file is checked only in embedded mode, and only when the configuration could be
    // read.
    if (m_config.isReadable() && m_config.net() == 0)
        files << m_library.databasePath();
    QStringList out;
    for (const QString &f : files) {
        const QFileInfo fi(f);
        // A file is listed when its group or others may read it, for example mode 0640.
        if (fi.exists() && (fi.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
            out << f;
    }
    return out;
}

void Tdm::finish()
{
    // finish only hands the layout files to the library; no connection is closed here.
    m_library.promoteLayoutFiles();
}

} // namespace tushu
