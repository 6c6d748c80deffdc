#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace tushu {

// An amount of money in yuan, held as a whole number of fen so that sums of
// prices and fines never pick up floating-point error.
class Money {
public:
    constexpr Money() = default;

    static constexpr Money fromFen(qint64 fen) { return Money(fen); }
    constexpr qint64 fen() const { return m_fen; }
    constexpr bool isZero() const { return m_fen == 0; }

    // Reads "12.5", "-3", "+0.125", " 7.00 " and the like. Digits after the
    // second decimal are rounded half up (away from zero for negative amounts).
    // nullopt for anything else and for amounts beyond ten trillion yuan.
    static std::optional<Money> parse(const QString &text);

    // Reads a value as the database driver hands it over: decimal text, a
    // floating-point number, or a whole number of yuan. Null and unreadable
    // values give zero.
    static Money fromVariant(const QVariant &v);

    // Two decimals, a minus sign when negative: "12.50", "-0.05", "0.00".
    QString toString() const;
    // The value to bind for a decimal column (the text from toString()).
    QVariant toDb() const;

    constexpr Money operator+(Money other) const { return Money(m_fen + other.m_fen); }
    constexpr Money operator-(Money other) const { return Money(m_fen - other.m_fen); }
    constexpr Money &operator+=(Money other)
    {
        m_fen += other.m_fen;
        return *this;
    }
    constexpr Money &operator-=(Money other)
    {
        m_fen -= other.m_fen;
        return *this;
    }
    constexpr Money operator*(qint64 count) const { return Money(m_fen * count); }

    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr std::strong_ordering operator<=>(Money a, Money b) { return a.m_fen <=> b.m_fen; }

private:
    constexpr explicit Money(qint64 fen) : m_fen(fen) { }

    qint64 m_fen = 0;
};

} // namespace tushu
