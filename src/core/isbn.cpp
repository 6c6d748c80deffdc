/*
 * Turns hyphenated ISBNs into the 13-digit form and computes the ISBN-10 and ISBN-13 check
 * characters.
 */
#include "isbn.h"

namespace tushu {

namespace {

// An empty string gives true.
bool allAsciiDigits(const QString &s)
{
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

QString isbn13CheckDigit(const QString &twelveDigits)
{
    int sum = 0;
    for (qsizetype i = 0; i < twelveDigits.size(); ++i) {
        const int digit = twelveDigits.at(i).unicode() - u'0';
        // Example: 978711112345 sums to 97, 97 % 10 is 7, and the check digit is 10 − 7 = 3.
        sum += (i % 2 == 0) ? digit : digit * 3;
    }
    const int m = sum % 10;
    return QString::number(m == 0 ? 0 : 10 - m);
}

std::optional<QString> normalizeIsbn(const QString &s)
{
    if (s.size() == 13) {
        // left(11) drops the last hyphen and the old check character: "7-111-12345-6" →
        // "711112345" → "978711112345" → "9787111123453".
        QString body = s.left(11);
        body.remove(u'-');
        body.prepend(QStringLiteral("978"));
        if (body.size() != 12 || !allAsciiDigits(body))
            return std::nullopt;
        return body + isbn13CheckDigit(body);
    }
    if (s.size() == 17) {
        // The 17-character form is not checked; only its hyphens go.
        QString digits = s;
        digits.remove(u'-');
        return digits;
    }
    return s;
}

bool needsIsbnNormalization(const QString &s)
{
    return !s.isEmpty() && s.contains(u'-');
}

QString isbn10CheckDigit(const QString &nineDigits)
{
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += (10 - i) * nineDigits.at(i).digitValue();
    // The outer % 11 turns a remainder of 0 into check 0 rather than 11.
    const int check = (11 - sum % 11) % 11;
    return check == 10 ? QStringLiteral("X") : QString::number(check);
}

} // namespace tushu
