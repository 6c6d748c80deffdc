#pragma once

#include "marc.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace tushu::lookup {

// The reading of the online services' pages, apart from the fetching so that it is tested on
// its own. Pages are data: nothing in them is run, and an address taken from a page is used
// only when sameService() accepts it.

// The largest page read (HTML, MARCXML) and the largest cover picture.
inline constexpr qint64 kMaxPageBytes = 1024 * 1024;
inline constexpr qint64 kMaxCoverBytes = 2 * 1024 * 1024;

// A page's bytes as text: the charset of the Content-Type header, else of a <meta> in the
// page, else UTF-8; GBK and GB2312 are read as GB18030.
QString decodePage(const QByteArray &bytes, const QByteArray &contentType);

// The text of an HTML page as a browser shows it, line by line: table rows, <br>, paragraphs
// and block ends break lines, neighbouring cells are joined by a blank, tags are dropped,
// the common entities decoded.
QStringList pageTextLines(const QString &html);

// Whether an address may be followed: http or https, on the configured service's host.
bool sameService(const QUrl &address, const QUrl &service);

// --- the national library's catalogue ---

// The session address of the catalogue's start page: what follows the first "form1 action="
// up to the next ">", without quotes, resolved against the page's address. Empty when the
// marker is missing or the address is not the service's.
QUrl catalogueSession(const QString &html, const QUrl &page, const QUrl &service);
// The search address of a number: session?func=find-m&request=N&find_code=ISB|ISS&FIND_BASE=NLC01.
QUrl catalogueSearch(const QUrl &session, const QString &number, bool issn);
// The number of records a result page says it holds (0 when it says none or cannot be read).
int catalogueRecordCount(const QString &html);
// The MARC view of the record shown in a full view: the link before "标准格式" with its last
// three characters made "001". Empty when the page has none.
QUrl catalogueViewLink(const QString &html, const QUrl &service);
// The first result link of a short result list. Empty when the page has none.
QUrl catalogueResultLink(const QString &html, const QUrl &service);
// The record addresses of a result set of count records: the link without its last 17
// characters, then 000001&format=001, 000002&format=001 ...
QList<QUrl> catalogueRecordLinks(const QUrl &link, int count);
// A record from the lines of a MARC view page; nullopt when no line gives a field.
std::optional<TMarc> catalogueRecord(const QStringList &lines);

// --- the MARC search service ---

// The search page with the site code, and the search of a number on it.
QUrl marcSearchPage(const QUrl &service, const QString &siteCode);
QUrl marcSearchQuery(const QUrl &service, const QString &siteCode, const QString &number);
// The record addresses of a result page (XMLViewer.aspx with each link's query).
QList<QUrl> marcSearchRecordLinks(const QString &html, const QUrl &service);
// The record of a record page: the MARCXML between <record> and </record> of its text.
std::optional<TMarc> marcSearchRecord(const QString &html);

// --- the cover service ---

// The book page of an ISBN: service/isbn/N/.
QUrl coverPage(const QUrl &service, const QString &isbn);
// The cover picture's address on a book page; empty when the page shows none (the default
// picture, no picture block, a number the service does not know).
QUrl coverAddress(const QString &html, const QUrl &service);
// An ISBN as a file name: only digits, X and hyphens; empty otherwise.
QString coverFileStem(const QString &isbn);

} // namespace tushu::lookup
