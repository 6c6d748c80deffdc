/*
 * Reads and edits an INI file as a list of text lines, going back to the disk on every call.
 * load() reads the whole file. It decodes it as UTF-8, or as GB18030 when the bytes are not valid
 * UTF-8, and notes any BOM and the line-end style in a Content. The readers scan those lines,
 * keeping track of the current section. setValue() changes or adds one line in the same list and
 * writes all of it back through a QSaveFile, with the same encoding, BOM and line ends it was read
 * with.
 */
#include "ini_file.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSaveFile>
#include <QStringConverter>

namespace tushu {

// The decoded file plus what a write needs to reproduce its form. ok stays false when the file
// cannot be opened, and the other defaults describe a new file: UTF-8, no BOM, "\n" line ends.
struct IniFile::Content {
    bool ok = false;
    bool utf8 = true;
    bool bom = false;
    QString newline = QStringLiteral("\n");
    QStringList lines;
};

namespace {

// Expects text that is already trimmed, so "[ Books ]" gives the name "Books". "[]" also counts as
// a section, with an empty name, while a lone "[" does not.
bool isSectionLine(const QString &trimmed, QString *name)
{
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
        if (name)
            *name = trimmed.mid(1, trimmed.size() - 2).trimmed();
        return true;
    }
    return false;
}

// Lines starting with ';' or '#' are comments. eq <= 0 rejects lines without '=' and lines with an
// empty key. The first '=' splits, so "a = b = c" gives key "a" and value "b = c". value may be
// null, but key may not.
bool splitKey(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return true;
}

} // namespace

// The path is kept with '/' separators whatever form it was given in.
IniFile::IniFile(QString path) : m_path(QDir::fromNativeSeparators(path))
{
}

bool IniFile::exists() const
{
    return QFileInfo::exists(m_path);
}

bool IniFile::isReadable() const
{
    // The file closes again when f goes out of scope; only the result of opening it is returned.
    QFile f(m_path);
    return f.open(QIODevice::ReadOnly);
}

IniFile::Content IniFile::load() const
{
    Content c;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return c;
    QByteArray bytes = f.readAll();
    c.ok = true;
    // The BOM is removed before decoding and remembered, so that setValue() can put it back.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        c.bom = true;
        bytes.remove(0, 3);
    }
    // If any byte sequence is invalid, the whole buffer is decoded again as GB18030. If this Qt
    // build has no GB18030 codec, Latin-1 is used, mapping each byte to one character.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        c.utf8 = false;
        QStringDecoder gbk("GB18030");
        text = gbk.isValid() ? gbk.decode(bytes) : QString::fromLatin1(bytes);
    }
    // A single CRLF makes the file count as CRLF throughout, and a later write uses CRLF on every
    // line.
    if (text.contains(QLatin1String("\r\n")))
        c.newline = QStringLiteral("\r\n");
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    c.lines = text.split(QLatin1Char('\n'));
    // A final newline leaves an empty last element, which is dropped so a write gives it back:
    // "a\nb\n" → ["a","b",""] → ["a","b"] → "a\nb\n".
    if (!c.lines.isEmpty() && c.lines.last().isEmpty())
        c.lines.removeLast();
    return c;
}

QString IniFile::encoding() const
{
    // A missing file reports "UTF-8", because that is the default of an unloaded Content.
    const Content c = load();
    return c.utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GB18030");
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const Content c = load();
    if (!c.ok)
        return std::nullopt;
    bool inSection = false;
    // Keys before the first section header never match, since inSection starts false. A later
    // header with the same name turns matching back on. The first match wins.
    for (const QString &line : c.lines) {
        QString name;
        if (isSectionLine(line.trimmed(), &name)) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString k, v;
        if (inSection && splitKey(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    }
    return std::nullopt;
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    return value(section, key).value_or(fallback);
}

int IniFile::intValue(const QString &section, const QString &key, int fallback) const
{
    const auto v = value(section, key);
    if (!v)
        return fallback;
    bool ok = false;
    // The value is already trimmed, and toInt accepts a sign. "1.5" or "abc" gives the fallback.
    const int n = v->toInt(&ok);
    return ok ? n : fallback;
}

// Every call rewrites the whole file, even when only one line changes.
bool IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    Content c = load();
    // When the file cannot be opened, the write starts from empty UTF-8 content and makes any
    // missing parent folders.
    if (!c.ok) {
        // A new file is written as UTF-8.
        c = Content();
        QDir().mkpath(QFileInfo(m_path).absolutePath());
    }
    const QString entry = key + QLatin1Char('=') + value;
    int sectionStart = -1;
    int insertAt = -1;
    bool done = false;
    // Only the first section with the matching name is searched; the next header ends the search.
    // insertAt follows the last non-blank line of that section. For example, with
    // ["[a]","x=1","","[b]"], setting y in a gives insertAt 2, and y goes before the blank line.
    for (int i = 0; i < c.lines.size(); ++i) {
        const QString t = c.lines.at(i).trimmed();
        QString name;
        if (isSectionLine(t, &name)) {
            if (sectionStart >= 0)
                break; // the section ended without the key
            if (name.compare(section, Qt::CaseInsensitive) == 0) {
                sectionStart = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        QString k;
        if (splitKey(c.lines.at(i), &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0) {
            c.lines[i] = entry;
            done = true;
            break;
        }
        if (!t.isEmpty())
            insertAt = i + 1;
    }
    if (!done) {
        if (sectionStart >= 0) {
            c.lines.insert(insertAt, entry);
        } else {
            // A blank line is added to separate the new section, unless the file is empty or
            // already ends with a blank line.
            if (!c.lines.isEmpty() && !c.lines.last().trimmed().isEmpty())
                c.lines << QString();
            c.lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        }
    }
    // The text always ends with one line end, whether or not the original did.
    const QString text = c.lines.join(c.newline) + c.newline;
    QByteArray bytes;
    if (c.utf8) {
        bytes = text.toUtf8();
        if (c.bom)
            bytes.prepend("\xEF\xBB\xBF");
    } else {
        QStringEncoder gbk("GB18030");
        bytes = gbk.encode(text);
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(). A failure
    // leaves the old file whole, and commit() also reports earlier write errors.
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(bytes);
    return out.commit();
}

} // namespace tushu
