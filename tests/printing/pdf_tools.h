#pragma once

// Reads back what the labels put in a PDF with programs that know nothing of ours:
// pdftoppm and pdftotext (poppler-utils) and zbarimg (zbar-tools).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace tushu::test {

inline QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The codes zbarimg reads from the pages rendered at 300 dpi, sorted.
inline QStringList decodedBarcodes(const QString &pdf)
{
    QTemporaryDir dir;
    runTool(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf,
            dir.filePath(QStringLiteral("page"))});
    QStringList pages;
    for (const QString &f : QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        pages << dir.filePath(f);
    if (pages.isEmpty())
        return {};
    QStringList codes
        = runTool(QStringLiteral("zbarimg"), QStringList {QStringLiteral("-q"), QStringLiteral("--raw")} + pages)
              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

// The text of the pages, as pdftotext reads it. Folded to NFKC: where a CJK font gives one
// glyph to a character and to its radical (二 and ⼆), the reader may name either.
inline QString pdfText(const QString &pdf)
{
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")})
        .normalized(QString::NormalizationForm_KC);
}

// The page count pdfinfo gives.
inline int pdfPages(const QString &pdf)
{
    const QStringList lines = runTool(QStringLiteral("pdfinfo"), {pdf}).split(QLatin1Char('\n'));
    for (const QString &l : lines) {
        if (l.startsWith(QLatin1String("Pages:")))
            return l.mid(6).trimmed().toInt();
    }
    return -1;
}

// The bytes of a file; empty when it cannot be read.
inline QByteArray fileContents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The temporary files of PDF runs in the folder (hidden ones included).
inline QStringList pdfTemporaries(const QString &folder)
{
    return QDir(folder).entryList(
        {QStringLiteral("*tushu-tmp*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Neither the group nor others may read or write the file.
inline bool ownerOnly(const QString &path)
{
    return (QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther))
        == QFile::Permissions();
}

} // namespace tushu::test
