#pragma once

#include "database.h"
#include "lookup_source.h"

#include <QDateTime>

namespace tushu::lookup {

// The look-ups in databases: the library's own catalogue (书籍资料), the pre-cataloguing table
// (书籍预编), the remote catalogue (allmarc: table bookinfo, with NotFind for what it lacks) and
// the extended catalogue (masternew: masterdb for books, masterdbqk for periodicals). Each
// gives the row's values by the columns of the row being catalogued; every value is bound.

enum class CatalogueTable { Books, PreCatalogue };

// Rows of 书籍资料 or 书籍预编 whose 标准ISBN (or 书籍名称) is the text; an ISBN is also
// matched in its 13-digit form. At most `limit` rows.
QList<LookupRecord> findInCatalogue(
    Database &db, CatalogueTable table, LookupKey key, const QString &text, int limit = 50);

// Rows of bookinfo by IsbnNo, or by Title (equal, or starting with the text when fuzzy: then
// at most 5 rows).
QList<LookupRecord> findInRemoteCatalogue(Database &db, LookupKey key, const QString &text, bool fuzzy = false);
// Tells the remote catalogue an ISBN it does not have: a NotFind row with the time.
void reportToNotFind(Database &db, const QString &isbn, const QDateTime &when);

// Rows of masterdb (ISBN, or Title) or of masterdbqk (ISSN).
QList<LookupRecord> findInExtendedCatalogue(Database &db, LookupKey key, const QString &text);

// The book search of the extended catalogue (超强版): masterdb rows whose 条形码 (BarCode), 书名拼音
// (TitleFirst), 书籍名称 (Title) or ISBN equals the text, or holds it anywhere when fuzzy. At most
// 1000 rows; each has the book's values and 条形码.
enum class ExtendedBookKey { BarCode, Pinyin, Title, Isbn };
QList<LookupRecord> searchExtendedBooks(Database &db, ExtendedBookKey key, const QString &text, bool fuzzy);

// A database look-up as a source. The database may be missing (the remote catalogue is not
// reachable, the extended one not configured): the run then fails with the system's message.
class CatalogueSource : public LookupSource {
    Q_OBJECT
public:
    enum class Kind { Books, PreCatalogue, Remote, Extended };
    CatalogueSource(Kind kind, Database *db, QObject *parent = nullptr);

    bool canSearch(LookupKey key) const override;
    // Title searches by prefix, at most 5 rows (remote catalogue).
    void setFuzzy(bool fuzzy) { m_fuzzy = fuzzy; }
    // Whether an ISBN the remote catalogue lacks is written to NotFind (on by default).
    void setReportNotFound(bool on) { m_reportNotFound = on; }

    static QString sourceName(Kind kind);

protected:
    void run() override;

private:
    Kind m_kind;
    Database *m_db;
    bool m_fuzzy = false;
    bool m_reportNotFound = true;
};

} // namespace tushu::lookup
