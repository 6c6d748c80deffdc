/*
 * Reads, checks, writes and installs label templates kept as JSON files in a library's report
 * folder, and knows the fixed set of template names and the record source each belongs to.
 * fromJson fills a LabelTemplate, using defaults for absent values and throwing Error for bad
 * ones; toJson writes the same keys, so a saved template reads back alike. loadTemplate prefers
 * the library's file and falls back to the shipped one from the data folder with a warning;
 * saveTemplate and installDefaultTemplates handle only names from that set. labelRect and
 * checkFitsPage give the grid geometry the renderer uses.
 */
#include "label_template.h"

#include "error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace tushu::printing {

namespace {

struct KnownTemplate {
    const char *name;
    LabelSource source;
};

// The only template names accepted. Their order is the order templateNames returns, and each name
// fixes the source its file must declare.
const KnownTemplate kKnown[] = {
    {"bookCode", LabelSource::Books},
    {"suoshuhao", LabelSource::Books},
    {"fenlei_bianhao", LabelSource::Books},
    {"fenlei_name", LabelSource::Books},
    {"fenlei_zdy", LabelSource::Books},
    {"qikanCode", LabelSource::Periodicals},
    {"readercode", LabelSource::Readers},
    {"reader", LabelSource::Readers},
    {"zdy", LabelSource::Custom},
    {"yxCode", LabelSource::Items},
};

// These are the values of a template's source key; fromJson compares them exactly, case included.
QString sourceName(LabelSource s)
{
    switch (s) {
    case LabelSource::Books:
        return QStringLiteral("books");
    case LabelSource::Periodicals:
        return QStringLiteral("periodicals");
    case LabelSource::Readers:
        return QStringLiteral("readers");
    case LabelSource::Items:
        return QStringLiteral("items");
    case LabelSource::Custom:
        return QStringLiteral("custom");
    }
    return {};
}

QString alignName(Qt::Alignment a)
{
    // Only the horizontal part is stored; HCenter is tested first, so a value with both HCenter
    // and Right is saved as center.
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

Qt::Alignment alignFromName(const QString &name)
{
    // Reading adds AlignVCenter to every choice, and an unknown or absent name means left.
    if (name == QLatin1String("center"))
        return Qt::AlignHCenter | Qt::AlignVCenter;
    if (name == QLatin1String("right"))
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QString kindName(LabelItem::Kind k)
{
    // Text, and any value outside the switch, are written as text.
    switch (k) {
    case LabelItem::Kind::Barcode:
        return QStringLiteral("barcode");
    case LabelItem::Kind::Photo:
        return QStringLiteral("photo");
    case LabelItem::Kind::Text:
        break;
    }
    return QStringLiteral("text");
}

// An absent key gives the fallback. A string, null, boolean or negative number throws, so a
// columns value of "3" is refused rather than read as 3.
double number(const QJsonObject &o, const char *key, double fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isDouble() || v.toDouble() < 0)
        throw Error(QStringLiteral("模板中的 %1 不是非负的数值").arg(QLatin1String(key)));
    return v.toDouble();
}

QJsonArray rectJson(const QRectF &r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

QRectF rectFromJson(const QJsonValue &v)
{
    // A missing or non-array value becomes an empty array and so fails the size check; negative
    // numbers pass here.
    const QJsonArray a = v.toArray();
    if (a.size() != 4)
        throw Error(QStringLiteral("模板中项目的位置应为 [x, y, 宽, 高]"));
    for (const QJsonValue &x : a) {
        if (!x.isDouble())
            throw Error(QStringLiteral("模板中项目的位置应为 [x, y, 宽, 高]"));
    }
    return QRectF(a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble(), a.at(3).toDouble());
}

// The file report/NAME.EXT in the library, matched without regard to case; empty when there is none.
QString findFile(const Library &library, const QString &name, const QString &extension)
{
    const QDir dir(library.path(QStringLiteral("report")));
    const QString wanted = name + QLatin1Char('.') + extension;
    const QStringList files = dir.entryList(QDir::Files);
    // A file named BookCode.JSON answers for bookCode; the path keeps the name found on disk.
    for (const QString &f : files) {
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    }
    return {};
}

// Templates are a few kilobytes; a larger file is not one.
constexpr qint64 kMaxTemplateBytes = 1024 * 1024;

// What is wrong with the JSON text and where: "第 3 行第 7 列：缺少逗号".
QString parseErrorText(const QByteArray &data, const QJsonParseError &e)
{
    QString what;
    switch (e.error) {
    case QJsonParseError::UnterminatedObject:
        what = QStringLiteral("对象未结束，此处应为逗号或 }");
        break;
    case QJsonParseError::MissingNameSeparator:
        what = QStringLiteral("名称后缺少冒号");
        break;
    case QJsonParseError::UnterminatedArray:
        what = QStringLiteral("数组未结束，此处应为逗号或 ]");
        break;
    case QJsonParseError::MissingValueSeparator:
        what = QStringLiteral("缺少逗号");
        break;
    case QJsonParseError::IllegalValue:
        what = QStringLiteral("无效的值");
        break;
    case QJsonParseError::TerminationByNumber:
        what = QStringLiteral("数值之后文件意外结束");
        break;
    case QJsonParseError::IllegalNumber:
        what = QStringLiteral("无效的数值");
        break;
    case QJsonParseError::IllegalEscapeSequence:
        what = QStringLiteral("无效的转义字符");
        break;
    case QJsonParseError::IllegalUTF8String:
        what = QStringLiteral("文字不是有效的 UTF-8 编码");
        break;
    case QJsonParseError::UnterminatedString:
        what = QStringLiteral("字符串缺少结束的引号");
        break;
    case QJsonParseError::MissingObject:
        what = QStringLiteral("应是以 { 开始的对象");
        break;
    case QJsonParseError::DeepNesting:
        what = QStringLiteral("嵌套层次太深");
        break;
    case QJsonParseError::DocumentTooLarge:
        what = QStringLiteral("内容太多");
        break;
    case QJsonParseError::GarbageAtEnd:
        what = QStringLiteral("结尾有多余的内容");
        break;
    case QJsonParseError::NoError:
        break;
    }
    // The offset is clamped into the data before cutting; the line is one more than the number of
    // newlines before it.
    const QByteArray before = data.left(qBound(0, e.offset, int(data.size())));
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const int line = int(before.count('\n')) + 1;
    const int column = int(QString::fromUtf8(before.mid(lineStart)).size()) + 1;
    return QStringLiteral("第 %1 行第 %2 列：%3").arg(line).arg(column).arg(what);
}

LabelTemplate readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取模板文件：%1").arg(QDir::toNativeSeparators(path)));
    // The size is checked before readAll, so an oversized file is never loaded.
    if (f.size() > kMaxTemplateBytes)
        throw Error(QStringLiteral("模板文件太大：%1").arg(QDir::toNativeSeparators(path)));
    const QByteArray data = f.readAll();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw Error(QStringLiteral("模板文件格式错误：%1（%2）")
                        .arg(QDir::toNativeSeparators(path), parseErrorText(data, parseError)));
    // A top-level array is refused here, since fromJson needs an object.
    if (!doc.isObject())
        throw Error(
            QStringLiteral("模板文件格式错误：%1（内容应是以 { 开始的对象）").arg(QDir::toNativeSeparators(path)));
    // fromJson may still throw for bad values; its messages do not name this path.
    return LabelTemplate::fromJson(doc.object());
}

} // namespace

QString symbologyName(Symbology s)
{
    switch (s) {
    case Symbology::Code39:
        return QStringLiteral("code39");
    case Symbology::Ean13:
        return QStringLiteral("ean13");
    case Symbology::Code128:
        break;
    }
    return QStringLiteral("code128");
}

std::optional<Symbology> symbologyFromName(const QString &name)
{
    // Case-insensitive: EAN13 and Ean13 both give Ean13; an unknown name gives nullopt.
    for (Symbology s : {Symbology::Code128, Symbology::Code39, Symbology::Ean13}) {
        if (symbologyName(s).compare(name, Qt::CaseInsensitive) == 0)
            return s;
    }
    return std::nullopt;
}

QRectF LabelTemplate::labelRect(int indexOnPage) const
{
    // Cells fill row by row. Example: 3 columns, 60×30 mm labels, gaps 2 and 4, margins 10 and 10:
    // index 4 is row 1, column 1, at (72, 44). An index beyond rows × columns still gets a
    // rectangle, below the page's rows.
    const int cols = qMax(1, columns);
    const int row = indexOnPage / cols;
    const int col = indexOnPage % cols;
    return QRectF(marginLeft + col * (labelSize.width() + gapX), marginTop + row * (labelSize.height() + gapY),
        labelSize.width(), labelSize.height());
}

void LabelTemplate::checkFitsPage() const
{
    // A hundredth of a millimetre for the rounding of measures typed in the designer.
    constexpr double kTolerance = 0.01;
    // Only the cell at labelsPerPage() - 1 is tested. With the example above, index 23 is row 7,
    // column 2 and ends at 194 × 278 mm, inside a 210 × 297 page.
    const QRectF last = labelRect(labelsPerPage() - 1);
    // The tolerance lets a measure of 210.004 mm pass on a 210 mm page.
    if (last.right() <= pageSize.width() + kTolerance && last.bottom() <= pageSize.height() + kTolerance)
        return;
    const auto mm = [](double v) { return QString::number(v, 'f', 1); };
    throw Error(QStringLiteral("标签超出了纸张：每页 %1 列 %2 行的标签连同边距和间距需要 %3×%4 毫米，"
                               "纸张只有 %5×%6 毫米。请在标签设计中减少行数、列数或缩小标签。")
                    .arg(QString::number(qMax(1, columns)), QString::number(qMax(1, rows)), mm(last.right()),
                        mm(last.bottom()), mm(pageSize.width()), mm(pageSize.height())));
}

QJsonObject LabelTemplate::toJson() const
{
    QJsonArray list;
    for (const LabelItem &i : items) {
        QJsonObject o {{QStringLiteral("type"), kindName(i.kind)}, {QStringLiteral("rect"), rectJson(i.rect)}};
        // Photo items keep only their field. The other kinds keep text and font; only text items
        // keep align, and only barcodes keep their symbology and showText.
        if (i.kind == LabelItem::Kind::Photo) {
            o.insert(QStringLiteral("field"), i.field);
        } else {
            o.insert(QStringLiteral("text"), i.text);
            o.insert(QStringLiteral("font"),
                QJsonObject {{QStringLiteral("family"), i.font.family}, {QStringLiteral("size"), i.font.size},
                    {QStringLiteral("bold"), i.font.bold}});
        }
        if (i.kind == LabelItem::Kind::Text)
            o.insert(QStringLiteral("align"), alignName(i.align));
        if (i.kind == LabelItem::Kind::Barcode) {
            o.insert(QStringLiteral("symbology"), symbologyName(i.symbology));
            o.insert(QStringLiteral("showText"), i.showText);
        }
        // frame is written only when set; fromJson reads an absent frame as false.
        if (i.frame)
            o.insert(QStringLiteral("frame"), true);
        list.append(o);
    }
    return QJsonObject {
        {QStringLiteral("name"), name},
        {QStringLiteral("title"), title},
        {QStringLiteral("source"), sourceName(source)},
        {QStringLiteral("page"),
            QJsonObject {{QStringLiteral("width"), pageSize.width()}, {QStringLiteral("height"), pageSize.height()},
                {QStringLiteral("marginLeft"), marginLeft}, {QStringLiteral("marginTop"), marginTop}}},
        {QStringLiteral("labels"),
            QJsonObject {{QStringLiteral("columns"), columns}, {QStringLiteral("rows"), rows},
                {QStringLiteral("width"), labelSize.width()}, {QStringLiteral("height"), labelSize.height()},
                {QStringLiteral("gapX"), gapX}, {QStringLiteral("gapY"), gapY}, {QStringLiteral("frame"), labelFrame}}},
        {QStringLiteral("items"), list},
    };
}

LabelTemplate LabelTemplate::fromJson(const QJsonObject &json)
{
    LabelTemplate t;
    t.name = json.value(QStringLiteral("name")).toString();
    t.title = json.value(QStringLiteral("title")).toString();
    const QString source = json.value(QStringLiteral("source")).toString();
    bool known = false;
    // The source has no default: an absent or unknown value throws.
    for (LabelSource s :
        {LabelSource::Books, LabelSource::Periodicals, LabelSource::Readers, LabelSource::Items, LabelSource::Custom}) {
        if (sourceName(s) == source) {
            t.source = s;
            known = true;
        }
    }
    if (!known)
        throw Error(QStringLiteral("模板的数据来源未知：%1").arg(source));
    const QJsonObject page = json.value(QStringLiteral("page")).toObject();
    // Absent values take these defaults: a 210 × 297 mm page, 10 mm margins and a single 60 × 30
    // mm label.
    t.pageSize = QSizeF(number(page, "width", 210), number(page, "height", 297));
    t.marginLeft = number(page, "marginLeft", 10);
    t.marginTop = number(page, "marginTop", 10);
    const QJsonObject labels = json.value(QStringLiteral("labels")).toObject();
    // int() truncates, so 2.7 columns become 2; number has already refused negatives.
    t.columns = int(number(labels, "columns", 1));
    t.rows = int(number(labels, "rows", 1));
    t.labelSize = QSizeF(number(labels, "width", 60), number(labels, "height", 30));
    t.gapX = number(labels, "gapX", 0);
    t.gapY = number(labels, "gapY", 0);
    t.labelFrame = labels.value(QStringLiteral("frame")).toBool();
    // The range checks come after the reads, so a negative value fails first in number, with its
    // own message.
    if (t.pageSize.width() < 10 || t.pageSize.height() < 10 || t.pageSize.width() > 2000 || t.pageSize.height() > 2000)
        throw Error(QStringLiteral("模板的纸张大小应在 10 到 2000 毫米之间"));
    if (t.columns < 1 || t.rows < 1 || t.columns > 100 || t.rows > 100)
        throw Error(QStringLiteral("模板每页的行数和列数应在 1 到 100 之间"));
    if (t.labelSize.width() <= 0 || t.labelSize.height() <= 0)
        throw Error(QStringLiteral("模板的标签大小应大于 0"));

    const QJsonArray items = json.value(QStringLiteral("items")).toArray();
    for (const QJsonValue &v : items) {
        const QJsonObject o = v.toObject();
        LabelItem i;
        // Each item must name its kind; an absent type reads as empty and throws.
        const QString type = o.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("barcode"))
            i.kind = LabelItem::Kind::Barcode;
        else if (type == QLatin1String("photo"))
            i.kind = LabelItem::Kind::Photo;
        else if (type == QLatin1String("text"))
            i.kind = LabelItem::Kind::Text;
        else
            throw Error(QStringLiteral("模板中的项目类型未知：%1").arg(type));
        i.rect = rectFromJson(o.value(QStringLiteral("rect")));
        i.text = o.value(QStringLiteral("text")).toString();
        // Font, align and field are read for every kind, so a photo item also takes the default 9
        // pt size and must pass the size range.
        const QJsonObject font = o.value(QStringLiteral("font")).toObject();
        i.font.family = font.value(QStringLiteral("family")).toString();
        i.font.size = number(font, "size", 9);
        if (i.font.size < 1 || i.font.size > 200)
            throw Error(QStringLiteral("模板中的字号应在 1 到 200 之间"));
        i.font.bold = font.value(QStringLiteral("bold")).toBool();
        i.align = alignFromName(o.value(QStringLiteral("align")).toString());
        if (i.kind == LabelItem::Kind::Barcode) {
            // An absent symbology means code128 and an absent showText means true, matching what
            // toJson writes.
            const QString s = o.value(QStringLiteral("symbology")).toString(QStringLiteral("code128"));
            const auto sym = symbologyFromName(s);
            if (!sym)
                throw Error(QStringLiteral("模板中的条码类型未知：%1").arg(s));
            i.symbology = *sym;
            i.showText = o.value(QStringLiteral("showText")).toBool(true);
        }
        // Photo items read the image field unless another is named.
        i.field = o.value(QStringLiteral("field")).toString(QStringLiteral("image"));
        i.frame = o.value(QStringLiteral("frame")).toBool();
        t.items.append(i);
    }
    return t;
}

const QStringList &templateNames()
{
    // Built once, on the first call, from kKnown in its order; the returned reference stays valid
    // for the rest of the run.
    static const QStringList names = [] {
        QStringList n;
        for (const KnownTemplate &k : kKnown)
            n << QString::fromUtf8(k.name);
        return n;
    }();
    return names;
}

QString canonicalTemplateName(const QString &name)
{
    // Returns the canonical spelling: BOOKCODE gives bookCode, and an unknown name gives an empty
    // string.
    for (const QString &n : templateNames()) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    }
    return {};
}

LabelSource templateSource(const QString &name)
{
    const QString n = canonicalTemplateName(name);
    for (const KnownTemplate &k : kKnown) {
        if (n == QString::fromUtf8(k.name))
            return k.source;
    }
    // Reached only for a name outside kKnown.
    throw Error(QStringLiteral("没有这个模板：%1").arg(name));
}

LabelTemplate shippedTemplate(const QString &name)
{
    const QString n = canonicalTemplateName(name);
    if (n.isEmpty())
        throw Error(QStringLiteral("没有这个模板：%1").arg(name));
    // Read from the program's data folder; errors in it propagate, with no further fallback.
    LabelTemplate t = readFile(Library::dataPath(QStringLiteral("report/%1.json").arg(n)));
    // The name stored in the file is replaced by the canonical one.
    t.name = n;
    return t;
}

LabelTemplate loadTemplate(const Library &library, const QString &name, QStringList *warnings)
{
    const QString n = canonicalTemplateName(name);
    if (n.isEmpty())
        throw Error(QStringLiteral("没有这个模板：%1").arg(name));
    // The library's copy, found in any letter case, is tried first.
    const QString path = findFile(library, n, QStringLiteral("json"));
    QString warning;
    if (path.isEmpty()) {
        // With no JSON file, an .frf file of the same name only changes the warning text; it is
        // never read.
        const QString old = findFile(library, n, QStringLiteral("frf"));
        warning = old.isEmpty()
            ? QStringLiteral("模板文件 report/%1.json 不存在，使用系统自带的模板。").arg(n)
            : QStringLiteral("旧格式的模板文件 %1 不能读取，使用系统自带的模板。").arg(QDir::toNativeSeparators(old));
    } else {
        try {
            LabelTemplate t = readFile(path);
            t.name = n;
            // A readable file whose source disagrees with its name's source is treated like a bad
            // file.
            if (t.source != templateSource(n))
                throw Error(QStringLiteral("模板的数据来源与模板名称不符：%1").arg(QDir::toNativeSeparators(path)));
            return t;
        } catch (const Error &e) {
            // Any Error from the library's file becomes a warning, so the caller still gets the
            // shipped template.
            warning = e.message() + QStringLiteral("，使用系统自带的模板。");
        }
    }
    // Warnings are appended only when a list is given; the shipped template is returned in every
    // fallback case.
    if (warnings)
        warnings->append(warning);
    return shippedTemplate(n);
}

void saveTemplate(const Library &library, const LabelTemplate &t)
{
    const QString n = canonicalTemplateName(t.name);
    if (n.isEmpty())
        throw Error(QStringLiteral("没有这个模板：%1").arg(t.name));
    QDir().mkpath(library.path(QStringLiteral("report")));
    // An existing file in another letter case is written over, so the folder never holds two
    // spellings of one template.
    QString path = findFile(library, n, QStringLiteral("json"));
    if (path.isEmpty())
        path = library.path(QStringLiteral("report/%1.json").arg(n));
    // The copy carries the canonical name, so the stored name matches the file name.
    LabelTemplate copy = t;
    copy.name = n;
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed write
    // leaves the old template whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(copy.toJson()).toJson(QJsonDocument::Indented)) < 0
        || !f.commit())
        throw Error(QStringLiteral("无法写入模板文件：%1").arg(QDir::toNativeSeparators(path)));
}

QStringList installDefaultTemplates(const Library &library)
{
    QStringList copied;
    QDir().mkpath(library.path(QStringLiteral("report")));
    for (const QString &n : templateNames()) {
        // A template already present in any letter case is left untouched.
        if (!findFile(library, n, QStringLiteral("json")).isEmpty())
            continue;
        const QString target = library.path(QStringLiteral("report/%1.json").arg(n));
        // QFile::copy does not overwrite; a failed copy is left out of the returned list.
        if (QFile::copy(Library::dataPath(QStringLiteral("report/%1.json").arg(n)), target)) {
            // Sets the copy to read-write for its owner and read-only for group and others,
            // whatever permissions the shipped file had.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            copied << n;
        }
    }
    return copied;
}

} // namespace tushu::printing
