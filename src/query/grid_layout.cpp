/*
 * Reads and writes a list's column layout as strict JSON, and keeps the layouts of this run in a
 * process-wide cache keyed by working-copy path. loadOnShow moves the saved file to the working
 * copy and caches it. current returns the cached layout or else reads the working copy, and
 * saveChosen writes the working copy and updates the cache. merge then combines a layout with the
 * list's designed columns and the fields the result has.
 */
#include "grid_layout.h"

#include "error.h"
#include "library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

namespace tushu::query {

namespace {

// fromJson accepts only this version number.
constexpr int kLayoutVersion = 1;
// The largest column width, in pixels, a file may hold.
constexpr int kMaxWidth = 10000;

const QString kVersion = QStringLiteral("version");
const QString kColumns = QStringLiteral("columns");
const QString kField = QStringLiteral("field");
const QString kTitle = QStringLiteral("title");
const QString kWidth = QStringLiteral("width");
const QString kVisible = QStringLiteral("visible");
const QString kAlignment = QStringLiteral("alignment");
const QString kFormat = QStringLiteral("format");
const QString kFooter = QStringLiteral("footer");
const QString kFooterText = QStringLiteral("footerText");

// The layouts loaded or chosen in this run, by working-copy path.
QHash<QString, GridColumns> &remembered()
{
    // Entries are never removed, so a layout stays cached for the rest of the process even if its
    // file changes on disk.
    static QHash<QString, GridColumns> layouts;
    return layouts;
}

// True only when the object has exactly these keys: the sizes must match and each key must be
// present, which works because the listed keys are distinct.
bool hasExactKeys(const QJsonObject &o, std::initializer_list<QString> keys)
{
    if (o.size() != qsizetype(keys.size()))
        return false;
    for (const QString &k : keys)
        if (!o.contains(k))
            return false;
    return true;
}

// A file that cannot be opened and one that does not parse both give nullopt.
std::optional<GridColumns> readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return GridLayoutFile::fromJson(f.readAll());
}

} // namespace

GridLayoutFile::GridLayoutFile(const Library &library, QString name) : m_library(library), m_name(std::move(name))
{
}

QString GridLayoutFile::savedPath() const
{
    return m_library.layoutPath(m_name, false);
}

QString GridLayoutFile::workingPath() const
{
    return m_library.layoutPath(m_name, true);
}

std::optional<GridColumns> GridLayoutFile::loadOnShow() const
{
    const QString saved = savedPath();
    if (!QFileInfo::exists(saved))
        return std::nullopt;
    // The saved file is parsed before anything moves, so an unreadable one stays where it is.
    std::optional<GridColumns> columns = readFile(saved);
    if (!columns)
        return std::nullopt;
    const QString working = workingPath();
    // The saved layout is the newer one when both are there (a run that ended without
    // promoting its working copy left it behind).
    QFile::remove(working);
    // QFile::rename does not replace an existing file, which is why the working copy is removed
    // first.
    QFile::rename(saved, working);
    remembered().insert(working, *columns);
    return columns;
}

std::optional<GridColumns> GridLayoutFile::current() const
{
    const QString working = workingPath();
    // The cache wins over the disk, so a layout loaded or chosen earlier in this run is returned
    // even if its file was changed since.
    const auto it = remembered().constFind(working);
    if (it != remembered().cend())
        return *it;
    if (!QFileInfo::exists(working))
        return std::nullopt;
    std::optional<GridColumns> columns = readFile(working);
    // Only a successful read is cached; a missing or unreadable working copy is read again on the
    // next call.
    if (columns)
        remembered().insert(working, *columns);
    return columns;
}

void GridLayoutFile::saveChosen(const GridColumns &columns) const
{
    const QString working = workingPath();
    // Creates the layout folder when it is missing. QSaveFile writes to a temporary file and puts
    // it in place only on commit, and the cache is updated only after that succeeds.
    QDir().mkpath(QFileInfo(working).absolutePath());
    QFile::remove(working);
    QSaveFile f(working);
    if (!f.open(QIODevice::WriteOnly) || f.write(toJson(columns)) < 0 || !f.commit())
        throw Error(QStringLiteral("无法保存列表布局：%1").arg(QDir::toNativeSeparators(working)));
    remembered().insert(working, columns);
}

// Writes each column's fields except the emphasis colour and bold, which merge takes from the
// design, under a root that also holds the version number.
QByteArray GridLayoutFile::toJson(const GridColumns &columns)
{
    QJsonArray list;
    for (const GridColumn &c : columns) {
        QJsonObject o;
        o.insert(kField, c.field);
        o.insert(kTitle, c.title);
        o.insert(kWidth, c.width);
        o.insert(kVisible, c.visible);
        o.insert(kAlignment, alignmentName(c.alignment));
        o.insert(kFormat, formatName(c.format));
        o.insert(kFooter, footerName(c.footer));
        o.insert(kFooterText, c.footerText);
        list.append(o);
    }
    QJsonObject root;
    root.insert(kVersion, kLayoutVersion);
    root.insert(kColumns, list);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<GridColumns> GridLayoutFile::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    if (!hasExactKeys(root, {kVersion, kColumns}) || !root.value(kVersion).isDouble()
        || root.value(kVersion).toDouble() != kLayoutVersion || !root.value(kColumns).isArray())
        return std::nullopt;
    GridColumns out;
    const QJsonArray list = root.value(kColumns).toArray();
    for (const QJsonValue &v : list) {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject o = v.toObject();
        if (!hasExactKeys(o, {kField, kTitle, kWidth, kVisible, kAlignment, kFormat, kFooter, kFooterText}))
            return std::nullopt;
        // Each value must have its exact JSON type; a width given as a string, for instance,
        // rejects the whole file.
        if (!o.value(kField).isString() || !o.value(kTitle).isString() || !o.value(kWidth).isDouble()
            || !o.value(kVisible).isBool() || !o.value(kAlignment).isString() || !o.value(kFormat).isString()
            || !o.value(kFooter).isString() || !o.value(kFooterText).isString())
            return std::nullopt;
        const double width = o.value(kWidth).toDouble();
        // The width must be a whole number from 0 to 10000, so 80.5, −1 and 20000 each reject the
        // file.
        if (width != int(width) || width < 0 || width > kMaxWidth)
            return std::nullopt;
        GridColumn c;
        c.field = o.value(kField).toString();
        c.title = o.value(kTitle).toString();
        c.width = int(width);
        c.visible = o.value(kVisible).toBool();
        c.footerText = o.value(kFooterText).toString();
        // An alignment, format or footer name that the name tables do not know rejects the whole
        // file instead of falling back to a default.
        if (!alignmentFromName(o.value(kAlignment).toString(), &c.alignment)
            || !formatFromName(o.value(kFormat).toString(), &c.format)
            || !footerFromName(o.value(kFooter).toString(), &c.footer))
            return std::nullopt;
        out.append(c);
    }
    return out;
}

GridColumns GridLayoutFile::merge(
    const GridColumns &designed, const GridColumns &layout, const QStringList &resultFields)
{
    // The design is indexed by field, with the row-number column under the empty string. If two
    // designed columns share a field, the later one wins.
    const QSet<QString> available(resultFields.cbegin(), resultFields.cend());
    QHash<QString, const GridColumn *> design;
    for (const GridColumn &c : designed)
        design.insert(c.field, &c);

    GridColumns out;
    QSet<QString> taken;
    for (GridColumn c : layout) {
        if (taken.contains(c.field))
            continue;
        // When resultFields is not empty, a layout column whose field the result lacks is dropped;
        // the row-number column is exempt from this check.
        if (!c.isRowNumber() && !available.isEmpty() && !available.contains(c.field))
            continue;
        // The row-number column only where the list has one.
        if (c.isRowNumber() && !design.contains(QString()))
            continue;
        // The emphasis is the design's: the operator chooses columns, not their fonts.
        if (const GridColumn *d = design.value(c.field)) {
            c.colour = d->colour;
            c.bold = d->bold;
        }
        taken.insert(c.field);
        out.append(c);
    }
    // Designed columns missing from the layout are added at the end, hidden, without being checked
    // against the result fields. Example: designed [序号, a, b], layout [b, a, a, c] and result
    // fields [a, b] give b, a, then 序号 hidden, while the second a and the c are dropped.
    for (const GridColumn &d : designed) {
        if (taken.contains(d.field))
            continue;
        GridColumn c = d;
        c.visible = false;
        out.append(c);
    }
    return out;
}

} // namespace tushu::query
