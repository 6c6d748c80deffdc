#include "money.h"

#include <cmath>

namespace tushu {

namespace {

// The largest amount accepted, in yuan; far beyond any price or fine, and
// small enough that sums of many such amounts stay clear of overflow.
constexpr qint64 kMaxYuan = 10'000'000'000'000LL;
constexpr qint64 kMaxFen = kMaxYuan * 100;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int digitValue(QChar c)
{
    return c.unicode() - u'0';
}

} // namespace

std::optional<Money> Money::parse(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype n = t.size();
    qsizetype i = 0;

    bool negative = false;
    if (i < n && (t.at(i) == u'+' || t.at(i) == u'-')) {
        negative = t.at(i) == u'-';
        ++i;
    }

    qint64 yuan = 0;
    int digitCount = 0;
    for (; i < n && isDigit(t.at(i)); ++i) {
        // Once past the limit the exact value no longer matters; stop growing
        // so that a long run of digits cannot overflow.
        if (yuan <= kMaxYuan)
            yuan = yuan * 10 + digitValue(t.at(i));
        ++digitCount;
    }

    qint64 fen = 0;
    bool roundUp = false;
    if (i < n && t.at(i) == u'.') {
        ++i;
        int decimals = 0;
        for (; i < n && isDigit(t.at(i)); ++i, ++decimals) {
            if (decimals < 2)
                fen = fen * 10 + digitValue(t.at(i));
            else if (decimals == 2)
                roundUp = digitValue(t.at(i)) >= 5;
        }
        if (decimals == 1)
            fen *= 10;
        digitCount += decimals;
    }

    if (i != n || digitCount == 0 || yuan > kMaxYuan)
        return std::nullopt;

    qint64 total = yuan * 100 + fen + (roundUp ? 1 : 0);
    if (total > kMaxFen)
        return std::nullopt;
    return Money(negative ? -total : total);
}

Money Money::fromVariant(const QVariant &v)
{
    if (v.isNull())
        return Money();

    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return parse(v.toString()).value_or(Money());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double yuan = v.toDouble();
        if (!std::isfinite(yuan) || std::fabs(yuan) > double(kMaxYuan))
            return Money();
        return Money(std::llround(yuan * 100.0));
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar: {
        const qint64 yuan = v.toLongLong();
        if (yuan > kMaxYuan || yuan < -kMaxYuan)
            return Money();
        return Money(yuan * 100);
    }
    case QMetaType::ULongLong: {
        const qulonglong yuan = v.toULongLong();
        if (yuan > qulonglong(kMaxYuan))
            return Money();
        return Money(qint64(yuan) * 100);
    }
    default:
        return Money();
    }
}

QString Money::toString() const
{
    // Work on the magnitude as unsigned so that the most negative value is safe.
    const bool negative = m_fen < 0;
    const quint64 magnitude = negative ? 0 - quint64(m_fen) : quint64(m_fen);
    QString s = QStringLiteral("%1.%2").arg(magnitude / 100).arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    if (negative)
        s.prepend(u'-');
    return s;
}

QVariant Money::toDb() const
{
    return toString();
}

} // namespace tushu
