#pragma once

#include "config.h"
#include "database.h"
#include "library.h"

#include <QList>
#include <memory>

namespace tushu {

// What start-up has to tell the operator, in the order it happened.
struct StartupMessage {
    QString text;
    // A line of detail for the admin command (what a file is, the engine's own error).
    QString detail;
};

// The data module: the library folder, its configuration, the business database and
// the two optional catalogue connections, and the values fixed at start.
class Tdm {
public:
    explicit Tdm(const QString &home);
    ~Tdm();

    // Whether start() may make the embedded database. Only a new library is made with a
    // new database (tushu-admin init); every other start opens the one that exists.
    enum class Opening { Existing, CreateNew };

    // The start-up sequence: read the configuration, open the connections, clear
    // expired reservations. Messages go to messages(); it never throws. The engine's own
    // text of a failure goes to the library's log (log/database.log), never a password.
    // CreateNew opens (or makes) the business database and stops there.
    void start(Opening opening = Opening::Existing);

    const Library &library() const { return m_library; }
    Config &config() { return m_config; }
    const QList<StartupMessage> &messages() const { return m_messages; }

    // The business connection; nullptr when none could be opened.
    Database *db() const { return m_db.get(); }
    // Another connection to the business database, for a thread of its own (a connection serves
    // only the thread that opened it); nullptr, with error saying why, when it cannot be opened.
    std::unique_ptr<Database> openAnotherConnection(QString *error) const;
    Database *extendedCatalogue() const { return m_masternew.get(); }
    Database *remoteCatalogueDb() const { return m_allmarc.get(); }

    // "#" for the embedded database, "'" for a server, empty without a business database.
    // Statements bind their dates; this stays for callers that show it.
    QString dateDelimiter() const { return m_dateDelimiter; }
    // True for the embedded database.
    bool isEmbedded() const { return m_embedded; }
    bool hasRemoteCatalogue() const { return m_allmarc != nullptr; }
    bool neutralPresentation() const { return m_neutralPresentation; }
    bool extendedCatalogueOn() const { return m_extendedCatalogueOn; }
    QString listMode() const { return m_listMode; }
    bool isLightListMode() const { return m_listMode == QLatin1String("0"); }

    // Promotes the working copies of the grid layouts; run when the program ends.
    void finish();

    // What a file that is not an SQLite database looks like, for the admin command.
    static QString describeFile(const QString &path);

    // The configuration (it may hold the server's password) and the embedded database
    // (readers' personal data, operators' hashes) when users other than the owner may read them.
    QStringList filesReadableByOthers() const;

private:
    void message(const QString &text, const QString &detail = QString());
    void openBusiness(Opening opening);
    void logFailure(const QString &what, const QString &databaseText) const;

    Library m_library;
    Config m_config;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Database> m_masternew;
    std::unique_ptr<Database> m_allmarc;
    QList<StartupMessage> m_messages;
    QString m_dateDelimiter;
    bool m_embedded = true;
    bool m_neutralPresentation = true;
    bool m_extendedCatalogueOn = false;
    QString m_listMode = QStringLiteral("36036");
};

} // namespace tushu
