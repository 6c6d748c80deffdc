/*
 * Writes every row of the mapped catalogue or pre-catalogue table as a CNMARC ISO 2709 record to a
 * device. The mapping rows become (tag, code, column) places, and each distinct target column is
 * selected once. Places are stable-sorted by tag, so the subfields of one tag sit together. For
 * each row, one reused TMarc is started with the row's number as 001, filled in place order, and
 * encoded. Records that fail to encode are counted, and a limited number of reasons are kept.
 */
#include "marc_export.h"

#include "marc.h"
#include "money.h"

#include <QSqlQuery>

#include <algorithm>

namespace tushu {

// Exports are always CNMARC, whatever the mapping.
TMarcCategory exportCategory()
{
    return mcCNMarc;
}

namespace {

struct MappedSubfield {
    QString tag;
    // Data-field places with this code are skipped; only control tags use it.
    QChar code; // '@' for a control field's value
    // Column 0 is always the row's number.
    int column; // index in the select list
    // Set when the target column is the price column of the kind, which changes formatting and
    // skipping.
    bool price;
};

} // namespace

MarcExportResult exportMarc(Database &db, const Operator &actor, const MarcMapping &mapping, MarcImportTarget target,
    MarcCharset charset, QIODevice &out, const MarcProgress &progress)
{
    requireRight(actor, Right::SystemAdministration);
    const QString table = marcTargetTable(mapping.kind, target);
    const QStringList targets = checkMarcMapping(mapping, table);
    const bool books = mapping.kind == MarcImportKind::Books;
    // Pre-catalogue rows are numbered by ID; the others use the book or periodical number column.
    const QString numberName = target == MarcImportTarget::PreCatalogue ? QStringLiteral("ID")
        : books                                                         ? QStringLiteral("书籍编号")
                                                                        : QStringLiteral("期刊编号");
    const QString priceName = books ? QStringLiteral("书籍价格") : QStringLiteral("期刊价格");

    QStringList select {quoteIdentifier(numberName)};
    QList<MappedSubfield> places;
    for (int i = 0; i < mapping.rows.size(); ++i) {
        const MarcMappingRow &r = mapping.rows.at(i);
        // Rows without a checked target, or with a malformed tag or code, are left out.
        if (targets.at(i).isEmpty() || r.tag.size() != 3 || r.code.size() != 1)
            continue;
        // Several places may map the same column; each column is selected only once and shared by
        // its places.
        int at = int(select.indexOf(quoteIdentifier(targets.at(i))));
        if (at < 0) {
            select << quoteIdentifier(targets.at(i));
            at = int(select.size() - 1);
        }
        places.append({r.tag, r.code.at(0), at, targets.at(i) == priceName});
    }
    // Fields in tag order; within a field the subfields in mapping order.
    std::stable_sort(
        places.begin(), places.end(), [](const MappedSubfield &a, const MappedSubfield &b) { return a.tag < b.tag; });

    // The count is only for progress; rows are read ordered by ID.
    const int total = db.scalar(QStringLiteral("select count(*) from %1").arg(quoteIdentifier(table))).toInt();
    QSqlQuery rows = db.exec(QStringLiteral(R"(select %1 from %2 order by "ID")")
                                 .arg(select.join(QLatin1Char(',')), quoteIdentifier(table)));
    MarcExportResult result;
    int done = 0;
    TMarc record;
    while (rows.next()) {
        // Progress is reported before rows 0, 1000, 2000 and so on. A false answer stops the
        // export with the rows written so far.
        if (progress && done % 1000 == 0 && !progress(done, total))
            break;
        ++done;
        // Set before NewRecord, which takes MarcID as the 001.
        record.setMarcID(rows.value(0).toString().trimmed());
        record.NewRecord(mcCNMarc);
        QString currentTag;
        for (const MappedSubfield &s : std::as_const(places)) {
            const QVariant v = rows.value(s.column);
            QString text = s.price ? Money::fromVariant(v).toString() : v.toString().trimmed();
            // Empty values and zero prices add nothing. A price such as 25.00 is written as
            // "CNY25.00".
            if (text.isEmpty() || (s.price && Money::fromVariant(v).isZero()))
                continue;
            if (s.price)
                text = QStringLiteral("CNY") + text;
            if (TMarc::isControlTag(s.tag, mcCNMarc)) {
                // 001 and 005 come from NewRecord. Clearing currentTag makes the next data place
                // open a new field.
                if (s.tag != QLatin1String("001") && s.tag != QLatin1String("005"))
                    record.AddField(s.tag, text);
                currentTag.clear();
                continue;
            }
            if (s.code == QLatin1Char('@'))
                continue;
            // Consecutive places with one tag share a field. Tag 200 gets first indicator '1', and
            // other tags get blanks.
            if (s.tag != currentTag) {
                record.AddEmptyField(s.tag, QLatin1Char(s.tag == QLatin1String("200") ? '1' : ' '), QLatin1Char(' '));
                currentTag = s.tag;
            }
            record.AddSubField(s.code, text);
        }
        try {
            out.write(record.toIso2709(charset));
            ++result.written;
        } catch (const Error &e) {
            ++result.refused;
            // Only the first 20 reasons are kept, each as the row number and the error message.
            if (result.reasons.size() < 20)
                result.reasons << QStringLiteral("%1：%2").arg(rows.value(0).toString(), e.message());
        }
    }
    record.setMarcID(QString());
    // A final report with the actual count, made even after a stop.
    if (progress)
        progress(done, total);
    return result;
}

} // namespace tushu
