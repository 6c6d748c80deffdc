#pragma once

// MARC import: the mapping tables `marc` (books) and `marcqk` (periodicals), the
// records of a file, the preview rows they give and the import of those rows into
// 书籍资料, 书籍预编 or 期刊资料.

#include "database.h"
#include "iso2709.h"
#include "marc_types.h"
#include "operators.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tushu {

enum class MarcImportKind { Books, Periodicals };

// Where imported book rows go: the catalogue, or the pre-cataloguing table.
enum class MarcImportTarget { Catalogue, PreCatalogue };

// One row of a mapping table: one column of the preview and one value of a record.
struct MarcMappingRow {
    int order = 0; // 序号
    QString caption; // 图书字段 / 期刊字段
    int width = 0; // 列宽
    QString tag; // marc字段
    QString code; // 标识: a subfield code, or "@" for a control field's value (a data field's indicators)
    QString column; // 导入数据库字段; empty for a column that is only shown
};

class MarcMapping {
public:
    MarcImportKind kind = MarcImportKind::Books;
    QList<MarcMappingRow> rows; // in 序号 order; a row's position is its preview column

    // The first row that writes a column, -1 when none does.
    int positionOf(const QString &column) const;
    // The tags the mapping reads.
    marc::TagSet tags() const;
};

// The mapping table of a kind, in 序号 order.
MarcMapping loadMarcMapping(Database &db, MarcImportKind kind);
// Writes each row's position into 导入标识, as the screen does each time it is shown.
void storeMarcMappingPositions(Database &db, const Operator &actor, const MarcMapping &mapping);
// The mapping's target columns checked against the target table. Throws Error naming the
// first row whose column the table does not have; returns the columns as the schema spells them.
QStringList checkMarcMapping(const MarcMapping &mapping, const QString &table);

// The content of a MARC file cut into records.
class MarcFile {
public:
    // Reads a file record by record as a stream and keeps only where each record lies: a
    // record is read from the file again when asked for, so a file of any size takes a few
    // bytes per record. Throws Error when it cannot be read or is not a regular file: a
    // device or a pipe may never end.
    static MarcFile load(const QString &path);
    // Reads a device record by record to its end, keeping the records in memory; throws
    // Error when reading fails.
    static MarcFile read(QIODevice &device, qint64 sizeHint = 0);
    static MarcFile fromBytes(QByteArray data);

    // 总记录数: the records the file holds.
    int recordCount() const { return int(m_spans.size()); }
    // The bytes of a record (from the file for a loaded file: not from several threads).
    QByteArray record(int i) const;

private:
    QByteArray m_data; // the records, unless read from m_file when asked for
    std::shared_ptr<QFile> m_file;
    QList<marc::RecordSpan> m_spans;
};

// Called with the work done and the work in all; returns false to stop (the import stops
// when the batch under way is stored).
using MarcProgress = std::function<bool(int done, int total)>;

// The preview of a file through a mapping: one row for each record that can be read, one
// cell for each mapping row. The cells are worked out from the record when asked for, so a
// file of any size takes only its own bytes and a list of record numbers.
class MarcPreview {
public:
    MarcPreview() = default;
    // Reads every record of the file; a record that cannot be read is counted and left out.
    MarcPreview(const MarcFile &file, const MarcMapping &mapping, MarcCharsetHint charset = MarcCharsetHint::Auto,
        const MarcProgress &progress = {});

    int rowCount() const { return int(m_records.size()); }
    // Records left out because they could not be read.
    int skipped() const { return m_skipped; }
    // Records whose fields do not end where the directory says: repaired from their
    // terminators (and among the rows), or refused (and left out).
    int repaired() const { return m_repaired; }
    int malformed() const { return m_malformed; }
    QStringList cells(int row) const;
    const MarcMapping &mapping() const { return m_mapping; }

    // The cells of one record through a mapping; false when the record cannot be read.
    static bool recordCells(
        QByteArrayView record, const MarcMapping &mapping, MarcCharsetHint charset, QStringList &cells);

private:
    MarcFile m_file;
    MarcMapping m_mapping;
    marc::TagSet m_tags;
    MarcCharsetHint m_charset = MarcCharsetHint::Auto;
    std::vector<int> m_records; // the readable records, by number in the file
    int m_skipped = 0;
    int m_repaired = 0;
    int m_malformed = 0;
};

struct MarcImportOptions {
    bool importPrice = true; // 导入书籍价格 / 导入期刊价格
    bool autoAccession = true; // 自动获取种次号 (books into the catalogue only)
    bool autoNumber = true; // 书籍自动编号 / 期刊自动编号
    QString titleColumns; // 种类条件: what makes two books one title, for 种次号
    int batchSize = 0; // records per transaction; 0: 20000 on SQLite, 5000 on PostgreSQL
};

struct MarcImportResult {
    int imported = 0; // rows stored
    int skipped = 0; // records that could not be read (from the preview)
    int repaired = 0; // records whose field lengths were repaired from their terminators (from the preview)
    int malformed = 0; // records refused because their field lengths were wrong beyond repair (from the preview)
    int refused = 0; // rows the database refused (a number that exists, a value too long) or without a number
    bool cancelled = false;
    int notReached = 0; // preview rows left when the import was cancelled
    QStringList reasons; // the first few refusals, for a log
    // "导入数据成功！" when every record went in as it was; otherwise the counts.
    QString message(MarcImportKind kind) const;
};

// Imports the preview rows. Needs 系统管理. Checks first, each an Error with the screen's text:
// no rows ("请先预览Marc数据！"), a mapping column the target table lacks, manual numbering
// without a number column ("系统没有检测到【书籍编号】字段，请选择 书籍自动编号！"). Rows are stored in
// batches, each in one transaction; a row the database refuses is rolled back alone and
// counted. Stops between batches when progress returns false.
MarcImportResult importMarc(Database &db, const Operator &actor, const MarcPreview &preview, MarcImportTarget target,
    const MarcImportOptions &options, const MarcProgress &progress = {});

// The table rows of a kind and target go into.
QString marcTargetTable(MarcImportKind kind, MarcImportTarget target);

} // namespace tushu
