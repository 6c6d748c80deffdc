// The MARC record codec: units, variants, reading and writing, the field dictionaries,
// and agreement with yaz-marcdump on real files.

#include "clock.h"
#include "error.h"
#include "iso2709.h"
#include "marc.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace tushu;

namespace {

// Exercises the MARC codec end to end through TMarc, the marc:: raw encode, decode and split
// functions, the field dictionaries and yaz-marcdump. Most tests build records with
// marc::encodeRecord or encodeRecordText from RawField lists, then read them back through setMarc
// (text) or setRecordBytes (bytes) and query fields by tag and subfield code. File tests cut a
// fixture with splitRecords, decode each span and render it with marcLines so the output can be
// compared with yaz-marcdump's line form. kSf is the ISO 2709 subfield delimiter that starts every
// subfield.
const QChar kSf = QLatin1Char('\x1f');

// Builds one subfield as delimiter, one-character code, then value; for example sf('a', "v") gives
// the three characters delimiter, 'a', 'v'.
QString sf(char code, const QString &value)
{
    return QString(kSf) + QLatin1Char(code) + value;
}

// Reads a whole file from the marc folder under the test data root. A missing file is fatal to the
// whole run rather than a single failed test.
QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(TUSHU_TEST_DATA "/marc/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// A small CNMARC record with Chinese values, as fields.
QList<marc::RawField> chineseFields()
{
    // Field 001 is a control field with no indicators, so its text is the value alone. The other
    // fields start with their two indicator characters ("  " or "1 ") before the first delimiter.
    return {{QStringLiteral("001"), QStringLiteral("CN0001")},
        {QStringLiteral("010"),
            QStringLiteral("  ") + sf('a', QStringLiteral("9787020002207")) + sf('d', QStringLiteral("CNY25.00"))},
        {QStringLiteral("200"),
            QStringLiteral("1 ") + sf('a', QStringLiteral("傲慢与偏见")) + sf('f', QStringLiteral("(英)简·奥斯汀著"))},
        {QStringLiteral("690"), QStringLiteral("  ") + sf('a', QStringLiteral("I561.44"))}};
}

// The record length (first five characters) and the base address (characters 12 to 16) are zeros
// here. The tests read those values back from encoded records, so the encoders must fill them in.
const QString kCnLeader = QStringLiteral("00000nam0 2200000   450 ");

// A record with the length and start of one directory entry moved.
QByteArray withEntry(QByteArray record, int entry, int lengthDelta, int startDelta = 0)
{
    // Directory entries follow the 24-character leader and are 12 bytes each: a 3-byte tag, a
    // 4-byte length, then a 5-byte start. For entry 2 that puts the entry at 48, the length at 51
    // to 54 and the start at 55 to 59. Both numbers are rewritten zero-padded to their widths, so
    // a delta that pushes them past that width would lengthen the record.
    const int at = 24 + 12 * entry;
    const int length = record.mid(at + 3, 4).toInt() + lengthDelta;
    const int start = record.mid(at + 7, 5).toInt() + startDelta;
    record.replace(at + 3, 4, QByteArray::number(length).rightJustified(4, '0'));
    record.replace(at + 7, 5, QByteArray::number(start).rightJustified(5, '0'));
    return record;
}

// Where the text of a record's field ends (at its terminator), as the directory says.
qsizetype fieldEnd(const QByteArray &record, int entry)
{
    const int at = 24 + 12 * entry;
    // The base address plus the field's start gives its first byte. Adding the length and taking
    // away one gives the position of the field terminator, since the length counts that
    // terminator.
    return record.mid(12, 5).toInt() + record.mid(at + 7, 5).toInt() + record.mid(at + 3, 4).toInt() - 1;
}

// True when the text holds any of the three ISO 2709 separators: record terminator 0x1D, field
// terminator 0x1E or subfield delimiter 0x1F.
bool holdsSeparator(const QString &text)
{
    return text.contains(QLatin1Char(0x1D)) || text.contains(QLatin1Char(0x1E)) || text.contains(QLatin1Char(0x1F));
}

QString yazMarcdump()
{
    return QStandardPaths::findExecutable(QStringLiteral("yaz-marcdump"));
}

// Runs yaz-marcdump; fails the test when it cannot be run.
QByteArray runYaz(const QStringList &args, int *exitCode = nullptr, QByteArray *errors = nullptr)
{
    // A run that takes longer than 60 seconds is fatal. Exit code and standard error are only
    // collected when the caller passes somewhere to put them.
    QProcess p;
    p.start(yazMarcdump(), args);
    if (!p.waitForFinished(60000))
        qFatal("yaz-marcdump did not finish");
    if (exitCode)
        *exitCode = p.exitCode();
    if (errors)
        *errors = p.readAllStandardError();
    return p.readAllStandardOutput();
}

// Renders every record in a file as marcLines output followed by a newline. One TMarc is reused
// for all records, and a record that fails to load adds nothing, so the result covers only the
// readable records.
QString ourLines(const QByteArray &file, MarcCharsetHint hint = MarcCharsetHint::Auto)
{
    QString out;
    TMarc record;
    for (const marc::RecordSpan &s : marc::splitRecords(file)) {
        if (record.setRecordBytes(QByteArrayView(file).sliced(s.offset, s.size), hint))
            out += marcLines(record) + QLatin1Char('\n');
    }
    return out;
}

// Hands out its bytes (or, endless, the filler for ever) through an unbuffered sequential
// device, and counts what it has handed out.
class TrickleDevice : public QIODevice {
public:
    // Opening unbuffered keeps QIODevice from reading ahead on its own. handedOut therefore counts
    // exactly the bytes a reader asked for, which readingAStream relies on to bound the reader's
    // read-ahead.
    explicit TrickleDevice(QByteArray data, bool endless = false, char filler = 'x')
        : m_data(std::move(data)), m_endless(endless), m_filler(filler)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 handedOut() const { return m_handed; }

protected:
    // In endless mode every request is filled in full with the filler. Otherwise it copies what is
    // left, and once the data is used up it returns 0 for each call.
    qint64 readData(char *data, qint64 max) override
    {
        qint64 n = max;
        if (m_endless) {
            memset(data, m_filler, size_t(n));
        } else {
            n = qMin(max, m_data.size() - m_handed);
            memcpy(data, m_data.constData() + m_handed, size_t(n));
        }
        m_handed += n;
        return n;
    }
    // Writing is refused by returning -1; the device is only ever opened for reading.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    bool m_endless;
    char m_filler;
    // Running total of bytes returned from readData in either mode; it never decreases.
    qint64 m_handed = 0;
};

} // namespace

class TestMarcCodec : public QObject {
    Q_OBJECT

private slots:
    void dictionaries()
    {
        // MarcDictionary::of returns a reference per variant, so these stay bound to the shared
        // dictionaries rather than to copies.
        const MarcDictionary &cn = MarcDictionary::of(mcCNMarc);
        const MarcDictionary &us = MarcDictionary::of(mcUSMarc);
        QVERIFY(cn.verifiers().size() > 150);
        QVERIFY(us.verifiers().size() > 150);
        // Each dictionary puts the leader pseudo-field "hdr" first, before any numeric tag.
        QCOMPARE(cn.verifiers().first().Tag, QStringLiteral("hdr"));
        QCOMPARE(us.verifiers().first().Tag, QStringLiteral("hdr"));
        const TVerifier *isbn = cn.find(QStringLiteral("010"));
        QVERIFY(isbn);
        QCOMPARE(isbn->Name, QStringLiteral("ISBN号"));
        QCOMPARE(isbn->FullName, QStringLiteral("国际标准书号"));
        QVERIFY(!isbn->Mandatory);
        QVERIFY(isbn->Repeatable);
        QCOMPARE(isbn->Ind1Values, QStringLiteral("_"));
        QCOMPARE(isbn->SubVerifiers.size(), 4);
        QCOMPARE(isbn->SubVerifiers.at(2).Code, QLatin1Char('d'));
        QCOMPARE(isbn->SubVerifiers.at(2).Name, QStringLiteral("获得方式和/或定价"));
        QVERIFY(isbn->SubVerifiers.at(3).Repeatable);
        QCOMPARE(cn.find(QStringLiteral("200"))->Name, QStringLiteral("题名与责任说明"));
        QCOMPARE(us.find(QStringLiteral("245"))->Name, QStringLiteral("题名说明"));
        // Tags in ascending order, every line with its names.
        for (const MarcDictionary *d : {&cn, &us}) {
            QString previous;
            // previous starts empty, so the first real tag always passes. After that, QString
            // comparison requires each tag to sort strictly after the one before, which also rules
            // out duplicate tags. "hdr" is left out of the ordering check.
            for (const TVerifier &v : d->verifiers()) {
                QVERIFY(!v.Name.isEmpty());
                QVERIFY(!v.FullName.isEmpty());
                if (v.Tag != QLatin1String("hdr")) {
                    QVERIFY2(v.Tag > previous, qPrintable(v.Tag));
                    previous = v.Tag;
                }
            }
        }
    }

    void dictionaryLineFormat()
    {
        // The program's own line format, in GBK with CR LF.
        const QByteArray gbk = QStringEncoder("GB18030").encode(
            QStringLiteral("hdr,头标区,记录头标,10,,,\r\n010,ISBN号,国际标准书号,01,_,_,a00ISBN,b00装订,d00获得方式和/"
                           "或定价,z01错误的ISBN,\r\n"));
        // Each line is comma separated: tag, short name, full name, a two-digit flag group,
        // indicator columns, then one entry per subfield of code, two digits and name. A trailing
        // empty column ends each line. Two lines give two verifiers, and subfield index 1 of 010
        // is the 'b' entry.
        const MarcDictionary d = MarcDictionary::parse(gbk);
        QCOMPARE(d.verifiers().size(), 2);
        QCOMPARE(d.find(QStringLiteral("010"))->SubVerifiers.at(1).Name, QStringLiteral("装订"));
    }

    // A record whose leader length counts characters is read in characters; one whose
    // length counts GBK bytes in bytes; the Chinese values come out whole either way.
    void units_data()
    {
        // The unit is stored as an int so that one data column can carry either TMarcCode value.
        QTest::addColumn<int>("unit");
        QTest::newRow("characters") << int(TcUnicode);
        QTest::newRow("GBK bytes") << int(TcAnsi);
    }
    void units()
    {
        QFETCH(int, unit);
        // encodeRecordText fills the leader length in the chosen unit. GB18030 is used as the GBK
        // encoder throughout, so in TcAnsi mode a Chinese character counts two bytes in the
        // length.
        const QString text = marc::encodeRecordText(kCnLeader, chineseFields(), TMarcCode(unit), MarcCharset::Gbk);
        // The leader length must equal the text's character count in TcUnicode mode and its
        // GB18030 byte count in TcAnsi mode; the two differ because the record holds Chinese
        // values.
        QCOMPARE(text.left(5).toInt(),
            unit == TcUnicode ? text.size() : QByteArray(QStringEncoder("GB18030").encode(text)).size());
        TMarc m;
        // setMarc works out the unit from whether the leader length matches characters or bytes.
        // The MarcCode check confirms it picked the unit the record was written with.
        m.setMarc(text);
        QCOMPARE(int(m.MarcCode()), unit);
        QCOMPARE(m.MarcType(), mcCNMarc);
        QCOMPARE(
            m.GetSubFieldData(QStringLiteral("200"), QLatin1Char('a')), QStringList {QStringLiteral("傲慢与偏见")});
        QCOMPARE(m.GetSubFieldData(QStringLiteral("200"), QLatin1Char('f')),
            QStringList {QStringLiteral("(英)简·奥斯汀著")});
        QCOMPARE(m.GetSubFieldData(QStringLiteral("690"), QLatin1Char('a')).first(), QStringLiteral("I561.44"));
        QCOMPARE(m.MarcID(), QStringLiteral("CN0001"));

        // The same from a file's bytes: GBK bytes whose lengths count characters or bytes.
        const QByteArray bytes = QStringEncoder("GB18030").encode(text);
        TMarc fromFile;
        // From raw bytes, setRecordBytes has to detect both the charset (GBK here) and the unit
        // the lengths were counted in.
        QVERIFY(fromFile.setRecordBytes(bytes));
        QCOMPARE(int(fromFile.MarcCode()), unit);
        QCOMPARE(fromFile.charset(), MarcCharset::Gbk);
        QCOMPARE(
            fromFile.GetSubFieldData(QStringLiteral("200"), QLatin1Char('a')).first(), QStringLiteral("傲慢与偏见"));
        QCOMPARE(fromFile.GetSubFieldData(QStringLiteral("200"), QLatin1Char('f')).first(),
            QStringLiteral("(英)简·奥斯汀著"));
    }

    void utf8Records()
    {
        // UTF-8 MARC 21: leader position 10 "a", lengths in UTF-8 bytes.
        QList<marc::RawField> fields = {{QStringLiteral("001"), QStringLiteral("u1")},
            {QStringLiteral("245"),
                QStringLiteral("10") + sf('a', QStringLiteral("中文题名 /")) + sf('c', QStringLiteral("作者"))}};
        // With MarcCharset::Utf8 the encoder writes 'a' at index 9 of the leader and counts
        // lengths in UTF-8 bytes. That is why the record size in bytes matches the leader length.
        const QByteArray bytes
            = marc::encodeRecord(QStringLiteral("00000cam  2200000 a 4500"), fields, MarcCharset::Utf8);
        QCOMPARE(bytes.at(9), 'a');
        QCOMPARE(bytes.left(5).toInt(), bytes.size());
        TMarc m;
        QVERIFY(m.setRecordBytes(bytes));
        QCOMPARE(m.MarcType(), mcUSMarc);
        QCOMPARE(m.charset(), MarcCharset::Utf8);
        QCOMPARE(m.GetSubFieldData(QStringLiteral("245"), QLatin1Char('a')).first(), QStringLiteral("中文题名 /"));
        // Written back as GBK: the declaration goes, the lengths count GBK bytes.
        const QByteArray gbk = m.toIso2709(MarcCharset::Gbk);
        QCOMPARE(gbk.at(9), ' ');
        TMarc back;
        QVERIFY(back.setRecordBytes(gbk));
        QCOMPARE(back.charset(), MarcCharset::Gbk);
        QCOMPARE(back.GetSubFieldData(QStringLiteral("245"), QLatin1Char('c')).first(), QStringLiteral("作者"));
        // As text, the record counts UTF-8 bytes and still reads.
        TMarc text;
        // Decoded to a QString, the lengths still count UTF-8 bytes rather than characters. The
        // record is therefore taken as byte-counted (TcAnsi) with a UTF-8 charset.
        text.setMarc(QString::fromUtf8(bytes));
        QCOMPARE(text.MarcCode(), TcAnsi);
        QCOMPARE(text.charset(), MarcCharset::Utf8);
        QCOMPARE(text.GetSubFieldData(QStringLiteral("245"), QLatin1Char('a')).first(), QStringLiteral("中文题名 /"));
    }

    void variants_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<int>("type");
        QTest::newRow("CNMARC") << QStringList {"001", "010", "200"} << int(mcCNMarc);
        QTest::newRow("USMARC") << QStringList {"001", "020", "245"} << int(mcUSMarc);
        QTest::newRow("245 before 200") << QStringList {"001", "245", "200"} << int(mcUSMarc);
        QTest::newRow("neither") << QStringList {"001", "010"} << int(mcUnKnown);
    }
    void variants()
    {
        QFETCH(QStringList, tags);
        QFETCH(int, type);
        QList<marc::RawField> fields;
        // Tags starting with "00" get a bare control value; every other tag gets blank indicators
        // and one subfield a.
        for (const QString &t : tags)
            fields.append({t,
                t.startsWith(QLatin1String("00")) ? QStringLiteral("x")
                                                  : QStringLiteral("  ") + sf('a', QStringLiteral("v"))});
        TMarc m;
        // The leader is the CNMARC one in every row, so the variant comes from the tags alone: 200
        // means CNMARC, 245 means USMARC, and a record with neither is unknown. With 245 listed
        // before 200, the expected result is USMARC.
        m.setMarc(marc::encodeRecordText(kCnLeader, fields, TcUnicode, MarcCharset::Gbk));
        QCOMPARE(int(m.MarcType()), type);
        // Fields() adds the leader as a leading "hdr" field, hence one more than the tags written.
        QCOMPARE(m.Fields().size(), tags.size() + 1);
        QCOMPARE(m.Fields().first().Tag, QStringLiteral("hdr"));
        // The leader's display name comes from the matching dictionary, and the unknown variant
        // uses the CNMARC name.
        QCOMPARE(m.Fields().first().Name, QString::fromUtf8(type == mcUSMarc ? "头标" : "头标区"));
    }

    void twoTitleFields()
    {
        QList<marc::RawField> fields = chineseFields();
        // Inserting at index 3 puts the second 200 straight after the first and before 690.
        // Fields() is then hdr, 001, 010, 200, 200, 690, so Fields().at(3) is the first title.
        fields.insert(3, {QStringLiteral("200"), QStringLiteral("1 ") + sf('a', QStringLiteral("第二题名"))});
        TMarc m;
        m.setMarc(marc::encodeRecordText(kCnLeader, fields, TcAnsi, MarcCharset::Gbk));
        QCOMPARE(m.GetSubFieldData(QStringLiteral("200"), QLatin1Char('a')),
            (QStringList {QStringLiteral("傲慢与偏见"), QStringLiteral("第二题名")}));
        // GetFieldData returns one entry per occurrence, and each entry starts at the first
        // delimiter with the indicators removed.
        QCOMPARE(m.GetFieldData(QStringLiteral("200")).size(), 2);
        QCOMPARE(m.GetFieldData(QStringLiteral("200")).at(1), sf('a', QStringLiteral("第二题名")));
        const TField &title = m.Fields().at(3);
        QCOMPARE(title.Name, QStringLiteral("题名与责任说明"));
        QCOMPARE(title.Ind1, QLatin1Char('1'));
        QCOMPARE(title.Ind2, QLatin1Char(' '));
        QCOMPARE(title.SubFieldCount, 2);
        QCOMPARE(title.SubFields.at(0).Name, QStringLiteral("正题名"));
        QCOMPARE(title.SubFields.at(1).Name, QStringLiteral("第一责任说明"));
    }

    void readsOnEmpty()
    {
        TMarc m;
        // A record with no fields still answers reads with a one-element list holding an empty
        // string, not an empty list. Callers can take first() without checking.
        QCOMPARE(m.GetFieldData(QStringLiteral("001")), QStringList {QString()});
        QCOMPARE(m.GetSubFieldData(QStringLiteral("200"), QLatin1Char('a')), QStringList {QString()});
        m.setMarc(marc::encodeRecordText(kCnLeader, chineseFields(), TcUnicode, MarcCharset::Gbk));
        QCOMPARE(m.GetSubFieldData(QStringLiteral("606"), QLatin1Char('a')), QStringList {QString()});
        // An empty text leaves the fields alone; reads then give one empty value.
        const qsizetype count = m.Fields().size();
        // setMarc with empty text returns without clearing, unlike the refused texts in
        // notARecord, which empty the field list.
        m.setMarc(QString());
        QCOMPARE(m.Fields().size(), count);
        QCOMPARE(m.GetSubFieldData(QStringLiteral("200"), QLatin1Char('a')), QStringList {QString()});
    }

    void notARecord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << QStringLiteral("00012nam");
        // The leader is shorter than 24 characters in the "short" row. Here the base address at 12
        // to 16 is "abcde" and cannot be parsed.
        QTest::newRow("no base address") << QStringLiteral("00050nam0 22abcde   450 200001200000\x1e"
                                                           "1 \x1f"
                                                           "aabc\x1e\x1d");
        // The directory entry says tag 200, length 99, start 0, which runs past the 50-byte
        // record.
        QTest::newRow("entry outside") << QStringLiteral("00050nam0 2200037   450 200009900000\x1e"
                                                         "1 \x1f"
                                                         "aabc\x1e\x1d");
        // The length part of the entry, "0x12", is not all digits.
        QTest::newRow("entry not numeric") << QStringLiteral("00050nam0 2200037   450 2000x1200000\x1e"
                                                             "1 \x1f"
                                                             "aabc\x1e\x1d");
    }
    void notARecord()
    {
        QFETCH(QString, text);
        TMarc m;
        // Loading a fresh record first shows that a refused text clears the fields already there,
        // leaving no "hdr" either.
        m.NewRecord(mcCNMarc);
        m.setMarc(text);
        QVERIFY(m.Fields().isEmpty());
        QCOMPARE(m.MarcID(), QString());
        QCOMPARE(m.GetFieldData(QStringLiteral("200")), QStringList {QString()});
        marc::RawRecord raw;
        // The lower-level decoder must refuse the same bytes, so TMarc and marc::decodeRecord
        // agree on what counts as a record.
        QVERIFY(!marc::decodeRecord(text.toLatin1(), raw));
    }

    void baseAddressZero()
    {
        TMarc m;
        // A 24-character leader with base address 0 and no directory is accepted as a record
        // holding only its leader.
        m.setMarc(QStringLiteral("00024nam0 2200000   450 "));
        QCOMPARE(m.Fields().size(), 1);
        QCOMPARE(m.Fields().first().Tag, QStringLiteral("hdr"));
    }

    void emptySubfieldIsSkipped()
    {
        TMarc m;
        // The bare delimiter straight before the real one makes a subfield with no code and no
        // value. Reading must drop it, leaving one subfield.
        m.setMarc(marc::encodeRecordText(kCnLeader,
            {{QStringLiteral("200"), QStringLiteral("1 ") + QString(kSf) + sf('a', QStringLiteral("题名;副题名"))}},
            TcUnicode, MarcCharset::Gbk));
        QCOMPARE(m.Fields().size(), 2);
        QCOMPARE(m.Fields().at(1).SubFieldCount, 1);
        // A ";" inside a value stays in the value.
        QCOMPARE(m.GetSubFieldData(QStringLiteral("200"), QLatin1Char('a')).first(), QStringLiteral("题名;副题名"));
    }

    void sortAndRebuild()
    {
        // A fixed clock makes the fields NewRecord creates predictable: 001 takes the time as
        // HHmmss and 005 the full timestamp with a ".0" suffix.
        Clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(9, 30, 15)));
        TMarc m;
        m.NewRecord(mcCNMarc);
        // After NewRecord(mcCNMarc) the fields are hdr, 001 and 005, in that order.
        QCOMPARE(m.Fields().at(1).Data, QStringLiteral("093015"));
        QCOMPARE(m.Fields().at(2).Data, QStringLiteral("20240301093015.0"));
        m.AddField(QStringLiteral("690"), sf('a', QStringLiteral("I247.5")));
        // AddEmptyField starts a 200 with indicators '1' and blank; the following AddSubField
        // calls append to that last added field.
        m.AddEmptyField(QStringLiteral("200"), QLatin1Char('1'), QLatin1Char(' '));
        m.AddSubField(QLatin1Char('a'), QStringLiteral("围城"));
        m.AddSubField(QLatin1Char('f'), QStringLiteral("钱钟书著"));
        m.AddField(QStringLiteral("010"), sf('a', QStringLiteral("7020024758")) + sf('d', QStringLiteral("CNY18.00")));
        // Rebuild(true) sorts fields by tag before writing, so 010 added last ends up before 200
        // and 690.
        m.Rebuild(true);
        QStringList tags;
        for (const TField &f : m.Fields())
            tags << f.Tag;
        QCOMPARE(tags, (QStringList {"hdr", "001", "005", "010", "200", "690"}));
        QCOMPARE(m.MarcType(), mcCNMarc);
        QCOMPARE(m.GetSubFieldData(QStringLiteral("200"), QLatin1Char('f')).first(), QStringLiteral("钱钟书著"));
        QCOMPARE(m.GetSubFieldData(QStringLiteral("010"), QLatin1Char('d')).first(), QStringLiteral("CNY18.00"));
        // MarcID reads field 001, which here is the clock-derived value.
        QCOMPARE(m.MarcID(), QStringLiteral("093015"));
        // With no unit set, the rebuilt text counts its leader length in GB18030 bytes, not
        // characters.
        QCOMPARE(m.Marc().left(5).toInt(), QByteArray(QStringEncoder("GB18030").encode(m.Marc())).size());
        // A set MarcID becomes 001 of the next record.
        m.setMarcID(QStringLiteral("B0001"));
        m.NewRecord(mcUSMarc);
        QCOMPARE(m.Fields().first().Data, QStringLiteral("00357cam  2200205 a 4500"));
        QCOMPARE(m.Fields().at(1).Data, QStringLiteral("B0001"));
        Clock::reset();
    }

    void serialiseOneField()
    {
        // Only the one field: start from a leader alone.
        TMarc one;
        // A leader alone gives a record with nothing but hdr. Setting TcUnicode makes the lengths
        // count characters, so the expected numbers below count characters.
        one.setMarc(QStringLiteral("00024nam0 2200000   450 "));
        one.setMarcCode(TcUnicode);
        one.AddEmptyField(QStringLiteral("200"), QLatin1Char('1'), QLatin1Char(' '));
        one.AddSubField(QLatin1Char('a'), QStringLiteral("题名"));
        one.AddSubField(QLatin1Char('f'), QStringLiteral("著者"));
        one.Rebuild(false);
        const QString text = one.Marc();
        // 1 + blank + (delimiter, code, 2 characters) twice + terminator.
        QCOMPARE(text.mid(24, 12), QStringLiteral("200001100000"));
        // The base address is 37: the 24-character leader, one 12-character entry and the
        // directory terminator at index 36.
        QCOMPARE(text.mid(12, 5), QStringLiteral("00037"));
        // The directory terminator sits at index 36, right before the base address, and the leader
        // length covers 37 + 11 + 1 record terminator = 49 characters.
        QCOMPARE(text.at(36), QLatin1Char('\x1e'));
        QCOMPARE(text.left(5).toInt(), text.size());
        QCOMPARE(text.right(1), QStringLiteral("\x1d"));
        QCOMPARE(one.GetSubFieldData(QStringLiteral("200"), QLatin1Char('a')).first(), QStringLiteral("题名"));
    }

    void nonStandardTag()
    {
        TMarc m;
        m.NewRecord(mcCNMarc);
        // Field order stays as added because Rebuild(false) does not sort: hdr, 001, 005, 200,
        // 777, 9Z9.
        m.AddField(QStringLiteral("200"), sf('a', QStringLiteral("t")), QLatin1Char('1'));
        m.AddField(QStringLiteral("777"), sf('a', QStringLiteral("x")));
        m.AddField(QStringLiteral("9Z9"), sf('a', QStringLiteral("y")));
        m.Rebuild(false);
        // 777 is not in the CNMARC dictionary and 9Z9 is not even numeric; both get the same fixed
        // name for tags the dictionary lacks.
        QCOMPARE(m.Fields().at(4).Name, QStringLiteral("非标准字段"));
        QCOMPARE(m.Fields().at(4).FullName, QStringLiteral("非标准字段"));
        QCOMPARE(m.Fields().at(5).Name, QStringLiteral("非标准字段"));
        QCOMPARE(m.Fields().at(3).Name, QStringLiteral("题名与责任说明"));
    }

    void switchVariant()
    {
        TMarc m;
        m.setMarc(marc::encodeRecordText(kCnLeader, chineseFields(), TcUnicode, MarcCharset::Gbk));
        QCOMPARE(m.Fields().at(2).Name, QStringLiteral("ISBN号"));
        // Switching the variant relooks up every field name in the new dictionary without touching
        // the data. The same 010 now carries its USMARC meaning, and 200 still reads its
        // subfields.
        m.setMarcType(mcUSMarc);
        QCOMPARE(m.MarcType(), mcUSMarc);
        QCOMPARE(m.Fields().at(2).FullName, QStringLiteral("美国国会图书馆控制号"));
        QCOMPARE(m.GetSubFieldData(QStringLiteral("200"), QLatin1Char('a')).first(), QStringLiteral("傲慢与偏见"));
        // Switching to the unknown variant keeps the names from the USMARC lookup.
        m.setMarcType(mcUnKnown);
        QCOMPARE(m.Fields().at(2).FullName, QStringLiteral("美国国会图书馆控制号"));
    }

    // Writing refuses what the directory and leader cannot describe.
    void limits()
    {
        TMarc m;
        m.NewRecord(mcCNMarc);
        // The field text is delimiter, 'a' and 9994 characters, i.e. 9996. GetFieldData returns
        // exactly that, since the two indicators are held apart.
        m.AddField(QStringLiteral("330"), sf('a', QString(9994, QLatin1Char('x'))));
        m.Rebuild(false); // indicators, delimiter, code, 9994, terminator: exactly 9999
        QCOMPARE(m.GetFieldData(QStringLiteral("330")).first().size(), 9996);
        const QString before = m.Marc();
        // 2 indicators + 9997 + terminator = 10000, one past what the 4-digit directory length can
        // hold.
        m.AddField(QStringLiteral("331"), sf('a', QString(9995, QLatin1Char('y'))));
        // A failed Rebuild throws Error and leaves the previous text as it was, so Marc() still
        // matches the copy taken before.
        QVERIFY_THROWS_EXCEPTION(Error, m.Rebuild(false));
        QCOMPARE(m.Marc(), before);
        // Fields are hdr, 001, 005, 330 and 331.
        QCOMPARE(m.Fields().size(), 5); // the fields as they were, the new one kept for a fix
        // Chinese text counts two bytes a character in GBK.
        TMarc gbk;
        gbk.NewRecord(mcCNMarc);
        // 5000 characters are 10000 GBK bytes, too long for GBK. Counted in characters (TcUnicode)
        // the field is 5005, so the Rebuild that follows must not throw.
        gbk.AddField(QStringLiteral("330"), sf('a', QString(5000, QChar(0x4e2d))));
        QVERIFY_THROWS_EXCEPTION(Error, gbk.toIso2709(MarcCharset::Gbk));
        gbk.setMarcCode(TcUnicode);
        gbk.Rebuild(false);
        // Records over 99999.
        TMarc big;
        big.NewRecord(mcCNMarc);
        // Eleven fields of 2 + 9992 + 1 = 9995 each come to 109945, beyond the 5-digit leader
        // length, in either charset or unit.
        for (int i = 0; i < 11; ++i)
            big.AddField(QStringLiteral("330"), sf('a', QString(9990, QLatin1Char('z'))));
        QVERIFY_THROWS_EXCEPTION(Error, big.toIso2709(MarcCharset::Utf8));
        QVERIFY_THROWS_EXCEPTION(Error, big.Rebuild(true));
        // A tag must be three characters.
        TMarc bad;
        bad.NewRecord(mcCNMarc);
        // A two-character tag cannot fill the 3-byte tag slot of a directory entry, so encoding
        // throws.
        bad.AddField(QStringLiteral("20"), sf('a', QStringLiteral("t")));
        QVERIFY_THROWS_EXCEPTION(Error, bad.toIso2709(MarcCharset::Gbk));
    }

    void controlFieldsRoundTrip()
    {
        // Fields without subfields and local control fields come back unchanged.
        const QList<marc::RawField> fields
            = {{QStringLiteral("001"), QStringLiteral("12345")}, {QStringLiteral("009"), QStringLiteral("local")},
                {QStringLiteral("500"), QStringLiteral("10no subfields")}};
        // Byte-for-byte equality after a decode and re-encode means control fields, local 00X
        // fields and data fields without a delimiter are kept exactly.
        const QByteArray bytes
            = marc::encodeRecord(QStringLiteral("00000nam  2200000   4500"), fields, MarcCharset::Gbk);
        TMarc m;
        QVERIFY(m.setRecordBytes(bytes));
        QCOMPARE(m.MarcType(), mcUnKnown);
        QCOMPARE(m.MarcID(), QStringLiteral("12345"));
        QCOMPARE(m.GetFieldData(QStringLiteral("009")).first(), QStringLiteral("local"));
        QCOMPARE(m.toIso2709(MarcCharset::Gbk), bytes);
    }

    void splitting_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("records");
        const QByteArray one = marc::encodeRecord(kCnLeader, chineseFields(), MarcCharset::Gbk);
        // Dropping the last byte removes the record terminator, so these copies can only be
        // separated by the line breaks after them.
        QByteArray noTerminator = one;
        noTerminator.chop(1);
        QTest::newRow("terminators only") << one + one + one << 3;
        QTest::newRow("one per line") << one + "\r\n" + one + "\r\n" << 2;
        // Leading CR LF and blank, NUL padding, a 0x1A byte and a stray record terminator surround
        // the two records; none of them may count as a record.
        QTest::newRow("blanks and padding") << "\r\n " + one + QByteArray(3, '\0') + "\x1a\x1d" + one + "\n\n" << 2;
        // With no terminators at all, the line breaks have to mark where each record ends.
        QTest::newRow("lines without terminators") << noTerminator + "\r\n" + noTerminator + "\n" << 2;
        QTest::newRow("empty") << QByteArray("\r\n") << 0;
        QTest::newRow("line breaks for terminators") << noTerminator + "\n" + noTerminator + "\r\n" + noTerminator
                + "\n" << 3;
        QByteArray wrongLength = noTerminator;
        // A leader length of 123 that matches neither record, so splitting has to fall back on the
        // line breaks.
        wrongLength.replace(0, 5, "00123");
        QTest::newRow("lines with a wrong length") << wrongLength + "\n" + wrongLength + "\n" << 2;
        // A line break inside a field: the leader's length says where the record ends,
        // at its terminator or at a line break in its place.
        QList<marc::RawField> broken = chineseFields();
        // The record with the line break inside field 010 must still come out whole, so a line
        // break alone cannot end a record.
        broken[2].text += sf('z', QStringLiteral("第一行\n第二行"));
        const QByteArray inside = marc::encodeRecord(kCnLeader, broken, MarcCharset::Gbk);
        QByteArray insideLine = inside;
        // Replacing the record terminator with a line break gives records that end in '\n' and
        // also hold one inside.
        insideLine.back() = '\n';
        QTest::newRow("line break inside a record") << inside + inside + "\n" + one << 3;
        QTest::newRow("line break inside a record ended by one") << insideLine + insideLine + one << 3;
    }
    void splitting()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, records);
        const QList<marc::RecordSpan> spans = marc::splitRecords(data);
        QCOMPARE(spans.size(), records);
        for (const marc::RecordSpan &s : spans) {
            TMarc m;
            QVERIFY(m.setRecordBytes(QByteArrayView(data).sliced(s.offset, s.size)));
            QCOMPARE(m.GetSubFieldData(QStringLiteral("200"), QLatin1Char('a')).first(), QStringLiteral("傲慢与偏见"));
        }
    }

    // A record without an end is cut at the window: the longest record and its line break.
    void noEndWithinWindow()
    {
        const QByteArray one = marc::encodeRecord(kCnLeader, chineseFields(), MarcCharset::Gbk);
        // A leader that claims 99999 bytes, followed by three windows of filler and no terminator,
        // and then two real records.
        const QByteArray data = "99999nam0 22" + QByteArray(3 * marc::kRecordWindow, 'x') + one + one;
        const QList<marc::RecordSpan> spans = marc::splitRecords(data);
        // The spans tile the input with no gaps, each at most one window, and the last span is
        // exactly the final real record.
        QCOMPARE(spans.size(), 5);
        qsizetype pos = 0;
        for (const marc::RecordSpan &s : spans) {
            QCOMPARE(s.offset, pos);
            QVERIFY(s.size <= marc::kRecordWindow);
            pos += s.size;
        }
        QCOMPARE(pos, data.size());
        QCOMPARE(spans.last().size, one.size());
    }

    // Records read from a device one after another: the same as the file cut in memory,
    // never more asked of the device than a window and one read past a record's start,
    // and an input without end comes out as records of at most a window each.
    void readingAStream()
    {
        QByteArray one = marc::encodeRecord(kCnLeader, chineseFields(), MarcCharset::Gbk);
        // Ending each record with '\n' instead of its terminator makes the reader fall back on
        // line breaks, just as the in-memory splitter does.
        one.back() = '\n'; // records ended by line breaks instead of terminators
        QByteArray data;
        for (int i = 0; i < 2000; ++i)
            data += one;
        // 70000 NULs before the last record have to be skipped, so 2001 records come out, not
        // 2002.
        data += QByteArray(70000, '\0') + one;
        const QList<marc::RecordSpan> spans = marc::splitRecords(data);
        QCOMPARE(spans.size(), 2001);
        TrickleDevice device(data);
        marc::RecordReader reader(device);
        QByteArrayView record;
        int count = 0;
        while (reader.next(record)) {
            QVERIFY(count < spans.size());
            QCOMPARE(reader.offset(), qint64(spans.at(count).offset));
            QCOMPARE(record.toByteArray(), data.mid(spans.at(count).offset, spans.at(count).size));
            // handedOut counts raw device reads, so this bounds how far past the current record's
            // start the reader has pulled from the device.
            QVERIFY(device.handedOut() - reader.offset() <= marc::RecordReader::kReadAhead);
            ++count;
        }
        QCOMPARE(count, 2001);
        QVERIFY(!reader.failed());

        // An endless device with no terminators and no line breaks: each next() must still return,
        // cutting a full window as one record.
        TrickleDevice endless(QByteArray(), true);
        marc::RecordReader cut(endless);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(cut.next(record));
            QCOMPARE(record.size(), marc::kRecordWindow);
        }
        // The total read from the device after three records must stay within two windows plus the
        // reader's read-ahead.
        QVERIFY(endless.handedOut() <= 2 * marc::kRecordWindow + marc::RecordReader::kReadAhead);
    }

    // A field must end with its terminator where the directory says. A directory a few
    // bytes off is repaired from the terminators when they tell where each field lies;
    // otherwise the record is refused. No text read holds a separator.
    void fieldLengths_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("title"); // the text of field 200
        const QByteArray one = marc::encodeRecord(kCnLeader, chineseFields(), MarcCharset::Gbk);
        const QString title = chineseFields().at(2).text;
        const int exact = int(marc::FieldLayout::Exact), repaired = int(marc::FieldLayout::Repaired),
                  broken = int(marc::FieldLayout::Broken);
        QTest::newRow("exact") << one << exact << title;
        // Field 200 is directory entry 2 (after 001 and 010), and 690 is entry 3. These rows alter
        // only directory numbers while the terminators stay in place, so the fields can be found
        // from the terminators.
        QTest::newRow("one byte too many") << withEntry(one, 2, 1) << repaired << title;
        QTest::newRow("two bytes too few") << withEntry(one, 2, -2) << repaired << title;
        QTest::newRow("shifted start") << withEntry(one, 2, 0, 1) << repaired << title;
        // Only the last field's length grows, pointing past the end of the data, which is
        // recoverable from the terminators.
        QTest::newRow("last field past the data") << withEntry(one, 3, 3) << repaired << title;
        QByteArray longer = one;
        // Inserting 'X' just before 200's terminator makes that field's text one byte longer while
        // the directory stays unchanged, so the repaired title ends in 'X'.
        longer.insert(fieldEnd(one, 2), 'X'); // the later fields one byte further on
        QTest::newRow("a byte more in a field") << longer << repaired << title + QLatin1Char('X');
        QByteArray noEnd = one;
        // Removing the last field terminator makes 690 end at the record terminator. That is
        // accepted as exact, though the leader length now overstates the record by one.
        noEnd.remove(fieldEnd(one, 3), 1); // the last field runs into the record terminator
        QTest::newRow("last field without terminator") << noEnd << exact << chineseFields().at(2).text;
        // Forty bytes too many cannot be reconciled with the terminators, so the record is
        // refused.
        QTest::newRow("far too many") << withEntry(one, 2, 40) << broken << QString();
        QByteArray inside = one;
        // A field terminator put three bytes before the end of 200 splits one field in two; the
        // next row replaces it with a record terminator.
        inside[fieldEnd(one, 2) - 3] = '\x1e';
        QTest::newRow("a field terminator inside a field") << inside << broken << QString();
        inside[fieldEnd(one, 2) - 3] = '\x1d';
        QTest::newRow("a record terminator inside a field") << inside << broken << QString();
        QByteArray merged = one;
        // Without the terminator after 001, it runs into 010 and the directory no longer matches
        // the terminators.
        merged.remove(fieldEnd(one, 0), 1);
        QTest::newRow("two fields run together") << merged << broken << QString();
        // Moving 010's start 50 bytes on puts it after later fields and breaks the ascending order
        // of starts.
        QTest::newRow("starts out of order") << withEntry(withEntry(one, 1, 0, 50), 2, 1) << broken << QString();
    }
    void fieldLengths()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, layout);
        QFETCH(QString, title);
        const QList<marc::RawField> fields = chineseFields();
        const marc::TagSet tags {QStringLiteral("200")};
        // Decodes twice, once for every tag and once for 200 only. The layout verdict and the
        // title text have to be the same both ways.
        for (const marc::TagSet *filter : {static_cast<const marc::TagSet *>(nullptr), &tags}) {
            marc::RawRecord raw;
            QCOMPARE(marc::decodeRecord(record, raw, MarcCharsetHint::Auto, filter),
                layout != int(marc::FieldLayout::Broken));
            QCOMPARE(int(raw.layout), layout);
            if (layout == int(marc::FieldLayout::Broken)) {
                QVERIFY(raw.fields.isEmpty());
                continue;
            }
            // The filter keeps only field 200; without it, all four written fields come back.
            QCOMPARE(raw.fields.size(), filter ? 1 : fields.size());
            for (const marc::RawField &f : raw.fields) {
                QVERIFY(!f.text.contains(QLatin1Char(0x1D)) && !f.text.contains(QLatin1Char(0x1E)));
                auto written = std::find_if(
                    fields.begin(), fields.end(), [&](const marc::RawField &w) { return w.tag == f.tag; });
                QVERIFY(written != fields.end());
                // Field 200 is compared against the row's expected title, which differs after a
                // repair that grew the field. The others must match the text written.
                QCOMPARE(f.text, f.tag == QLatin1String("200") ? title : written->text);
            }
        }
        TMarc m;
        // TMarc accepts and refuses the same records as decodeRecord and reports the same layout.
        QCOMPARE(m.setRecordBytes(record), layout != int(marc::FieldLayout::Broken));
        QCOMPARE(int(m.layout()), layout);
        for (const TField &f : m.Fields()) {
            for (const TSubField &sub : f.SubFields)
                QVERIFY(!holdsSeparator(sub.Data));
        }
    }

    // The GBK and UTF-8 forms of the same 17 CNMARC records read the same.
    void chineseFixtures()
    {
        const QByteArray gbk = fixture(QStringLiteral("derived-cmarc-tw-pride-gbk.mrc"));
        const QByteArray utf8 = fixture(QStringLiteral("derived-cmarc-tw-pride-utf8.mrc"));
        const QString a = ourLines(gbk);
        const QString b = ourLines(utf8);
        // The byte count of 17 records is only checked on the GBK file, and the equal line counts
        // carry it over to the UTF-8 file.
        QCOMPARE(marc::splitRecords(gbk).size(), 17);
        // The UTF-8 records declare themselves in leader position 10; the GBK ones do not.
        QStringList la = a.split(QLatin1Char('\n')), lb = b.split(QLatin1Char('\n'));
        QCOMPARE(la.size(), lb.size());
        for (int i = 0; i < la.size(); ++i) {
            // Only leader lines are 24 characters in both renderings, and those are skipped. Every
            // field line must be identical across the two charsets.
            if (la.at(i).size() == 24 && lb.at(i).size() == 24)
                continue; // leaders differ in their lengths and position 10
            QCOMPARE(la.at(i), lb.at(i));
        }
        // The title appears in traditional characters in the fixture text.
        QVERIFY(a.contains(QStringLiteral("傲慢與偏見")));
    }

    void brokenFixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("readable");
        QTest::addColumn<int>("unreadable");
        QTest::newRow("bad records") << "pymarc-bad_records.mrc" << 5 << 3;
        QTest::newRow("truncated") << "marc4j-008008027-truncated.mrc" << 18 << 1;
        QTest::newRow("DOS EOF between records") << "marcperl-cameleof.usmarc" << 10 << 0;
        QTest::newRow("filler between records") << "marcperl-filler.usmarc" << 3 << 0;
        QTest::newRow("doubled terminator") << "marcperl-badldr.usmarc" << 6 << 1;
        QTest::newRow("field over 9999") << "marc4j-bad_oversize_field_bad_directory.mrc" << 4 << 1;
        QTest::newRow("nonsense leader") << "yaz-marc4-badleader.marc" << 0 << 1;
        QTest::newRow("garbage leader") << "filemarc-bad_example2.mrc" << 0 << 1;
    }
    void brokenFixtures()
    {
        QFETCH(QString, file);
        QFETCH(int, readable);
        QFETCH(int, unreadable);
        const QByteArray data = fixture(file);
        int good = 0, bad = 0;
        // One TMarc is reused for every record, so each load must replace the previous record's
        // fields.
        TMarc m;
        for (const marc::RecordSpan &s : marc::splitRecords(data)) {
            if (m.setRecordBytes(QByteArrayView(data).sliced(s.offset, s.size)))
                ++good;
            else
                ++bad;
        }
        QCOMPARE(good, readable);
        QCOMPARE(bad, unreadable);
    }

    // Field for field the same as yaz-marcdump on real files.
    void sameAsYaz_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("charset");
        QTest::newRow("MARC 21") << "marcperl-camel.usmarc"
                                 << "";
        QTest::newRow("MARC 21 UTF-8 CJK") << "yaz-marccol1.u8.marc"
                                           << "";
        QTest::newRow("OCLC CJK") << "marc4j-oclc_63111280_utf8_cjk.mrc"
                                  << "";
        QTest::newRow("UNIMARC undeclared UTF-8") << "marcjs-bib.mrc"
                                                  << "";
        QTest::newRow("CMARC UTF-8") << "derived-cmarc-tw-pride-utf8.mrc"
                                     << "";
        QTest::newRow("CNMARC GBK") << "derived-cmarc-tw-pride-gbk.mrc"
                                    << "gbk";
    }
    void sameAsYaz()
    {
        // Without yaz-marcdump on the path, this comparison is skipped rather than failed.
        if (yazMarcdump().isEmpty())
            QSKIP("yaz-marcdump is not installed (scripts/setup.sh installs it)");
        QFETCH(QString, file);
        QFETCH(QString, charset);
        const QString path = QStringLiteral(TUSHU_TEST_DATA "/marc/") + file;
        QStringList args {QStringLiteral("-i"), QStringLiteral("marc"), QStringLiteral("-o"), QStringLiteral("line")};
        // The GBK fixture needs yaz told its source charset and converted to UTF-8, so both
        // outputs decode with fromUtf8. The rows with an empty charset leave yaz on its defaults.
        if (!charset.isEmpty())
            args << QStringLiteral("-f") << charset << QStringLiteral("-t") << QStringLiteral("utf-8");
        const QString yaz = QString::fromUtf8(runYaz(args << path));
        // The whole rendered text, record separators included, must match yaz's line output
        // exactly.
        QCOMPARE(ourLines(fixture(file)), yaz);
    }

    // What yaz writes (from its line form and from MARCXML) reads the same here, and what
    // we write yaz reads without a complaint, field for field.
    void yazInterchange()
    {
        if (yazMarcdump().isEmpty())
            QSKIP("yaz-marcdump is not installed (scripts/setup.sh installs it)");
        QTemporaryDir dir;
        const QString utf8Path = QStringLiteral(TUSHU_TEST_DATA "/marc/derived-cmarc-tw-pride-utf8.mrc");
        const QString expected = ourLines(fixture(QStringLiteral("derived-cmarc-tw-pride-utf8.mrc")));

        // MARCXML and line form made by yaz, turned back into ISO 2709 by yaz.
        auto save = [&](const QString &name, const QByteArray &bytes) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        // The UTF-8 fixture goes through yaz twice, to MARCXML and to line form, then each is
        // turned back into ISO 2709 by yaz.
        save(QStringLiteral("x.xml"), runYaz({"-i", "marc", "-o", "marcxml", utf8Path}));
        save(QStringLiteral("x.line"), runYaz({"-i", "marc", "-o", "line", utf8Path}));
        const QByteArray fromXml = runYaz({"-i", "marcxml", "-o", "marc", dir.filePath(QStringLiteral("x.xml"))});
        const QByteArray fromLine = runYaz({"-i", "line", "-o", "marc", dir.filePath(QStringLiteral("x.line"))});
        QCOMPARE(marc::splitRecords(fromXml).size(), 17);
        QCOMPARE(marc::splitRecords(fromLine).size(), 17);
        // Drops every line exactly 24 characters long, taken here to be a leader, so records that
        // differ only in leader details still compare equal.
        auto withoutLeaders = [](const QString &lines) {
            QStringList out;
            for (const QString &l : lines.split(QLatin1Char('\n'))) {
                if (l.size() != 24)
                    out << l;
            }
            return out;
        };
        QCOMPARE(withoutLeaders(ourLines(fromXml)), withoutLeaders(expected));
        QCOMPARE(withoutLeaders(ourLines(fromLine)), withoutLeaders(expected));

        // Our records, in both charsets, read by yaz without diagnostics.
        for (const MarcCharset cs : {MarcCharset::Gbk, MarcCharset::Utf8}) {
            // Each GBK fixture record is read, rebuilt in place without sorting, then written in
            // the loop's charset and appended to one file.
            QByteArray written;
            const QByteArray source = fixture(QStringLiteral("derived-cmarc-tw-pride-gbk.mrc"));
            TMarc m;
            for (const marc::RecordSpan &s : marc::splitRecords(source)) {
                QVERIFY(m.setRecordBytes(QByteArrayView(source).sliced(s.offset, s.size)));
                m.Rebuild(false);
                written += m.toIso2709(cs);
            }
            const QString name
                = cs == MarcCharset::Gbk ? QStringLiteral("ours-gbk.mrc") : QStringLiteral("ours-utf8.mrc");
            save(name, written);
            int rc = -1;
            QByteArray errors;
            QStringList args {"-i", "marc", "-o", "line"};
            if (cs == MarcCharset::Gbk)
                args << "-f"
                     << "gbk"
                     << "-t"
                     << "utf-8";
            // For the GBK output yaz is told to convert from gbk, mirroring the charset given to
            // toIso2709.
            const QString yaz = QString::fromUtf8(runYaz(args << dir.filePath(name), &rc, &errors));
            QCOMPARE(rc, 0);
            // A zero exit code alone is not enough: yaz must also print nothing on standard error
            // for these records.
            QCOMPARE(QString::fromUtf8(errors), QString());
            QCOMPARE(withoutLeaders(yaz), withoutLeaders(expected));
            QCOMPARE(withoutLeaders(ourLines(written)), withoutLeaders(expected));
        }
    }
};

QTEST_GUILESS_MAIN(TestMarcCodec)
#include "tst_marc_codec.moc"
