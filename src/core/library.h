#pragma once

#include <QString>
#include <QStringList>

namespace tushu {

// The library folder: the configuration, the embedded database, layouts,
// pictures, templates and backups all live below it.
class Library {
public:
    explicit Library(QString home);

    // The folder named by "--home DIR" among the arguments, else $TUSHU_HOME, else for an
    // installed program (see installedDataDir) the user's data folder $XDG_DATA_HOME/tushu
    // (~/.local/share/tushu), else the folder of the program file (a build folder).
    static QString resolveHome(const QStringList &arguments, const QString &programDir);
    // The arguments without the first "--home DIR" (or "--home=DIR").
    static QStringList withoutHome(QStringList arguments);
    // The folder of the running program.
    static QString programDir();
    // An installed program has its shipped data in ../share/tushu beside its folder; empty for a
    // program run from its build folder.
    static QString installedDataDir(const QString &programDir);
    // A shipped file or folder (relative to data/: "report/bookCode.json", "web"): the installed
    // copy when the running program has one, else the copy built into the program.
    static QString dataPath(const QString &relative);
    // Makes the library folder when it does not exist yet, readable by its owner only; an existing
    // folder is left as it is unless ownerOnly asks for it to be made owner-only too.
    static bool prepareHome(const QString &home, bool ownerOnly, QString *error = nullptr);

    const QString &home() const { return m_home; }
    // An absolute path for a path relative to the library folder; "\" works as "/".
    QString path(const QString &relative) const;

    QString iniPath() const { return path(QStringLiteral("set_ini/init_ini.ini")); }
    QString databasePath() const { return path(QStringLiteral("excel/excel.cab")); }
    // Where the engines' own texts of database failures are written.
    QString logPath() const { return path(QStringLiteral("log/database.log")); }
    QString layoutPath(const QString &name, bool workingCopy) const;

    // The folders a library has.
    static const QStringList &folders();
    // Creates the missing folders; false when one cannot be made.
    bool createFolders(QString *error = nullptr) const;

    // The grid layouts whose working copies become the saved ones when the program ends.
    static const QStringList &layoutNames();
    // Renames each database/NAMEls.txt to database/NAME.txt; a failed rename is left alone.
    void promoteLayoutFiles() const;

private:
    QString m_home;
};

} // namespace tushu
