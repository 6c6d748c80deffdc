// The page templates: every value escaped, sections, loops, partials; the shipped templates
// render a hostile record harmlessly.

#include "error.h"
#include "web_template.h"

#include <QTest>

using namespace tushu;
using namespace tushu::web;

// Runs data-driven Qt tests on TemplateSet: each _data slot adds rows that QFETCH hands to the
// test slot of the same name, which compares rendered output or expects an Error. Inline cases go
// through renderText, while shippedPagesEscape loads named pages through render from the
// TUSHU_WEB_DATA directory. No state is shared between slots, since every test builds its own
// TemplateSet.
class TestWebTemplate : public QObject {
    Q_OBJECT

private slots:
    void escapes_data()
    {
        QTest::addColumn<QString>("value");
        // Each row pairs a raw value with the escaped text it must render as.
        QTest::addColumn<QString>("html");
        QTest::newRow("script") << "<script>alert(1)</script>"
                                << "&lt;script&gt;alert(1)&lt;/script&gt;";
        QTest::newRow("attribute quote") << "\" onmouseover=\"x"
                                         << "&quot; onmouseover=&quot;x";
        QTest::newRow("single quote") << "' autofocus '"
                                      << "&#39; autofocus &#39;";
        // Text that is already escaped gets escaped again: "&amp;lt;" becomes "&amp;amp;lt;", so
        // entities are never passed through as markup.
        QTest::newRow("ampersand") << "&amp;lt;"
                                   << "&amp;amp;lt;";
        QTest::newRow("chinese") << "红楼梦"
                                 << "红楼梦";
        // The value is output literally even though "secret" maps to "leak", so substituted text
        // is never expanded again as a template.
        QTest::newRow("template text") << "{{secret}}"
                                       << "{{secret}}";
        QTest::newRow("empty") << ""
                               << "";
    }
    void escapes()
    {
        QFETCH(QString, value);
        QFETCH(QString, html);
        TemplateSet set(QStringLiteral(":/none"));
        const QVariantHash values {{"v", value}, {"secret", "leak"}};
        // The same escaping must appear inside the quoted attribute and in element text, and
        // spaces inside "{{ v }}" are allowed.
        QCOMPARE(set.renderText("<p title=\"{{v}}\">{{ v }}</p>", values),
            QStringLiteral("<p title=\"%1\">%1</p>").arg(html));
        // In a loop the items' values are escaped all the same.
        const QVariantHash list {{"items", QVariantList {QVariantHash {{"v", value}}}}};
        QCOMPARE(set.renderText("{{#items}}[{{v}}]{{/items}}", list), QStringLiteral("[%1]").arg(html));
    }

    void sections_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("loop") << "{{#books}}<{{t}}>{{/books}}"
                              << "<a><b>";
        // Items hold only "t", so "n" is looked up in the outer values: "a"+"1" and "b"+"1" give
        // "a1;b1;".
        QTest::newRow("outer names inside a loop") << "{{#books}}{{t}}{{n}};{{/books}}"
                                                   << "a1;b1;";
        QTest::newRow("true") << "{{#yes}}Y{{/yes}}"
                              << "Y";
        QTest::newRow("false") << "{{#no}}Y{{/no}}"
                               << "";
        // A missing name neither throws nor renders: the section is skipped and the plain tag
        // outputs nothing.
        QTest::newRow("missing") << "{{#nothing}}Y{{/nothing}}{{nothing}}"
                                 << "";
        // A non-list value that counts as true renders the section once, with "n" still resolving
        // to "1".
        QTest::newRow("text") << "{{#n}}[{{n}}]{{/n}}"
                              << "[1]";
        QTest::newRow("inverted empty list") << "{{^empty}}none{{/empty}}"
                                             << "none";
        QTest::newRow("inverted list") << "{{^books}}none{{/books}}"
                                       << "";
        // The inner {{/yes}} closes the inner section, so "2" is output before "1" and sections
        // pair up by nesting.
        QTest::newRow("nested same name") << "{{#yes}}{{#yes}}2{{/yes}}1{{/yes}}"
                                          << "21";
    }
    void sections()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Every sections row renders against this one set of values.
        const QVariantHash values {{"books", QVariantList {QVariantHash {{"t", "a"}}, QVariantHash {{"t", "b"}}}},
            {"yes", true}, {"no", false}, {"n", "1"}, {"empty", QVariantList {}}};
        QCOMPARE(TemplateSet(QStringLiteral(":/none")).renderText(text, values), expected);
    }

    void malformed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("unclosed tag") << "{{name";
        QTest::newRow("unclosed section") << "{{#a}}x";
        QTest::newRow("stray close") << "x{{/a}}";
        QTest::newRow("empty tag") << "{{}}";
        QTest::newRow("missing partial") << "{{>nothing}}";
        // A partial name containing a path is rejected like a missing one.
        QTest::newRow("partial with a path") << "{{>../x}}";
    }
    void malformed()
    {
        QFETCH(QString, text);
        // Every malformed row must throw Error, even with an empty value hash and the shipped
        // directory available for partial lookups.
        QVERIFY_THROWS_EXCEPTION(Error, TemplateSet(QStringLiteral(TUSHU_WEB_DATA)).renderText(text, {}));
    }

    // The shipped pages with a record whose texts try to break out of the markup.
    void shippedPagesEscape()
    {
        TemplateSet set(QStringLiteral(TUSHU_WEB_DATA));
        // Mixes a script tag, single quotes, and a quote plus angle bracket that would close an
        // attribute and open an img tag.
        const QString hostile = QStringLiteral("<script>alert('x')</script>\"><img src=x>");
        const QVariantHash field {{"label", hostile}, {"value", hostile}};
        const QVariantHash copy {{"number", hostile}, {"place", hostile}, {"state", hostile}, {"id", "1"}};
        const QVariantHash values {{"title", hostile}, {"library", hostile}, {"id", "7"}, {"summary", hostile},
            {"fields", QVariantList {field}}, {"copies", QVariantList {copy}}, {"reader", hostile},
            {"formToken", hostile}, {"notice", hostile}, {"hasCover", true}};
        const QString html = set.render(QStringLiteral("book"), values);
        QVERIFY(!html.contains(QStringLiteral("<script>")));
        QVERIFY(!html.contains(QStringLiteral("<img src=x>")));
        // Shows the exact escaping: ' becomes &#39;, " becomes &quot; and < > become &lt; &gt;.
        QVERIFY(html.contains(QStringLiteral("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&quot;&gt;")));
        // The page's own markup must still come through unescaped, so the test cannot pass simply
        // by producing empty output.
        QVERIFY(html.contains(QStringLiteral("<html lang=\"zh-CN\">")));
        QVERIFY(html.contains(QStringLiteral("name=\"viewport\"")));
        QVERIFY(html.contains(QStringLiteral("action=\"/my/reserve\"")));
        // Each other page gets the same hostile values and must contain no raw script tag and must
        // render through to its closing </html>.
        for (const QString &page :
            {QStringLiteral("home"), QStringLiteral("search"), QStringLiteral("login"), QStringLiteral("my"),
                QStringLiteral("periodical"), QStringLiteral("error"), QStringLiteral("refused")}) {
            const QString out = set.render(page, values);
            QVERIFY2(!out.contains(QStringLiteral("<script>")), qPrintable(page));
            QVERIFY2(out.contains(QStringLiteral("</html>")), qPrintable(page));
        }
    }
};

QTEST_GUILESS_MAIN(TestWebTemplate)
#include "tst_web_template.moc"
