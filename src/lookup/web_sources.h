#pragma once

#include "lookup_settings.h"
#include "lookup_source.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>
#include <functional>

class QNetworkReply;

namespace tushu::lookup {

// The online services as plain HTTP clients. Every page is size-capped and read as data;
// redirects and addresses taken from pages are followed only on the service's own host; a
// page that fails, is refused, or is not understood is asked for again a bounded number of
// times and then counts as not found; every run ends with finished().
class WebSource : public LookupSource {
    Q_OBJECT
public:
    WebSource(QString name, QUrl service, QObject *parent = nullptr);

    const QUrl &service() const { return m_service; }
    // The time one request may take, in milliseconds.
    void setRequestTimeout(int ms) { m_requestTimeout = ms; }

protected:
    struct Page {
        bool ok = false;
        QByteArray bytes;
        QByteArray contentType;
        QUrl url; // after redirects
        QString error;
        QString text() const;
    };
    using PageHandler = std::function<void(const Page &)>;

    // Fetches an address of the service; the handler runs once, unless the run ends first.
    void fetch(const QUrl &url, qint64 maxBytes, PageHandler done);
    void abort() override;

    // How many times a page is asked for again before its number counts as not found.
    static constexpr int kRetries = 2;

    // The walk through the numbers: searchCurrent() works on identifiers()[m_position].
    virtual void searchCurrent() = 0;
    void restart();
    void nextNumber();
    // After a failed page: false when the number may be tried again, true when it was given
    // up (reported not found, and the walk moved on).
    bool giveUp();

    int m_position = 0;
    int m_tries = 0;

private:
    QUrl m_service;
    QNetworkAccessManager m_network;
    QList<QPointer<QNetworkReply>> m_replies;
    int m_requestTimeout = 10000;
    int m_generation = 0;
};

// The national library's catalogue (the main service): the session from the start page /F,
// then for each number the search page, a result list or a full view, and the MARC view of
// each record found, rebuilt as CNMARC.
class CatalogueWebSource : public WebSource {
    Q_OBJECT
public:
    explicit CatalogueWebSource(QUrl service, QObject *parent = nullptr);
    bool canSearch(LookupKey key) const override;
    // The session address of the last start page (empty until one was read).
    const QUrl &session() const { return m_session; }

protected:
    void run() override;

private:
    void getSession(const std::function<void()> &then);
    void searchCurrent() override;
    void searchPage(const Page &page);
    void retryCurrent();
    void readRecord(const QUrl &url, const QString &id, int tries, const std::function<void()> &then);
    void readQueue();

    QUrl m_session;
    bool m_sessionRenewed = false;
    QList<QPair<QUrl, QString>> m_queue; // record addresses still to read, with their number
};

// The MARC search service: the search of each number on its search page, then the MARCXML
// record page of each hit.
class MarcSearchSource : public WebSource {
    Q_OBJECT
public:
    MarcSearchSource(QUrl service, QString siteCode, QObject *parent = nullptr);
    bool canSearch(LookupKey key) const override;

protected:
    void run() override;

private:
    void searchCurrent() override;
    void readQueue();

    QString m_siteCode;
    QList<QPair<QUrl, QString>> m_queue;
};

// The cover service: the book page of each ISBN, the cover picture on it. A picture is kept
// only when it decodes as an image within the size cap: it goes to smallFolder/<ISBN>.jpg
// (written whole or not at all), and the larger one to largeFolder/<ISBN>.jpg when it can be
// had. Each record reported has 图片 = <ISBN>.jpg and 文件 = the file written.
class CoverSource : public WebSource {
    Q_OBJECT
public:
    CoverSource(QUrl service, QString smallFolder, QString largeFolder, QObject *parent = nullptr);
    bool canSearch(LookupKey key) const override;

protected:
    void run() override;

private:
    void searchCurrent() override;

    QString m_small;
    QString m_large;
};

// Writes picture bytes as a JPEG file, whole or not at all. False when they are no picture.
bool storeCoverPicture(const QByteArray &bytes, const QString &path);

} // namespace tushu::lookup
