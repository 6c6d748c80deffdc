#pragma once

#include "database.h"
#include "ini_file.h"
#include "library.h"

namespace tushu {

// The keys of set_ini/init_ini.ini with their defaults. Every getter reads the
// file; a missing or garbled value gives the default.
class Config {
public:
    explicit Config(const Library &library);

    IniFile &ini() { return m_ini; }
    const IniFile &ini() const { return m_ini; }
    bool isReadable() const { return m_ini.isReadable(); }

    // [setnet]
    int net() const; // 0 embedded SQLite, 1 PostgreSQL, other: none
    QString serverHost() const; // sn: the server, optionally host:port
    QString serverUser() const; // sa
    QString serverPassword() const; // pw: handed to the driver only
    QString serverDatabase() const; // dn
    bool extendedCatalogueOn() const; // cqb=1: open the extended catalogue
    // [SetUserInfo]
    bool neutralPresentation() const; // tc=1: the neutral pictures of the login and main window
    // [pw]
    QString listMode() const; // pass: "36036" full list mode, "0" light mode
    bool isLightListMode() const { return listMode() == QLatin1String("0"); }
    // [skin]
    QString skin() const; // skin file name, "无" for none
    bool setSkin(const QString &name);
    // [picturepath]
    QString backgroundPicture() const;
    bool setBackgroundPicture(const QString &name);
    // [SetCard] / [OpenCard]
    int comPort() const;
    bool openCardAtStart() const;
    bool setOpenCardAtStart(bool on);

    // The business database on a server.
    PgParams businessServer() const;
    // Makes the server the business database (net=1 written last). The password is
    // written only when storePassword is set; otherwise pw is emptied and the driver finds
    // it in $PGPASSWORD or ~/.pgpass.
    bool setBusinessServer(const PgParams &server, bool storePassword);
    // The remote MARC catalogue: [allmarc] driver, host, port, user, password, database.
    // An empty host means the library has none.
    QString remoteCatalogueDriver() const;
    PgParams remoteCatalogue() const;
    // The extended catalogue: [masternew] driver, host, port, user, password, database;
    // host, user and password default to those of [setnet]. With driver QSQLITE the database
    // is a file, relative to the library folder.
    QString extendedCatalogueDriver() const;
    PgParams extendedCatalogue() const;

    // Writes a configuration file holding every key with its default.
    static bool writeDefaults(const QString &path);

private:
    IniFile m_ini;
    Library m_library;
};

} // namespace tushu
