#include "pinyin.h"

#include <QStringEncoder>

#include <cstdint>

namespace tushu {

namespace {

// First-level GB2312 characters are sorted by pinyin, so each initial covers
// one run of area/position codes ((byte1 - 160) * 100 + (byte2 - 160)).
// No syllable starts with I, U or V; their runs are empty.
constexpr std::int32_t kInitialRanges[26][2] = {
    {1601, 1636}, // A
    {1637, 1832}, // B
    {1833, 2077}, // C
    {2078, 2273}, // D
    {2274, 2301}, // E
    {2302, 2432}, // F
    {2433, 2593}, // G
    {2594, 2786}, // H
    {9999, 0}, // I
    {2787, 3105}, // J
    {3106, 3211}, // K
    {3212, 3471}, // L
    {3472, 3634}, // M
    {3635, 3722}, // N
    {3723, 3729}, // O
    {3730, 3857}, // P
    {3858, 4026}, // Q
    {4027, 4085}, // R
    {4086, 4389}, // S
    {4390, 4557}, // T
    {9999, 0}, // U
    {9999, 0}, // V
    {4558, 4683}, // W
    {4684, 4924}, // X
    {4925, 5248}, // Y
    {5249, 5589}, // Z
};

QChar initialForCode(std::int32_t code)
{
    for (int i = 0; i < 26; ++i) {
        if (kInitialRanges[i][0] <= code && code <= kInitialRanges[i][1])
            return QChar(u'A' + i);
    }
    return QChar();
}

} // namespace

QString pinyinInitials(const QString &text)
{
    QString result;
    result.reserve(text.size());
    QStringEncoder encoder("GB18030");

    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            // GB18030 leaves ASCII as it is.
            result.append(ch);
            continue;
        }
        // Characters beyond the BMP (surrogate pairs) always take four bytes in
        // GB18030, and a lone surrogate is no character at all: neither has an initial.
        if (ch.isSurrogate() || !encoder.isValid())
            continue;

        encoder.resetState();
        const QByteArray bytes = encoder.encode(QStringView(&ch, 1));
        if (encoder.hasError() || bytes.size() != 2)
            continue;
        const auto b1 = static_cast<unsigned char>(bytes.at(0));
        const auto b2 = static_cast<unsigned char>(bytes.at(1));
        if (b1 < 0xA0 || b2 < 0xA0)
            continue;
        const QChar initial = initialForCode((b1 - 160) * 100 + (b2 - 160));
        if (!initial.isNull())
            result.append(initial);
    }
    return result;
}

} // namespace tushu
