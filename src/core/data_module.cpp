#include "data_module.h"

#include "clock.h"
#include "housekeeping.h"
#include "schema.h"

#include <QFile>
#include <QFileInfo>

namespace tushu {

Tdm::Tdm(const QString &home) : m_library(home), m_config(m_library) {}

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
    const QByteArray head = f.read(64);
    if (head.isEmpty())
        return QStringLiteral("文件是空的：%1").arg(path);
    if (head.startsWith("SQLite format 3"))
        return QStringLiteral("SQLite 数据库：%1").arg(path);
    if (head.mid(4, 15) == "Standard Jet DB")
        return QStringLiteral("%1 是旧版 Access (Jet) 数据库文件，不是 SQLite 数据库").arg(path);
    if (head.mid(4, 15) == "Standard ACE DB")
        return QStringLiteral("%1 是 Access (ACE) 数据库文件，不是 SQLite 数据库").arg(path);
    return QStringLiteral("%1 不是 SQLite 数据库（文件开头：%2）").arg(path, QString::fromLatin1(head.left(16).toHex(' ')));
}

void Tdm::start()
{
    m_messages.clear();
    if (!m_config.isReadable()) {
        message(QStringLiteral("INI文件连接错误！"), m_config.ini().path());
        return;
    }
    m_tc = m_config.tc();
    m_cqb = m_config.cqb();
    m_pass = m_config.pass();
    const int net = m_config.net();

    QString error;
    if (net == 1) {
        m_dateDelimiter = QStringLiteral("'");
        m_embedded = false;
        m_db = Database::openPostgres(m_config.businessServer(), &error);
        if (!m_db)
            message(QStringLiteral("数据库连接错误！"), error);
    } else if (net == 0) {
        m_dateDelimiter = QStringLiteral("#");
        m_embedded = true;
        const QString path = m_library.databasePath();
        m_db = Database::openSqlite(path, false, &error);
        if (!m_db) {
            message(QStringLiteral("数据库连接错误！"), QFileInfo::exists(path) ? describeFile(path) + QStringLiteral("：") + error : error);
            return;
        }
    } else {
        m_dateDelimiter.clear();
    }

    // The remote MARC catalogue is tried quietly; the main window shows the outcome.
    const PgParams remote = m_config.remoteCatalogue();
    if (!remote.host.isEmpty())
        m_allmarc = Database::openGeneric(m_config.remoteCatalogueDriver(), remote, &error);

    if (m_cqb == 1) {
        m_masternew = Database::openGeneric(m_config.extendedCatalogueDriver(), m_config.extendedCatalogue(), &error);
        if (!m_masternew)
            message(QStringLiteral("超强版数据库连接错误！"), error);
    }

    if (m_db) {
        try {
            // Databases this program made are brought up to the current schema; older ones
            // wait for the upgrade command.
            const int version = storedSchemaVersion(*m_db);
            if (version > 0 && version < kSchemaVersion)
                upgradeSchema(*m_db);
            clearExpiredReservations(*m_db, Clock::today());
        } catch (const Error &e) {
            message(e.message());
        }
    }
}

void Tdm::finish()
{
    m_library.promoteLayoutFiles();
}

} // namespace tushu
