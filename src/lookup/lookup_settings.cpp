/*
 * Reads and writes the lookup configuration through the Config's IniFile. Targets live in numbered
 * sections [z3950_1] to [z3950_N], counted by the count key of [z3950], and the service addresses
 * live in one [lookup] section. Loading clamps each number into a range and drops any target whose
 * values fail problem(), so every target loadTargets returns passes that check. Addresses pass
 * through serviceAddress on load, so a stored value that is not http or https with a host reads
 * back empty, which means the service is not used. Each save returns false once one write fails.
 */
#include "lookup_settings.h"

#include <QUrlQuery>

namespace tushu::lookup {

namespace {

const QString kLookup = QStringLiteral("lookup");
const QString kTargets = QStringLiteral("z3950");

QString section(int i)
{
    // Sections are numbered from 1: target 0 of a list is written to z3950_1.
    return QStringLiteral("z3950_%1").arg(i);
}

} // namespace

bool Z3950Target::isMarc21() const
{
    // Either name of MARC 21 counts, in any case; UNIMARC and CNMARC both give false.
    return syntax.compare(QLatin1String("USMARC"), Qt::CaseInsensitive) == 0
        || syntax.compare(QLatin1String("MARC21"), Qt::CaseInsensitive) == 0;
}

QString Z3950Target::problem() const
{
    // The same four syntaxes the dialog's combo box offers; the syntax is upper-cased before the
    // test, so "usmarc" passes.
    static const QStringList syntaxes
        = {QStringLiteral("UNIMARC"), QStringLiteral("CNMARC"), QStringLiteral("USMARC"), QStringLiteral("MARC21")};
    // The checks run in order and the first failing one's message is returned; an empty string
    // means the target can be used.
    if (name.trimmed().isEmpty())
        return QStringLiteral("请输入名称！");
    if (host.trimmed().isEmpty() || host.contains(QLatin1Char(' ')) || host.contains(QLatin1Char('/')))
        return QStringLiteral("请输入正确的主机地址！");
    // Port 0 and port 65536 are both refused here.
    if (port <= 0 || port > 65535)
        return QStringLiteral("端口号不正确！");
    if (database.trimmed().isEmpty() || database.contains(QLatin1Char(' ')))
        return QStringLiteral("请输入数据库名！");
    if (!syntaxes.contains(syntax.toUpper()))
        return QStringLiteral("记录格式只能是 UNIMARC、CNMARC、USMARC 或 MARC21！");
    return {};
}

QList<Z3950Target> loadTargets(const Config &config)
{
    const IniFile &ini = config.ini();
    QList<Z3950Target> out;
    // The count is clamped to 0..50, so a stored 1000 reads only sections 1 to 50 and a negative
    // count reads none.
    const int count = qBound(0, ini.intValue(kTargets, QStringLiteral("count"), 0), 50);
    for (int i = 1; i <= count; ++i) {
        Z3950Target t;
        const QString s = section(i);
        t.name = ini.value(s, QStringLiteral("name"), QString()).trimmed();
        t.host = ini.value(s, QStringLiteral("host"), QString()).trimmed();
        t.port = ini.intValue(s, QStringLiteral("port"), 210);
        t.database = ini.value(s, QStringLiteral("database"), QStringLiteral("Default")).trimmed();
        // The syntax is stored upper-cased, while the charset is kept as written.
        t.syntax = ini.value(s, QStringLiteral("syntax"), QStringLiteral("UNIMARC")).trimmed().toUpper();
        t.charset = ini.value(s, QStringLiteral("charset"), QStringLiteral("UTF-8")).trimmed();
        // Any protocol value other than "sru", in any case, and a missing key as well, means
        // Z39.50.
        t.protocol = ini.value(s, QStringLiteral("protocol"), QStringLiteral("z3950")).trimmed().toLower()
                == QLatin1String("sru")
            ? Z3950Target::Protocol::Sru
            : Z3950Target::Protocol::Z3950;
        // The record count is clamped to 1..50, so 0 reads as 1 and 80 reads as 50.
        t.maxRecords = qBound(1, ini.intValue(s, QStringLiteral("records"), 10), 50);
        // A target that fails problem() is skipped without a message, so the list can be shorter
        // than count.
        if (t.problem().isEmpty())
            out << t;
    }
    return out;
}

bool saveTargets(Config &config, const QList<Z3950Target> &targets)
{
    IniFile &ini = config.ini();
    bool ok = true;
    for (int i = 0; i < targets.size(); ++i) {
        const Z3950Target &t = targets.at(i);
        const QString s = section(i + 1);
        // The && chain short-circuits: after the first failed write nothing more is written and ok
        // stays false.
        ok = ok && ini.setValue(s, QStringLiteral("name"), t.name.trimmed())
            && ini.setValue(s, QStringLiteral("host"), t.host.trimmed())
            && ini.setValue(s, QStringLiteral("port"), QString::number(t.port))
            && ini.setValue(s, QStringLiteral("database"), t.database.trimmed())
            && ini.setValue(s, QStringLiteral("syntax"), t.syntax.trimmed().toUpper())
            && ini.setValue(s, QStringLiteral("charset"), t.charset.trimmed())
            && ini.setValue(s, QStringLiteral("protocol"),
                t.protocol == Z3950Target::Protocol::Sru ? QStringLiteral("sru") : QStringLiteral("z3950"))
            && ini.setValue(s, QStringLiteral("records"), QString::number(t.maxRecords));
    }
    // The count is written last, and only when every target's values were written.
    return ok && ini.setValue(kTargets, QStringLiteral("count"), QString::number(targets.size()));
}

QUrl serviceAddress(const QString &text)
{
    // StrictMode refuses malformed text instead of repairing it; empty text has no host and so
    // gives an empty QUrl.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return {};
    return url;
}

OnlineServices loadServices(const Config &config)
{
    const IniFile &ini = config.ini();
    OnlineServices s;
    s.catalogue = serviceAddress(ini.value(kLookup, QStringLiteral("catalogue"), QString()));
    s.marcSearch = serviceAddress(ini.value(kLookup, QStringLiteral("marcsearch"), QString()));
    // The site code is cut to 64 characters, the same limit the dialog's field has.
    s.siteCode = ini.value(kLookup, QStringLiteral("sitecode"), QString()).trimmed().left(64);
    s.cover = serviceAddress(ini.value(kLookup, QStringLiteral("cover"), QString()));
    s.imageSearch = serviceAddress(ini.value(kLookup, QStringLiteral("imagesearch"), QString()));
    // The timeout is clamped to 2..300 seconds, the dialog's spin box range; a stored 1 reads as
    // 2.
    s.timeoutSeconds = qBound(2, ini.intValue(kLookup, QStringLiteral("timeout"), 20), 300);
    return s;
}

bool saveServices(Config &config, const OnlineServices &s)
{
    IniFile &ini = config.ini();
    // An unused service holds an empty QUrl, whose toString() is empty, so it is written as an
    // empty value.
    return ini.setValue(kLookup, QStringLiteral("catalogue"), s.catalogue.toString())
        && ini.setValue(kLookup, QStringLiteral("marcsearch"), s.marcSearch.toString())
        && ini.setValue(kLookup, QStringLiteral("sitecode"), s.siteCode.trimmed())
        && ini.setValue(kLookup, QStringLiteral("cover"), s.cover.toString())
        && ini.setValue(kLookup, QStringLiteral("imagesearch"), s.imageSearch.toString())
        && ini.setValue(kLookup, QStringLiteral("timeout"), QString::number(s.timeoutSeconds));
}

QUrl imageSearchAddress(const OnlineServices &services, const QString &isbn)
{
    const QString value = isbn.trimmed();
    // An ISBN longer than 20 characters after trimming gives no address.
    if (services.imageSearch.isEmpty() || value.isEmpty() || value.size() > 20)
        return {};
    QUrl url = services.imageSearch;
    QUrlQuery q(url);
    // The value is percent-encoded first; any query items already in the configured address are
    // kept and word is added to them.
    q.addQueryItem(QStringLiteral("word"), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(q);
    return url;
}

} // namespace tushu::lookup
