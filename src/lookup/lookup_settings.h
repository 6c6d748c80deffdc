#pragma once

#include "config.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace tushu::lookup {

// A Z39.50 or SRU target of the configuration.
struct Z3950Target {
    enum class Protocol { Z3950, Sru };
    QString name; // shown to the operator and given to tushu-admin lookup --source
    QString host;
    int port = 210;
    QString database = QStringLiteral("Default");
    QString syntax = QStringLiteral("UNIMARC"); // UNIMARC (CNMARC) or USMARC (MARC 21)
    QString charset = QStringLiteral("UTF-8"); // of the records: UTF-8 or GB18030
    Protocol protocol = Protocol::Z3950;
    int maxRecords = 10; // records taken per search

    bool isMarc21() const;
    // Whether the values can be used: a host name, a port, a database and a known syntax.
    QString problem() const;
};

// The addresses of the online services. An empty address means the service is not used.
struct OnlineServices {
    QUrl catalogue; // the national library's catalogue (main service)
    QUrl marcSearch; // the MARC search service
    QString siteCode; // its 16-character site code
    QUrl cover; // the cover service
    QUrl imageSearch; // a web image search, opened in the desktop's browser with word=<ISBN>
    int timeoutSeconds = 20; // a whole run of a service
};

// [z3950] count=N, then one section [z3950_1] ... [z3950_N] per target with name, host, port,
// database, syntax, charset, protocol (z3950 or sru) and records.
QList<Z3950Target> loadTargets(const Config &config);
bool saveTargets(Config &config, const QList<Z3950Target> &targets);

// [lookup] catalogue, marcsearch, sitecode, cover, imagesearch, timeout.
OnlineServices loadServices(const Config &config);
bool saveServices(Config &config, const OnlineServices &services);

// An address typed for a service: only http and https with a host are taken.
QUrl serviceAddress(const QString &text);

// The image search address of an ISBN: the configured address with word=<ISBN>, URL-encoded;
// empty without an address or an ISBN.
QUrl imageSearchAddress(const OnlineServices &services, const QString &isbn);

} // namespace tushu::lookup
