/*
 * Builds the canned answers that HttpTestServer's handler returns in the look-up tests.
 * servicePage takes the number from the query items request or term1, or from a /isbn/<number>/
 * path. It checks that number against the fault numbers before looking at the path, so every fault
 * works on every service. It then routes by path to the national catalogue, the MARC search
 * service or the cover service, and answers 404 to anything else. The k constants are the numbers
 * the tests and these pages share. pageHead, marcView, jpegBytes and html are the small builders
 * the pages are made from.
 */
#pragma once

// The pages of the three online services as the tests serve them, written after the
// services' descriptions: the catalogue's start page with its session, search answers (one
// record in the full view, a short list of three, nothing found), MARC views, the MARC
// search service's result and MARCXML record pages, book pages with a cover, and the faults:
// a refused page, an endless redirect, an oversized page, a page never answered, pages no
// rule knows, a broken picture.

#include "http_test_server.h"

#include <QBuffer>
#include <QImage>
#include <QUrl>
#include <QUrlQuery>

namespace lookuptest {

// The numbers the pages know.
inline const QString kOneRecord = QStringLiteral("9787020002207");
// Both the catalogue and the MARC search service answer this number: the catalogue with a short
// list, the MARC search service with a result row.
inline const QString kThreeRecords = QStringLiteral("9787111111113");
inline const QString kNoRecord = QStringLiteral("9787999999999");
inline const QString kRefused = QStringLiteral("9787000000666");
inline const QString kRedirectLoop = QStringLiteral("9787000000777");
inline const QString kOversized = QStringLiteral("9787000000888");
inline const QString kNeverAnswered = QStringLiteral("9787000000999");
inline const QString kUnknownPage = QStringLiteral("9787000000555");
inline const QString kBrokenCover = QStringLiteral("9787000000444");
inline const QString kDefaultCover = QStringLiteral("9787000000333");
// The catalogue answers this number with a full-view link to a host other than the test server's
// base.
inline const QString kForeignLink = QStringLiteral("9787000000222");
// An ISSN only the MARC search service knows.
inline const QString kIssn = QStringLiteral("1009-6337");

// Ten lines of page head: the rules that look "from line 11 on" start after them.
inline QByteArray pageHead()
{
    QByteArray out = "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n";
    for (int i = 0; i < 6; ++i)
        out += "<!-- -->\n";
    out += "<body>\n";
    return out;
}

// A MARC view laid out as table rows of tag and content. Besides the fields a record fills, it has
// LDR and 001 rows, a CAT row, rows whose text reads "skipped" (090) and "after the end" (701),
// and an escaped ampersand in 330.
inline QByteArray marcView(const QString &title, const QString &price)
{
    // The multi-argument arg fills %1 (title), %2 (kOneRecord) and %3 (price) in one pass. A title
    // that itself contains "%2" is therefore not substituted again.
    QString rows = QStringLiteral("<tr><td>LDR</td><td>00000nam0 2200000 450</td></tr>\n"
                                  "<tr><td>001</td><td>012345678</td></tr>\n"
                                  "<tr><td>010</td><td>|a %2|d %3</td></tr>\n"
                                  "<tr><td>090</td><td>|a skipped</td></tr>\n"
                                  "<tr><td>101</td><td>0_ |a chi</td></tr>\n"
                                  "<tr><td>200</td><td>1_ |a %1|b 专著|d Parallel|f 曹雪芹著|h 上册</td></tr>\n"
                                  "<tr><td>205</td><td>|a 第3版</td></tr>\n"
                                  "<tr><td>210</td><td>|a 北京|c 人民文学出版社|d 2008</td></tr>\n"
                                  "<tr><td>215</td><td>|a 1606页|d 21cm</td></tr>\n"
                                  "<tr><td>330</td><td>|a 长篇小说 &amp; 名著</td></tr>\n"
                                  "<tr><td>606</td><td>0_ |a 章回小说</td></tr>\n"
                                  "<tr><td>690</td><td>|a I242.4|v 5</td></tr>\n"
                                  "<tr><td>CAT</td><td>|a cataloguer</td></tr>\n"
                                  "<tr><td>701</td><td>|a after the end</td></tr>\n")
                       .arg(title, kOneRecord, price);
    return pageHead() + "<table>\n" + rows.toUtf8() + "</table></body></html>";
}

// Encodes a solid dark green image of w by h pixels as JPEG in memory, so a cover answer carries
// real image bytes. The height stays 60 unless a caller changes it.
inline QByteArray jpegBytes(int w = 40, int h = 60)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG");
    return out;
}

// A 200 answer with the default HTML content type and the given body.
inline Answer html(const QByteArray &body)
{
    Answer a;
    a.body = body;
    return a;
}

// The answer of the test services to a request.
inline Answer servicePage(const QString &base, const QString &target)
{
    // The target is the path and query as the request line carried it, so putting base in front
    // makes a URL that QUrl can split.
    const QUrl url(base + target);
    const QUrlQuery q(url);
    const QString path = url.path();
    // The number joins the request and term1 query items, plus, for a cover path such as
    // /isbn/9787000000444/, whatever lies between "/isbn/" (mid(6)) and the trailing slash
    // (chopped(1)). With only one of these present, the join is that single value.
    const QString number = q.queryItemValue(QStringLiteral("request")) + q.queryItemValue(QStringLiteral("term1"))
        + (path.startsWith(QLatin1String("/isbn/")) ? path.mid(6).chopped(1) : QString());

    // Faults common to every service.
    if (number == kRefused)
        return withStatus(403, "<html>refused</html>");
    // A 302 whose Location is the very target asked for, so following it returns to the same
    // redirect every time.
    if (number == kRedirectLoop) {
        Answer a = withStatus(302, {});
        a.location = target.toUtf8();
        return a;
    }
    // After the ten-line head the body holds 2 * 1024 * 1024 = 2,097,152 bytes of 'x'.
    if (number == kOversized)
        return html(pageHead() + QByteArray(2 * 1024 * 1024, 'x'));
    // silent makes HttpTestServer read the request and keep the connection without writing a byte.
    if (number == kNeverAnswered) {
        Answer a;
        a.silent = true;
        return a;
    }
    // A page in none of the shapes the services' pages have.
    if (number == kUnknownPage)
        return html("<html><body>Session expired. <a href=/F>start again</a></body></html>");

    // The national library's catalogue.
    if (path == QLatin1String("/F"))
        return html(pageHead() + "<form name=form1 action=\"" + base.toUtf8() + "/F/SESSION-0001\" method=post>\n"
            + "</form></body></html>");
    // Every path under /F/SESSION is a catalogue answer. format=001 asks for the MARC view;
    // otherwise the number decides between the no-record page, the one-record link, the short list
    // and the foreign link.
    if (path.startsWith(QLatin1String("/F/SESSION"))) {
        if (q.queryItemValue(QStringLiteral("format")) == QLatin1String("001")) {
            const QString entry = q.queryItemValue(QStringLiteral("set_entry"));
            // Set 000009, the set the one-record link names, shows 红楼梦. Any other set shows a
            // numbered series title from set_entry; for example, set_entry=000002 gives toInt() =
            // 2 and so 丛书 第2种.
            return html(marcView(q.queryItemValue(QStringLiteral("set_number")) == QLatin1String("000009")
                    ? QStringLiteral("红楼梦")
                    : QStringLiteral("丛书 第%1种").arg(entry.toInt()),
                QStringLiteral("CNY25.50")));
        }
        // A number with no record gets the same not-found page as any unknown number at the end of
        // this branch.
        if (number == kNoRecord)
            return html(pageHead() + "<p>没有找到任何匹配记录</p></body></html>");
        if (number == kOneRecord)
            return html(pageHead() + "<p>选择显示格式：<a href=\"" + base.toUtf8()
                + "/F/"
                  "SESSION-0002?func=full-set-set&amp;set_number=000009&amp;set_entry=000001&amp;format=999\">标准格式<"
                  "/a>"
                + "</p></body></html>");
        // The short list has a next-page image, a cell with the record count, and one link to
        // entry 000001 of set 000007. The page ends without closing its tags.
        if (number == kThreeRecords)
            return html(pageHead() + "<img src=f-next-page.gif>\n<TD class=nlctd1>记录 1 - 3 / 3 </TD>\n"
                + "<TD class=td1 vAlign=top width=\"38%\"><A href=\"" + base.toUtf8()
                + "/F/SESSION-0003?func=full-set-set&amp;set_number=000007&amp;set_entry=000001&amp;format=999\">\n"
                + "</body></html>");
        // The link points outside the test server, so following it would leave the test's hosts.
        if (number == kForeignLink)
            return html(pageHead()
                + "<p>选择显示格式：<a "
                  "href=\"http://elsewhere.invalid/F/X?func=full&amp;format=999\">标准格式</a></p>");
        return html(pageHead() + "<p>没有找到任何匹配记录</p></body></html>");
    }

    // The MARC search service.
    if (path == QLatin1String("/demo/MARCSearch.aspx")) {
        // 10096337 is kIssn without its hyphen, the form the identifiers test expects
        // normalization to give 1009-6337. Each hit links to the same detail id, 77.
        if (number == kOneRecord || number == kThreeRecords || number == QStringLiteral("10096337"))
            return html(pageHead()
                + "<TD class=TextContent width=\"100%\">&nbsp;<IMG src=\"images/doctype1.gif\">&nbsp;<A "
                  "class=LinkContent "
                  "href=\"ShowDetail.aspx?id=77&amp;db=cn\">红楼梦</A></TD>\n</body></html>");
        if (number == kNoRecord)
            return html(pageHead() + "<p>未找到该文献</p></body></html>");
        // Any other number gets the service's refusal text rather than its not-found text.
        return html(pageHead() + "<p>系统拒绝该项访问</p></body></html>");
    }
    // Whatever is asked, the MARCXML viewer shows one periodical record, escaped inside a pre
    // block. It carries kIssn and the price CNY12.50 in 011, the title and editor in 200, and the
    // place and publisher in 210.
    if (path == QLatin1String("/demo/XMLViewer.aspx"))
        return html(pageHead()
            + "<pre>&lt;record&gt;\n&lt;leader&gt;00000nas0 2200000 450 &lt;/leader&gt;\n"
              "&lt;controlfield tag=\"001\"&gt;77&lt;/controlfield&gt;\n"
              "&lt;datafield tag=\"011\" ind1=\" \" ind2=\" \"&gt;&lt;subfield code=\"a\"&gt;1009-6337&lt;/subfield&gt;"
              "&lt;subfield code=\"d\"&gt;CNY12.50&lt;/subfield&gt;&lt;/datafield&gt;\n"
              "&lt;datafield tag=\"200\" ind1=\"1\" ind2=\" \"&gt;&lt;subfield code=\"a\"&gt;读者&lt;/subfield&gt;"
              "&lt;subfield code=\"f\"&gt;读者杂志社&lt;/subfield&gt;&lt;/datafield&gt;\n"
              "&lt;datafield tag=\"210\" ind1=\" \" ind2=\" \"&gt;&lt;subfield code=\"a\"&gt;兰州&lt;/subfield&gt;"
              "&lt;subfield code=\"c\"&gt;读者出版集团&lt;/subfield&gt;&lt;/datafield&gt;\n"
              "&lt;/record&gt;</pre></body></html>");

    // The cover service.
    if (path.startsWith(QLatin1String("/isbn/"))) {
        // A page that shows only the service's default picture and no cover link.
        if (number == kDefaultCover)
            return html(pageHead() + "<DIV id=mainpic class=\"\"><img src=\"book-default-medium.gif\"></DIV>\n");
        if (number == kNoRecord)
            return html(pageHead() + "<p>您提供的ISBN号码不正确</p>");
        // Other cover pages link a large picture at /view/lpic/<number>.jpg on the test server
        // itself.
        return html(pageHead() + "<DIV id=mainpic class=\"\"><a class=\"nbg\" href=\"" + base.toUtf8() + "/view/lpic/"
            + number.toUtf8() + ".jpg\" title=\"cover\">\n</DIV></body></html>");
    }
    if (path.startsWith(QLatin1String("/view/"))) {
        Answer a;
        a.contentType = "image/jpeg";
        // A path holding kBrokenCover gets plain text labelled image/jpeg. Any other path gets a
        // real JPEG, 80 pixels wide when the path contains "mpic" and 40 otherwise, so an lpic
        // link gives 40.
        a.body = path.contains(kBrokenCover) ? QByteArray("this is no picture")
                                             : jpegBytes(path.contains(QLatin1String("mpic")) ? 80 : 40);
        return a;
    }
    // Paths no service claims end here with a 404.
    return withStatus(404, "<html>not here</html>");
}

} // namespace lookuptest
