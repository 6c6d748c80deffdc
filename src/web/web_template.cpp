/*
 * Renders the templates described in the header. A recursive Renderer walks a template text
 * between two positions, copying plain text, escaping looked-up values, expanding sections and
 * including partials. Names resolve through a stack of maps searched innermost first; list items
 * and map sections push their map only while their body renders. TemplateSet reads NAME.html once
 * and caches it, and the Renderer reaches it through a loader callback. Any malformed tag,
 * unclosed section or missing template throws Error.
 */
#include "web_template.h"

#include "error.h"

#include <QFile>
#include <QList>
#include <functional>

namespace tushu::web {

namespace {

using Scope = QList<const QVariantHash *>;

// Searches the scope from the innermost map outwards. A miss everywhere gives an invalid QVariant,
// which renders as empty text and counts as false.
QVariant lookUp(const Scope &scope, const QString &name)
{
    for (auto it = scope.crbegin(); it != scope.crend(); ++it) {
        const auto found = (*it)->constFind(name);
        if (found != (*it)->constEnd())
            return found.value();
    }
    return {};
}

bool isTrue(const QVariant &v)
{
    // Null and invalid values are false. Among the rest, only false bools, empty lists, a zero Int
    // or LongLong, and values whose text is empty are false. Any map, even an empty one, is true,
    // and a double 0.0 converts to "0", so it is true too.
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QVariantList:
        return !v.toList().isEmpty();
    case QMetaType::QVariantHash:
        return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toLongLong() != 0;
    default:
        return !v.toString().isEmpty();
    }
}

// Holds only the partial loader. Position, scope, output and depth travel as arguments, so one
// Renderer serves every nested run.
class Renderer {
public:
    explicit Renderer(std::function<QString(const QString &)> load) : m_load(std::move(load)) { }

    // Renders text[from, to) into out.
    void run(const QString &text, qsizetype from, qsizetype to, Scope &scope, QString &out, int depth) const
    {
        // Nesting of sections and partials stops at 16 levels, so a template that includes itself
        // ends in an Error rather than endless recursion.
        if (depth > 16)
            throw Error(QStringLiteral("页面模板嵌套过深"));
        qsizetype pos = from;
        while (pos < to) {
            const qsizetype open = text.indexOf(QStringLiteral("{{"), pos);
            if (open < 0 || open >= to) {
                out += QStringView(text).mid(pos, to - pos);
                return;
            }
            out += QStringView(text).mid(pos, open - pos);
            const qsizetype close = text.indexOf(QStringLiteral("}}"), open + 2);
            // A tag must close inside the current range. Braces that close beyond `to` mean the
            // tag straddles the end of an enclosing section.
            if (close < 0 || close + 2 > to)
                throw Error(QStringLiteral("页面模板格式错误"));
            const QString tag = text.mid(open + 2, close - open - 2).trimmed();
            pos = close + 2;
            if (tag.isEmpty())
                throw Error(QStringLiteral("页面模板格式错误"));
            const QChar kind = tag.at(0);
            if (kind == QLatin1Char('#') || kind == QLatin1Char('^')) {
                const QString name = tag.mid(1).trimmed();
                // The matching close is found before the value is looked up, so a malformed
                // section throws even when its body would be skipped.
                const qsizetype end = sectionEnd(text, pos, to, name);
                const QVariant v = lookUp(scope, name);
                if (kind == QLatin1Char('^')) {
                    if (!isTrue(v))
                        run(text, pos, end, scope, out, depth + 1);
                } else if (v.typeId() == QMetaType::QVariantList) {
                    const QVariantList items = v.toList();
                    for (const QVariant &item : items) {
                        // toHash of a non-map item gives an empty map, so that item's body sees
                        // only the outer names. The local map must outlive its pointer on the
                        // scope, which it does because the pointer is removed before the loop
                        // moves on.
                        const QVariantHash map = item.toHash();
                        scope.append(&map);
                        run(text, pos, end, scope, out, depth + 1);
                        scope.removeLast();
                    }
                } else if (v.typeId() == QMetaType::QVariantHash) {
                    const QVariantHash map = v.toHash();
                    scope.append(&map);
                    run(text, pos, end, scope, out, depth + 1);
                    scope.removeLast();
                } else if (isTrue(v)) {
                    run(text, pos, end, scope, out, depth + 1);
                }
                // end is the start of {{/name}}; skipping past its closing braces resumes after
                // the section.
                pos = text.indexOf(QStringLiteral("}}"), end) + 2;
            } else if (kind == QLatin1Char('>')) {
                const QString partial = m_load(tag.mid(1).trimmed());
                // A partial is rendered with the current scope, so it sees the same names as the
                // place that includes it.
                run(partial, 0, partial.size(), scope, out, depth + 1);
            } else if (kind == QLatin1Char('/')) {
                throw Error(QStringLiteral("页面模板格式错误"));
            } else {
                // The whole trimmed tag is the name, and every value is escaped before it is
                // inserted.
                out += escapeHtml(lookUp(scope, tag).toString());
            }
        }
    }

private:
    // The start of the {{/name}} that closes a section opened before `from`, sections of the
    // same name nested within counted.
    static qsizetype sectionEnd(const QString &text, qsizetype from, qsizetype to, const QString &name)
    {
        // Depth starts at 1 for the section already opened. A same-named # or ^ adds one and a
        // same-named / subtracts one; other names are ignored. In {{#a}}{{#a}}x{{/a}}{{/a}},
        // scanning from after the first opener, depth goes 2, then 1, then 0 at the second {{/a}},
        // whose start is returned.
        int depth = 1;
        qsizetype pos = from;
        while (pos < to) {
            const qsizetype open = text.indexOf(QStringLiteral("{{"), pos);
            if (open < 0 || open >= to)
                break;
            const qsizetype close = text.indexOf(QStringLiteral("}}"), open + 2);
            // An unclosed tag ends the scan, and running out of text without a match throws.
            if (close < 0)
                break;
            const QString tag = text.mid(open + 2, close - open - 2).trimmed();
            if ((tag.startsWith(QLatin1Char('#')) || tag.startsWith(QLatin1Char('^'))) && tag.mid(1).trimmed() == name)
                ++depth;
            else if (tag.startsWith(QLatin1Char('/')) && tag.mid(1).trimmed() == name && --depth == 0)
                return open;
            pos = close + 2;
        }
        throw Error(QStringLiteral("页面模板格式错误"));
    }

    std::function<QString(const QString &)> m_load;
};

} // namespace

QString escapeHtml(const QString &text)
{
    QString out;
    // Reserves an eighth extra for the growth that entities cause. For example, a<b"c becomes
    // a&lt;b&quot;c.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

TemplateSet::TemplateSet(QString folder) : m_folder(std::move(folder))
{
}

QString TemplateSet::load(const QString &name) const
{
    // Checked before the name filter, so a name that was read once is never checked or read again.
    // m_cache is mutable because rendering is const.
    const auto cached = m_cache.constFind(name);
    if (cached != m_cache.constEnd())
        return cached.value();
    // Names are the program's own; still, nothing but a plain name reads a file.
    for (const QChar c : name) {
        // Letters, digits, _ and - only, so no '/' or '.' can reach the path.
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-')))
            throw Error(QStringLiteral("没有页面模板：%1").arg(name));
    }
    QFile f(m_folder + QLatin1Char('/') + name + QStringLiteral(".html"));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("没有页面模板：%1").arg(name));
    // Template files are read as UTF-8.
    const QString text = QString::fromUtf8(f.readAll());
    m_cache.insert(name, text);
    return text;
}

QString TemplateSet::render(const QString &name, const QVariantHash &values) const
{
    return renderText(load(name), values);
}

QString TemplateSet::renderText(const QString &text, const QVariantHash &values) const
{
    // The caller's values are the outermost map, and sections push theirs on top.
    Scope scope {&values};
    QString out;
    // The loader lambda captures this, so partials go through the same cache.
    Renderer([this](const QString &n) { return load(n); }).run(text, 0, text.size(), scope, out, 0);
    return out;
}

} // namespace tushu::web
