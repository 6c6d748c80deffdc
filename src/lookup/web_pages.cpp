/*
 * Reads the pages of the national library's catalogue, the MARC search service and the cover
 * service into addresses and records, separately from fetching them. decodePage turns bytes into
 * text. pageTextLines flattens HTML into the lines a browser would show: ElementFinder drops
 * scripts and styles and keeps pre blocks, withoutTags removes tags, and decodeEntities decodes
 * entities. The per-service readers find their data by fixed markers and line positions of those
 * pages' layouts, and addresses read out of a page pass sameService before they are returned. Only
 * compiled regular expressions outlive a call.
 */
#include "web_pages.h"

#include "error.h"
#include "lookup_record.h"
#include "marc_xml.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrlQuery>

namespace tushu::lookup {

namespace {

// A result line must start with this after trimming; its link runs from here up to the next `">`.
const QString kResultLinkMarker = QStringLiteral(R"(<TD class=td1 vAlign=top width="38%"><A href=")");
const QString kMarcSearchLinkMarker = QStringLiteral(
    R"(<TD class=TextContent width="100%">&nbsp;<IMG src="images/doctype1.gif">&nbsp;<A class=LinkContent href=")");
// A line holding any one of these layouts' markers carries the record count after its first '/'.
const QStringList kCountMarkers
    = {QStringLiteral(R"(<DIV style="Z-INDEX: 1; POSITION: absolute; TOP: 336px" id=Layer1>记录)"),
        QStringLiteral(R"(<TD class=nlctd1>记录)"),
        QStringLiteral(R"(<DIV id=Layer1 style="Z-INDEX: 1; POSITION: absolute; TOP: 336px">记录)")};
// Records taken from one result set at the most.
constexpr int kMaxRecordsPerNumber = 20;

// Numeric entities are decoded in one pass, then the named ones, with &amp; last so that
// "&amp;lt;" yields "&lt;" and not "<". The digit limits keep the value within uint before the
// range check.
QString decodeEntities(QString s)
{
    static const QRegularExpression numeric(QStringLiteral("&#(x[0-9A-Fa-f]{1,6}|[0-9]{1,7});"));
    QString out;
    qsizetype last = 0;
    auto it = numeric.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(s).mid(last, m.capturedStart() - last);
        const QString n = m.captured(1);
        bool ok = false;
        const uint code = n.startsWith(QLatin1Char('x')) ? n.mid(1).toUInt(&ok, 16) : n.toUInt(&ok, 10);
        // A code point that is zero, beyond Unicode or unprintable is dropped, except 0x1F, which
        // becomes a blank.
        if (ok && code > 0 && code < 0x110000 && QChar::isPrint(char32_t(code)))
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        else if (ok && code == 0x1F)
            out += QLatin1Char(' ');
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    out.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return out;
}

// Removes every quote, not only the outer ones, then trims again for blanks that were inside the
// quotes.
QString withoutQuotes(QString s)
{
    s = s.trimmed();
    s.remove(QLatin1Char('"'));
    s.remove(QLatin1Char('\''));
    return s.trimmed();
}

// An address written in a page, resolved against the service and accepted only on it.
QUrl followable(const QString &text, const QUrl &service)
{
    const QString clean = withoutQuotes(decodeEntities(text));
    // Empty text and text over 2000 characters give no address.
    if (clean.isEmpty() || clean.size() > 2000)
        return {};
    const QUrl url = service.resolved(QUrl(clean));
    return sameService(url, service) ? url : QUrl();
}

QString serviceBase(const QUrl &service)
{
    return service.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

} // namespace

QString decodePage(const QByteArray &bytes, const QByteArray &contentType)
{
    static const QRegularExpression charsetRe(
        QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_-]+)"), QRegularExpression::CaseInsensitiveOption);
    // The charset is looked for in the header first, then in the page's first 2048 bytes read as
    // Latin-1. Any charset other than the three GB names, or none, is read as UTF-8.
    QString charset = charsetRe.match(QString::fromLatin1(contentType)).captured(1);
    if (charset.isEmpty())
        charset = charsetRe.match(QString::fromLatin1(bytes.left(2048))).captured(1);
    charset = charset.toLower();
    if (charset == QLatin1String("gbk") || charset == QLatin1String("gb2312") || charset == QLatin1String("gb18030")) {
        QStringDecoder d("GB18030");
        return d.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Whether text[at..] starts with the word (case-insensitive) and the word ends there.
bool startsWithWord(const QString &text, qsizetype at, QLatin1StringView word)
{
    // mid() is clamped at the end of the text, so a shorter remainder never compares equal to the
    // word.
    if (QStringView(text).mid(at, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype after = at + word.size();
    // The name must end at a non-word character: "<script>" and "<script src" match, "<scripts"
    // does not.
    return after >= text.size() || !isWordChar(text.at(after));
}

// The elements <name ...>…</name> of a page (script, style, pre): where each starts, where its
// content starts and ends, and where it ends, each element ending at the first closing tag of
// its name. The search never reads text it has passed again, so a hostile page (thousands of
// unclosed <script>) takes time in proportion to its size.
class ElementFinder {
public:
    struct Span {
        qsizetype start = 0, contentStart = 0, contentEnd = 0, end = 0;
    };

    // m_unclosed holds one flag per name: true once no closing tag of that name is known to exist
    // after a point reached.
    ElementFinder(const QString &text, QList<QLatin1StringView> names)
        : m_text(text), m_names(std::move(names)), m_unclosed(m_names.size(), false)
    {
    }

    // The first element starting at or after from.
    bool next(qsizetype from, Span &out)
    {
        while (from < m_text.size()) {
            const qsizetype open = m_text.indexOf(QLatin1Char('<'), from);
            if (open < 0)
                return false;
            // from moves past this '<' before any name is tried, so each '<' is examined once.
            from = open + 1;
            for (qsizetype n = 0; n < m_names.size(); ++n) {
                // A name with no closing tag left is skipped at every later '<', so its failing
                // search is not repeated.
                if (m_unclosed.at(n) || !startsWithWord(m_text, open + 1, m_names.at(n)))
                    continue;
                const qsizetype gt = closingBracket(open + 1 + m_names.at(n).size());
                // With no '>' after this '<', no later element can complete either.
                if (gt < 0)
                    return false;
                qsizetype closeStart = 0;
                const qsizetype end = closingTag(n, gt + 1, closeStart);
                // The remaining names are still tried at the same '<'.
                if (end < 0) {
                    // No closing tag after this one: none after any later one either.
                    m_unclosed[n] = true;
                    continue;
                }
                out = {open, gt + 1, closeStart, end};
                return true;
            }
        }
        return false;
    }

private:
    // The first '>' at or after from; the answer for one position is the answer for every
    // position up to it, so a run of '<' without '>' is read once.
    qsizetype closingBracket(qsizetype from)
    {
        // The cached answer holds for any from between the last search start and the '>' it found,
        // or for any later from when none was found. With '<' at 10, 20 and 30 and the first '>'
        // at 100, the search from 11 scans to 100 and the searches from 21 and 31 reuse it.
        if (m_bracketFrom >= 0 && from >= m_bracketFrom && (m_bracket < 0 || from <= m_bracket))
            return m_bracket;
        m_bracketFrom = from;
        m_bracket = m_text.indexOf(QLatin1Char('>'), from);
        return m_bracket;
    }

    // The end of the first "</name" + blanks + ">" at or after from; -1 when there is none.
    qsizetype closingTag(qsizetype n, qsizetype from, qsizetype &closeStart) const
    {
        const QString marker = QStringLiteral("</") + m_names.at(n);
        // A candidate such as "</scripts>" or "</script x>" is rejected and the search resumes one
        // character after its start; "</script  >" is accepted.
        for (qsizetype at = from;;) {
            const qsizetype c = m_text.indexOf(marker, at, Qt::CaseInsensitive);
            if (c < 0)
                return -1;
            qsizetype i = c + marker.size();
            while (i < m_text.size() && m_text.at(i).isSpace())
                ++i;
            if (i < m_text.size() && m_text.at(i) == QLatin1Char('>')) {
                closeStart = c;
                return i + 1;
            }
            at = c + 1;
        }
    }

    // A reference: the text passed in must outlive the finder.
    const QString &m_text;
    QList<QLatin1StringView> m_names;
    QList<bool> m_unclosed;
    qsizetype m_bracketFrom = -1;
    qsizetype m_bracket = -1;
};

// The text with its tags read: the end of a cell followed by the start of the next is one
// blank, a line-breaking tag a line end, any other tag nothing. Each tag is read once.
QString withoutTags(const QString &s)
{
    // All three patterns are anchored, so they must match a whole tag.
    static const QRegularExpression cellEnd(
        QStringLiteral("^</t[dh]\\s*>$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cellStart(
        QStringLiteral("^<t[dh]\\b[^>]*>$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression breaks(
        QStringLiteral(
            "^(?:<br\\s*/?>|</tr\\s*>|</p\\s*>|</div\\s*>|</li\\s*>|</h[1-6]\\s*>|</table\\s*>|<hr\\b[^>]*>)$"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(s.size());
    qsizetype at = 0;
    while (at < s.size()) {
        const qsizetype open = s.indexOf(QLatin1Char('<'), at);
        const qsizetype gt = open < 0 ? -1 : s.indexOf(QLatin1Char('>'), open);
        // A '<' with no later '>' ends tag reading; the rest is copied as text.
        if (gt < 0) {
            out += QStringView(s).mid(at);
            break;
        }
        out += QStringView(s).mid(at, open - at);
        const QString tag = s.mid(open, gt + 1 - open);
        at = gt + 1;
        // A cell end followed, past blanks, by a cell start consumes both tags and the blanks
        // between them and gives one blank: "<td>a</td> <td>b</td>" becomes "a b".
        if (cellEnd.match(tag).hasMatch()) {
            qsizetype next = at;
            while (next < s.size() && s.at(next).isSpace())
                ++next;
            const qsizetype nextGt
                = next < s.size() && s.at(next) == QLatin1Char('<') ? s.indexOf(QLatin1Char('>'), next) : -1;
            if (nextGt >= 0 && cellStart.match(s.mid(next, nextGt + 1 - next)).hasMatch()) {
                out += QLatin1Char(' ');
                at = nextGt + 1;
                continue;
            }
        }
        // A cell end not followed by a cell start is not a break and so gives nothing.
        if (breaks.match(tag).hasMatch())
            out += QLatin1Char('\n');
    }
    return out;
}

} // namespace

QStringList pageTextLines(const QString &html)
{
    static const QRegularExpression blank(QStringLiteral("\\s+"));

    // Scripts and styles are not text.
    QString s;
    s.reserve(html.size());
    {
        ElementFinder scripts(html, {QLatin1StringView("script"), QLatin1StringView("style")});
        ElementFinder::Span e;
        qsizetype last = 0;
        // Each script or style element is dropped with its tags. One with no closing tag is not
        // matched and stays as text.
        while (scripts.next(last, e)) {
            s += QStringView(html).mid(last, e.start - last);
            last = e.end;
        }
        s += QStringView(html).mid(last);
    }
    // Outside <pre> line ends are blanks, as a browser shows them; a <pre> keeps its lines.
    QString flowed;
    ElementFinder pre(s, {QLatin1StringView("pre")});
    ElementFinder::Span e;
    qsizetype last = 0;
    while (pre.next(last, e)) {
        // Outside pre, runs of white space, line ends included, become one blank, so only tags
        // break lines.
        flowed += s.mid(last, e.start - last).replace(blank, QStringLiteral(" "));
        // The pre tags are dropped and the content is framed by line ends. Removing '\r' lets CRLF
        // content split into clean lines. The content still goes through tag removal and entity
        // decoding below.
        flowed += QLatin1Char('\n') + s.mid(e.contentStart, e.contentEnd - e.contentStart).remove(QLatin1Char('\r'))
            + QLatin1Char('\n');
        last = e.end;
    }
    flowed += s.mid(last).replace(blank, QStringLiteral(" "));
    QStringList lines;
    // Entities are decoded after tags are removed, so an escaped "&lt;b&gt;" survives as the
    // literal text "<b>" rather than being read as a tag.
    for (const QString &line : withoutTags(flowed).split(QLatin1Char('\n')))
        lines << decodeEntities(line).trimmed();
    return lines;
}

// Only scheme and host are checked. The port and path are not compared, and an address without a
// host (a relative one) is refused.
bool sameService(const QUrl &address, const QUrl &service)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    if (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))
        return false;
    return address.host().compare(service.host(), Qt::CaseInsensitive) == 0;
}

QUrl catalogueSession(const QString &html, const QUrl &page, const QUrl &service)
{
    const QString marker = QStringLiteral("form1 action=");
    // Only the first, case-sensitive occurrence of the marker is used.
    const qsizetype at = html.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype from = at + marker.size();
    const qsizetype end = html.indexOf(QLatin1Char('>'), from);
    if (end < 0)
        return {};
    // A quoted address ends at its quote, a bare one at the first blank.
    QString raw = html.mid(from, end - from).trimmed();
    if (raw.startsWith(QLatin1Char('"')) || raw.startsWith(QLatin1Char('\''))) {
        const qsizetype close = raw.indexOf(raw.at(0), 1);
        // A quote that is never closed leaves everything after it, up to the '>'.
        raw = close > 0 ? raw.mid(1, close - 1) : raw.mid(1);
    } else {
        const qsizetype blank = raw.indexOf(QLatin1Char(' '));
        if (blank > 0)
            raw = raw.left(blank);
    }
    const QString text = withoutQuotes(decodeEntities(raw));
    if (text.isEmpty() || text.size() > 2000)
        return {};
    // Resolved against the page's own address, not the service's.
    const QUrl url = page.resolved(QUrl(text));
    return sameService(url, service) ? url : QUrl();
}

QUrl catalogueSearch(const QUrl &session, const QString &number, bool issn)
{
    // setQuery replaces any query the session address already has.
    QUrl url = session;
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("func"), QStringLiteral("find-m"));
    q.addQueryItem(QStringLiteral("request"), QString::fromLatin1(QUrl::toPercentEncoding(number)));
    q.addQueryItem(QStringLiteral("find_code"), issn ? QStringLiteral("ISS") : QStringLiteral("ISB"));
    q.addQueryItem(QStringLiteral("FIND_BASE"), QStringLiteral("NLC01"));
    url.setQuery(q);
    return url;
}

int catalogueRecordCount(const QString &html)
{
    const QStringList lines = html.split(QLatin1Char('\n'));
    for (qsizetype i = 10; i < lines.size() && i <= 100; ++i) {
        const QString &line = lines.at(i);
        bool marked = false;
        for (const QString &m : kCountMarkers)
            marked = marked || line.contains(m);
        if (!marked)
            continue;
        const qsizetype slash = line.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return 0;
        QString rest = line.mid(slash + 1).trimmed();
        const qsizetype lt = rest.indexOf(QLatin1Char('<'));
        if (lt >= 0)
            rest = rest.left(lt);
        bool ok = false;
        const int n = rest.trimmed().toInt(&ok);
        return ok && n > 0 ? n : 0;
    }
    return 0;
}

QUrl catalogueViewLink(const QString &html, const QUrl &service)
{
    // The link is the part between the format-choice text and `">` plus the standard-format label,
    // starting where the service base first appears in it.
    const qsizetype from = html.indexOf(QStringLiteral("选择显示格式："));
    if (from < 0)
        return {};
    const qsizetype to = html.indexOf(QStringLiteral("\">标准格式"), from);
    if (to < 0)
        return {};
    QString part = html.mid(from, to - from);
    const qsizetype base = part.indexOf(serviceBase(service));
    if (base < 0)
        return {};
    part = part.mid(base);
    // Every "amp;" is removed, so "&amp;" in the page becomes "&".
    part.remove(QStringLiteral("amp;"));
    if (part.size() < 3)
        return {};
    // The last three characters are replaced: a part ending "format=999" ends "format=001".
    part = part.chopped(3) + QStringLiteral("001");
    return followable(part, service);
}

QUrl catalogueResultLink(const QString &html, const QUrl &service)
{
    const QStringList lines = html.split(QLatin1Char('\n'));
    for (qsizetype i = 10; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (!line.startsWith(kResultLinkMarker))
            continue;
        const QString rest = line.mid(kResultLinkMarker.size());
        const qsizetype end = rest.indexOf(QStringLiteral("\">"));
        if (end < 0)
            return {};
        return followable(rest.left(end).remove(QStringLiteral("amp;")), service);
    }
    return {};
}

QList<QUrl> catalogueRecordLinks(const QUrl &link, int count)
{
    QList<QUrl> out;
    const QString text = link.toString(QUrl::FullyEncoded);
    // "000001&format=001" is 17 characters, so the link must be longer than that to leave a stem.
    // For a count of 3, the stem is followed by 000001, 000002 and 000003, each with
    // "&format=001". A count of zero or less gives none, and the list is capped at
    // kMaxRecordsPerNumber.
    if (text.size() <= 17)
        return out;
    const QString stem = text.chopped(17);
    for (int i = 1; i <= qMin(count, kMaxRecordsPerNumber); ++i)
        out << QUrl(stem + QStringLiteral("%1&format=001").arg(i, 6, 10, QLatin1Char('0')), QUrl::StrictMode);
    return out;
}

std::optional<TMarc> catalogueRecord(const QStringList &lines)
{
    QStringList kept;
    bool keeping = false;
    for (const QString &line : lines) {
        bool numeric = false;
        const int tag = line.left(3).toInt(&numeric);
        // Lines are skipped until the first one whose first three characters form a number above
        // 5.
        if (!keeping) {
            if (numeric && tag > 5 && line.size() >= 3)
                keeping = true;
            else
                continue;
        }
        // Checked from the first kept line on: a CAT or OWN line, or a tag above 800, ends the
        // record. A first line with such a tag therefore gives no record.
        if (line.startsWith(QLatin1String("CAT")) || line.startsWith(QLatin1String("OWN")) || (numeric && tag > 800))
            break;
        if (line.size() >= 3)
            kept << line;
    }
    if (kept.isEmpty())
        return std::nullopt;
    TMarc m;
    m.NewRecord(mcCNMarc);
    for (const QString &line : std::as_const(kept)) {
        const QString tag = line.left(3);
        // Fields 090 and 096 are never copied.
        if (tag == QLatin1String("090") || tag == QLatin1String("096"))
            continue;
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        // A line without a bar is a field whose data is the rest of the line after the tag,
        // trimmed.
        if (bar < 0) {
            m.AddField(tag, line.mid(3).trimmed());
            continue;
        }
        const qsizetype p = bar + 1; // the bar's position counted from 1
        auto ind = [&](qsizetype at) {
            const QChar c = at < line.size() ? line.at(at) : QLatin1Char(' ');
            return c == QLatin1Char('_') ? QLatin1Char(' ') : c;
        };
        QChar ind1 = QLatin1Char(' ');
        QChar ind2 = QLatin1Char(' ');
        // The bar's 1-based position tells where the indicators stand. For "2001_|aTitle", the bar
        // is at index 5, so p is 6, giving ind1 '1' and ind2 blank, since '_' means blank. Any
        // position other than 5, 6 or 8 leaves both indicators blank.
        if (p == 5) {
            ind1 = ind(3);
        } else if (p == 6) {
            ind1 = ind(3);
            ind2 = ind(4);
        } else if (p == 8) {
            ind1 = ind(4);
            ind2 = ind(5);
        }
        m.AddEmptyField(tag, ind1, ind2);
        const QString rest = line.mid(bar + 1);
        auto add = [&](QChar code, const QString &value) {
            // A 200 $b of exactly this value is left out.
            if (tag == QLatin1String("200") && code == QLatin1Char('b') && value == QStringLiteral("专著"))
                return;
            m.AddSubField(code, value);
        };
        if (rest.contains(QLatin1Char('|'))) {
            // Each piece between bars is a subfield: its first character is the code and the rest,
            // trimmed, is the value. Empty pieces, as from "||", are skipped.
            for (const QString &piece : rest.split(QLatin1Char('|'))) {
                if (!piece.isEmpty())
                    add(piece.at(0), piece.mid(1).trimmed());
            }
        } else if (!rest.isEmpty()) {
            add(rest.at(0), rest.mid(1).trimmed());
        }
    }
    try {
        // A record that Rebuild refuses with Error is no record; other exceptions pass on.
        m.Rebuild(true);
    } catch (const Error &) {
        return std::nullopt;
    }
    return m;
}

QUrl marcSearchPage(const QUrl &service, const QString &siteCode)
{
    // The absolute path replaces the service's own path, and the site code is the only query item.
    QUrl url = service.resolved(QUrl(QStringLiteral("/demo/MARCSearch.aspx")));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("_9code"), QString::fromLatin1(QUrl::toPercentEncoding(siteCode)));
    url.setQuery(q);
    return url;
}

QUrl marcSearchQuery(const QUrl &service, const QString &siteCode, const QString &number)
{
    QUrl url = marcSearchPage(service, siteCode);
    // The search items are appended after the site code of the page's query.
    QUrlQuery q(url);
    q.addQueryItem(QStringLiteral("index1"), QStringLiteral("isbn"));
    q.addQueryItem(QStringLiteral("term1"), QString::fromLatin1(QUrl::toPercentEncoding(number)));
    q.addQueryItem(QStringLiteral("match1"), QStringLiteral("1"));
    url.setQuery(q);
    return url;
}

QList<QUrl> marcSearchRecordLinks(const QString &html, const QUrl &service)
{
    QList<QUrl> out;
    for (const QString &line : html.split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(kMarcSearchLinkMarker);
        if (at < 0)
            continue;
        // The link runs from the marker to the next double quote. Only its query, from '?' on, is
        // kept and grafted onto the service base with the viewer path, so the page's own path is
        // ignored.
        const QString rest = line.mid(at + kMarcSearchLinkMarker.size());
        const qsizetype end = rest.indexOf(QLatin1Char('"'));
        if (end < 0)
            continue;
        QString link = rest.left(end);
        link.remove(QStringLiteral("amp;"));
        const qsizetype q = link.indexOf(QLatin1Char('?'));
        if (q < 0)
            continue;
        const QUrl url
            = followable(serviceBase(service) + QStringLiteral("/demo/XMLViewer.aspx") + link.mid(q), service);
        // Duplicate and refused addresses are skipped, and reading stops at kMaxRecordsPerNumber.
        if (!url.isEmpty() && !out.contains(url))
            out << url;
        if (out.size() >= kMaxRecordsPerNumber)
            break;
    }
    return out;
}

std::optional<TMarc> marcSearchRecord(const QString &html)
{
    // The page shows the MARCXML escaped, so its text lines, with entities decoded, are the XML
    // itself.
    const QString text = pageTextLines(html).join(QLatin1Char('\n'));
    const qsizetype from = text.indexOf(QStringLiteral("<record"));
    const qsizetype to = text.indexOf(QStringLiteral("</record>"), from);
    if (from < 0 || to < 0)
        return std::nullopt;
    // 9 is the length of "</record>", so the closing tag is included.
    QString xml = text.mid(from, to - from + 9);
    // decodeEntities has already turned a plain "&#x1F;" into a blank. This catches ones escaped
    // twice, which "&amp;#x1F;" leaves after decoding.
    xml.replace(QStringLiteral("&#x1F;"), QStringLiteral(" "));
    const QList<TMarc> records = recordsFromMarcXml(xml.toUtf8(), 1);
    if (records.isEmpty())
        return std::nullopt;
    return records.first();
}

QUrl coverPage(const QUrl &service, const QString &isbn)
{
    // The absolute path replaces the service's path, and the ISBN is percent-encoded into it.
    return service.resolved(QUrl(QStringLiteral("/isbn/%1/").arg(QString::fromLatin1(QUrl::toPercentEncoding(isbn)))));
}

QUrl coverAddress(const QString &html, const QUrl &service)
{
    // Either of these page texts means the service has no book for the number.
    if (html.contains(QStringLiteral("豆瓣评论暂时没有收录此书"))
        || html.contains(QStringLiteral("您提供的ISBN号码不正确")))
        return {};
    const QStringList lines = html.split(QLatin1Char('\n'));
    for (qsizetype i = 10; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (!line.startsWith(QLatin1String("<DIV id=mainpic"), Qt::CaseInsensitive))
            continue;
        if (line.contains(QLatin1String("book-default-medium.gif")))
            return {};
        const QString marker = QStringLiteral("href=\"");
        const qsizetype at = line.indexOf(marker);
        if (at < 0)
            return {};
        const qsizetype end = line.indexOf(QLatin1Char('"'), at + marker.size());
        if (end < 0)
            return {};
        return followable(line.mid(at + marker.size(), end - at - marker.size()), service);
    }
    return {};
}

QString coverFileStem(const QString &isbn)
{
    // After trimming, 1 to 20 digits, X, x or hyphens, so no separator or dot can reach a file
    // name.
    static const QRegularExpression allowed(QStringLiteral("^[0-9Xx-]{1,20}$"));
    const QString s = isbn.trimmed();
    return allowed.match(s).hasMatch() ? s : QString();
}

} // namespace tushu::lookup
