#pragma once

// Zip archives written by the tests themselves, so that a workbook can be made with any
// content at all (hostile ones included): entries stored or deflated, with correct
// checksums, and optionally a false uncompressed size in the headers.

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace ziptest {

struct Entry {
    QString name;
    QByteArray data;
    bool deflate = false;
    qint64 claimedSize = -1; // the uncompressed size the headers give, when not the real one
};

inline quint32 crc32(const QByteArray &data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t {};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : data)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline void put16(QByteArray &out, quint32 v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

inline void put32(QByteArray &out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Raw deflate data: qCompress gives a 4-byte length, a 2-byte zlib header, the deflate
// stream and a 4-byte checksum.
inline QByteArray deflated(const QByteArray &data)
{
    const QByteArray z = qCompress(data, 9);
    return z.mid(6, z.size() - 10);
}

inline QByteArray zipArchive(const QList<Entry> &entries)
{
    QByteArray out;
    QByteArray central;
    for (const Entry &e : entries) {
        const QByteArray name = e.name.toUtf8();
        const quint32 crc = crc32(e.data);
        const QByteArray body = e.deflate ? deflated(e.data) : e.data;
        const quint32 size = quint32(e.claimedSize >= 0 ? e.claimedSize : e.data.size());
        const quint32 method = e.deflate ? 8 : 0;
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);
        put16(out, method);
        put32(out, 0);
        put32(out, crc);
        put32(out, quint32(body.size()));
        put32(out, size);
        put16(out, quint32(name.size()));
        put16(out, 0);
        out += name + body;
        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, method);
        put32(central, 0);
        put32(central, crc);
        put32(central, quint32(body.size()));
        put32(central, size);
        put16(central, quint32(name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += name;
    }
    const quint32 centralOffset = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

} // namespace ziptest
