/*
 * Sets up a library: prepares the home folder, writes a default configuration when none exists and
 * installs the label templates. Then it opens the database with CreateNew and creates the schema
 * unless the 管理员 table is already there.
 */
#include "library_init.h"

#include "config.h"
#include "label_template.h"
#include "library_start.h"
#include "schema.h"

#include <QFileInfo>

using namespace tushu;

bool prepareLibraryFolder(const Library &library, QTextStream &out, QTextStream &err)
{
    QString error;
    // Both steps report their reason through one error string, which is printed once.
    if (!Library::prepareHome(library.home(), true, &error) || !library.createFolders(&error)) {
        err << error << "\n";
        return false;
    }
    // An existing configuration file is never overwritten, and its path is printed only when it
    // was written.
    if (!QFileInfo::exists(library.iniPath())) {
        if (!Config::writeDefaults(library.iniPath())) {
            err << "无法写入配置文件：" << library.iniPath() << "\n";
            return false;
        }
        out << "配置文件：" << library.iniPath() << "\n";
    }
    printing::installDefaultTemplates(library);
    return true;
}

std::unique_ptr<Tdm> initLibrary(const Library &library, QTextStream &out, QTextStream &err)
{
    if (!prepareLibraryFolder(library, out, err))
        return nullptr;
    // The one place a database is made: every other start opens the one that exists.
    auto dm = startLibrary(library, err, Tdm::Opening::CreateNew);
    if (!dm)
        return nullptr;
    Database *db = dm->db();
    try {
        // Only the 管理员 table is tested to decide whether the schema exists.
        if (!db->hasTable(QStringLiteral("管理员"))) {
            createSchema(*db, webAdministrator(dm->config().ini()));
            // The name printed is the database file path for SQLite and otherwise the database
            // name from the business server settings.
            out << "新建数据库：" << (db->isSqlite() ? library.databasePath() : dm->config().businessServer().database)
                << "\n";
        } else {
            out << "数据库已经存在，未改动。\n";
        }
    } catch (const Error &e) {
        err << e.message() << "\n";
        return nullptr;
    }
    return dm;
}
