/*
 * Fetches pages from online catalogue and cover services and turns them into look-up records, one
 * identifier at a time. fetch() refuses addresses and redirects off the service, caps bodies while
 * they arrive, and drops each handler once abort() bumps m_generation or the run stops. Subclasses
 * walk identifiers() with m_position and m_tries: run() calls restart() and searchCurrent(), and
 * each answer reports, queues record addresses and calls nextNumber(), or retries through
 * giveUp(). Past the last identifier the queued record pages are read in turn and finish() ends
 * the run.
 */
#include "web_sources.h"

#include "web_pages.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrlQuery>

namespace tushu::lookup {

namespace {

constexpr int kMaxRedirects = 5;
// What a reply holds unread at the most.
constexpr qint64 kReadBufferBytes = 64 * 1024;

// Texts by which a search page reached through a find_code query says the number matched nothing.
const QStringList kNotFoundMarkers
    = {QStringLiteral("没有找到任何匹配记录"), QStringLiteral("没有搜索到任何匹配的记录")};

// Compares the fully encoded address, so a search redirected straight to a record's view is
// recognised from page.url after redirects.
bool isMarcView(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded).endsWith(QLatin1String("format=001"));
}

} // namespace

QString WebSource::Page::text() const
{
    return decodePage(bytes, contentType);
}

WebSource::WebSource(QString name, QUrl service, QObject *parent)
    : LookupSource(std::move(name), parent), m_service(std::move(service))
{
    m_network.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

void WebSource::fetch(const QUrl &url, qint64 maxBytes, PageHandler done)
{
    // A refused address still answers through the event loop, never inside fetch() itself; the
    // generation and isRunning() checks drop that answer when abort() came in between.
    if (!sameService(url, m_service)) {
        Page refused;
        refused.error = QStringLiteral("refused address");
        const int generation = m_generation;
        QMetaObject::invokeMethod(
            this,
            [this, done, refused, generation] {
                if (generation == m_generation && isRunning())
                    done(refused);
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(m_requestTimeout);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("tushu"));
    QNetworkReply *reply = m_network.get(request);
    // Read as it comes, a little at a time: without a bound the reply buffers whatever the
    // server sends (an endless chunked body) before anyone counts it.
    reply->setReadBufferSize(kReadBufferBytes);
    // Tracked so abort() can stop replies still open; a QPointer turns null once its reply is
    // deleted.
    m_replies << reply;
    const int generation = m_generation;
    // Shared by the handlers below, each holding its own copy of the pointers: the bytes so far
    // and whether the cap was passed.
    auto received = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    // A body announced or received past the cap ends the request there.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge, maxBytes](qint64 got, qint64 total) {
        if (!*tooLarge && (got > maxBytes || total > maxBytes)) {
            *tooLarge = true;
            reply->abort();
        }
    });
    // Under the user-verified policy set in the constructor a redirect goes ahead only when
    // redirectAllowed() is emitted; one to another host aborts the reply, which then finishes with
    // an error.
    connect(reply, &QNetworkReply::redirected, reply, [this, reply](const QUrl &to) {
        if (sameService(to, m_service))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, received, tooLarge, maxBytes] {
        if (*tooLarge)
            return;
        // Checked before reading: with maxBytes 1000 and 900 bytes held, 200 more available end
        // the request instead of growing the buffer to 1100.
        if (received->size() + reply->bytesAvailable() > maxBytes) {
            *tooLarge = true;
            reply->abort();
            return;
        }
        received->append(reply->readAll());
    });
    // Removal and deleteLater come before the generation check, so a stale reply is still cleaned
    // up even though its handler is skipped.
    connect(reply, &QNetworkReply::finished, this, [this, reply, received, tooLarge, generation, done, maxBytes] {
        m_replies.removeAll(reply);
        reply->deleteLater();
        if (generation != m_generation || !isRunning())
            return;
        Page page;
        page.url = reply->url();
        page.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        // Bytes still buffered at the end are taken under the same cap; an aborted reply is closed
        // and skipped here.
        if (reply->isOpen() && !*tooLarge) {
            if (received->size() + reply->bytesAvailable() <= maxBytes)
                received->append(reply->readAll());
            else
                *tooLarge = true;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The cap is tested first because aborting sets an error of its own, which would otherwise
        // hide the reason.
        if (*tooLarge)
            page.error = QStringLiteral("too large");
        else if (reply->error() != QNetworkReply::NoError)
            page.error = reply->errorString();
        else if (status < 200 || status >= 300)
            page.error = QStringLiteral("HTTP %1").arg(status);
        else
            page.ok = true;
        if (page.ok)
            page.bytes = *received;
        done(page);
    });
}

void WebSource::abort()
{
    // Every pending finished handler and queued refusal compares against this counter and returns
    // without calling its handler.
    ++m_generation;
    // Works on a copy, because aborting a reply can run its finished handler at once, and that
    // handler removes the reply from m_replies.
    const auto replies = m_replies;
    m_replies.clear();
    for (const QPointer<QNetworkReply> &r : replies) {
        if (r) {
            r->abort();
            r->deleteLater();
        }
    }
}

void WebSource::restart()
{
    m_position = 0;
    m_tries = 0;
}

void WebSource::nextNumber()
{
    ++m_position;
    m_tries = 0;
    searchCurrent();
}

bool WebSource::giveUp()
{
    // With kRetries 2 the first two failures return false and the third gives up, so a number is
    // fetched three times at most before it is reported not found.
    if (++m_tries <= kRetries)
        return false;
    reportNotFound(identifiers().at(m_position));
    nextNumber();
    return true;
}

// --- the national library's catalogue ---

CatalogueWebSource::CatalogueWebSource(QUrl service, QObject *parent)
    : WebSource(QStringLiteral("nlc"), std::move(service), parent)
{
}

bool CatalogueWebSource::canSearch(LookupKey key) const
{
    return key != LookupKey::Title;
}

void CatalogueWebSource::run()
{
    restart();
    m_sessionRenewed = false;
    m_queue.clear();
    // A session read in an earlier run is reused; only the renewal flag and the queue start
    // afresh.
    if (m_session.isEmpty())
        getSession([this] { searchCurrent(); });
    else
        searchCurrent();
}

void CatalogueWebSource::getSession(const std::function<void()> &then)
{
    const QUrl start = service().resolved(QUrl(QStringLiteral("/F")));
    fetch(start, kMaxPageBytes, [this, then](const Page &page) {
        // catalogueSession() reads the session address from the start page; an empty one ends the
        // run through fail() instead of searching.
        m_session = page.ok ? catalogueSession(page.text(), page.url, service()) : QUrl();
        if (m_session.isEmpty()) {
            fail(QStringLiteral("无法连接到联机书目服务！"));
            return;
        }
        then();
    });
}

void CatalogueWebSource::searchCurrent()
{
    const QStringList ids = identifiers();
    if (m_position >= ids.size()) {
        readQueue();
        return;
    }
    // Search pages fill progress 10 to 50: with 4 numbers, position 2 gives 10 + 40*2/4 = 30; the
    // queued record pages later report 80.
    emit progress(10 + 40 * m_position / int(ids.size()));
    const QString number = normalizedIdentifier(ids.at(m_position));
    if (number.isEmpty()) {
        reportNotFound(ids.at(m_position));
        nextNumber();
        return;
    }
    fetch(catalogueSearch(m_session, number, key() == LookupKey::Issn), kMaxPageBytes,
        [this](const Page &page) { searchPage(page); });
}

void CatalogueWebSource::searchPage(const Page &page)
{
    const QString id = identifiers().at(m_position);
    if (!page.ok) {
        retryCurrent();
        return;
    }
    const QString html = page.text();
    // The search landed directly on a record's view; that address is read again as a record.
    if (isMarcView(page.url)) {
        readRecord(page.url, id, kRetries, [this] { nextNumber(); });
        return;
    }
    if (QUrlQuery(page.url).hasQueryItem(QStringLiteral("find_code"))) {
        for (const QString &marker : kNotFoundMarkers) {
            if (html.contains(marker)) {
                reportNotFound(id);
                nextNumber();
                return;
            }
        }
    }
    // Paging images mark a result list: its count and result link give the record addresses,
    // queued and read after all numbers.
    if (html.contains(QLatin1String("f-next-page-dim.gif")) || html.contains(QLatin1String("f-next-page.gif"))) {
        const int count = catalogueRecordCount(html);
        const QUrl link = catalogueResultLink(html, service());
        if (count > 0 && !link.isEmpty()) {
            for (const QUrl &u : catalogueRecordLinks(link, count))
                m_queue.append({u, id});
            nextNumber();
            return;
        }
    } else if (!html.contains(QLatin1String("f-next-record.gif"))) {
        const QUrl view = catalogueViewLink(html, service());
        if (!view.isEmpty()) {
            readRecord(view, id, kRetries, [this] { nextNumber(); });
            return;
        }
    } else {
        // A full view with a next-record image: several hits are queued like a list, a single one
        // is read at once.
        const int count = catalogueRecordCount(html);
        const QUrl view = catalogueViewLink(html, service());
        if (!view.isEmpty()) {
            if (count > 1) {
                for (const QUrl &u : catalogueRecordLinks(view, count))
                    m_queue.append({u, id});
                nextNumber();
            } else {
                readRecord(view, id, kRetries, [this] { nextNumber(); });
            }
            return;
        }
    }
    // A page none of the rules knows: an expired session, a refusal, a page half sent.
    retryCurrent();
}

void CatalogueWebSource::retryCurrent()
{
    if (giveUp())
        return;
    // The second try starts from a new session, once per run.
    if (m_tries == kRetries && !m_sessionRenewed) {
        // m_tries equals kRetries after the second failed page, so the new session precedes the
        // last attempt; m_sessionRenewed allows one renewal per run.
        m_sessionRenewed = true;
        m_session.clear();
        getSession([this] { searchCurrent(); });
        return;
    }
    searchCurrent();
}

void CatalogueWebSource::readRecord(const QUrl &url, const QString &id, int tries, const std::function<void()> &then)
{
    // tries counts down from kRetries: a page that fails or holds no record is fetched again until
    // it reaches 0, and then() runs either way, so the walk or queue continues without a record.
    fetch(url, kMaxPageBytes, [this, url, id, tries, then](const Page &page) {
        std::optional<TMarc> record;
        if (page.ok)
            record = catalogueRecord(pageTextLines(page.text()));
        if (record) {
            report(recordFromMarc(*record, key(), id, name()));
        } else if (tries > 0) {
            // A record page without a record is asked for again, a bounded number of times.
            readRecord(url, id, tries - 1, then);
            return;
        }
        then();
    });
}

void CatalogueWebSource::readQueue()
{
    if (m_queue.isEmpty()) {
        finish();
        return;
    }
    emit progress(80);
    // Record pages are read one at a time, each continuing the queue when done; finish() comes
    // only once it is empty.
    const auto [url, id] = m_queue.takeFirst();
    readRecord(url, id, kRetries, [this] { readQueue(); });
}

// --- the MARC search service ---

MarcSearchSource::MarcSearchSource(QUrl service, QString siteCode, QObject *parent)
    : WebSource(QStringLiteral("marcsearch"), std::move(service), parent), m_siteCode(std::move(siteCode))
{
}

bool MarcSearchSource::canSearch(LookupKey key) const
{
    return key != LookupKey::Title;
}

void MarcSearchSource::run()
{
    restart();
    m_queue.clear();
    searchCurrent();
}

void MarcSearchSource::searchCurrent()
{
    const QStringList ids = identifiers();
    if (m_position >= ids.size()) {
        readQueue();
        return;
    }
    const QString id = ids.at(m_position);
    const QString number = normalizedIdentifier(id);
    if (number.isEmpty()) {
        reportNotFound(id);
        nextNumber();
        return;
    }
    fetch(marcSearchQuery(service(), m_siteCode, number), kMaxPageBytes, [this, id](const Page &page) {
        const QString html = page.ok ? page.text() : QString();
        // The not-found text settles the number at once; pages that show neither this nor record
        // links are retried.
        if (page.ok && html.contains(QStringLiteral("未找到该文献"))) {
            reportNotFound(id);
            nextNumber();
            return;
        }
        const QList<QUrl> links = page.ok ? marcSearchRecordLinks(html, service()) : QList<QUrl> {};
        if (!links.isEmpty()) {
            for (const QUrl &u : links)
                m_queue.append({u, id});
            nextNumber();
            return;
        }
        // Refused (系统拒绝该项访问), failed or not understood: asked again, then not found.
        if (!giveUp())
            searchCurrent();
    });
}

void MarcSearchSource::readQueue()
{
    if (m_queue.isEmpty()) {
        finish();
        return;
    }
    const auto [url, id] = m_queue.takeFirst();
    // No retry here: a record page that fails or does not parse is skipped without a not-found
    // report.
    fetch(url, kMaxPageBytes, [this, id](const Page &page) {
        if (page.ok) {
            if (const std::optional<TMarc> record = marcSearchRecord(page.text()))
                report(recordFromMarc(*record, key(), id, name()));
        }
        readQueue();
    });
}

// --- the cover service ---

bool storeCoverPicture(const QByteArray &bytes, const QString &path)
{
    // Empty or over-cap bytes are rejected before any decoding.
    if (bytes.isEmpty() || bytes.size() > kMaxCoverBytes)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // A picture that claims to be huge is not decoded at all.
    const QSize size = reader.size();
    // reader.size() reads only the header; an unknown size lets decoding go ahead, a known one
    // over 4000 on either side stops it.
    if (size.isValid() && (size.width() > 4000 || size.height() > 4000))
        return false;
    const QByteArray format = reader.format();
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    // JPEG bytes are written as received; any other format is re-encoded at quality 90, so a
    // written file is JPEG.
    QByteArray jpeg = bytes;
    if (format != "jpeg" && format != "jpg") {
        jpeg.clear();
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        if (!image.save(&out, "JPEG", 90))
            return false;
    }
    // QSaveFile replaces path only on commit(), so a failed write leaves any earlier file in
    // place.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
        return false;
    return file.commit();
}

CoverSource::CoverSource(QUrl service, QString smallFolder, QString largeFolder, QObject *parent)
    : WebSource(QStringLiteral("cover"), std::move(service), parent),
      m_small(std::move(smallFolder)),
      m_large(std::move(largeFolder))
{
}

bool CoverSource::canSearch(LookupKey key) const
{
    return key == LookupKey::Isbn;
}

void CoverSource::run()
{
    restart();
    searchCurrent();
}

void CoverSource::searchCurrent()
{
    const QStringList ids = identifiers();
    if (m_position >= ids.size()) {
        finish();
        return;
    }
    // Progress rises with position: 3 of 10 numbers done gives 30.
    emit progress(100 * m_position / int(ids.size()));
    const QString id = ids.at(m_position);
    const QString stem = coverFileStem(id);
    const QString number = normalizedIdentifier(id);
    if (stem.isEmpty() || number.isEmpty()) {
        reportNotFound(id);
        nextNumber();
        return;
    }
    fetch(coverPage(service(), number), kMaxPageBytes, [this, id, stem](const Page &page) {
        // Only the book page is retried; failures on the pictures count as not found at once.
        if (!page.ok) {
            if (!giveUp())
                searchCurrent();
            return;
        }
        const QUrl picture = coverAddress(page.text(), service());
        if (picture.isEmpty()) {
            reportNotFound(id);
            nextNumber();
            return;
        }
        fetch(picture, kMaxCoverBytes, [this, id, stem, picture](const Page &image) {
            const QString small = QDir(m_small).filePath(stem + QStringLiteral(".jpg"));
            if (!image.ok || !storeCoverPicture(image.bytes, small)) {
                reportNotFound(id);
                nextNumber();
                return;
            }
            // The larger address comes from the small one by text replacement and still goes
            // through fetch()'s host check.
            const QUrl large(picture.toString().replace(QStringLiteral("lpic"), QStringLiteral("mpic")));
            fetch(large, kMaxCoverBytes, [this, id, stem, small](const Page &big) {
                // A large picture that fails, or no large folder, still reports the record, with
                // 文件 naming the small file.
                if (big.ok && !m_large.isEmpty())
                    storeCoverPicture(big.bytes, QDir(m_large).filePath(stem + QStringLiteral(".jpg")));
                LookupRecord r;
                r.identifier = id;
                r.source = name();
                r.values.insert(QStringLiteral("图片"), stem + QStringLiteral(".jpg"));
                r.values.insert(QStringLiteral("文件"), small);
                report(r);
                nextNumber();
            });
        });
    });
}

} // namespace tushu::lookup
