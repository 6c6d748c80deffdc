#pragma once

#include <QString>
#include <optional>

namespace tushu {

// Brings an ISBN typed with hyphens to the 13-digit form the catalogue stores.
//  - 13 characters (a hyphenated ISBN-10 such as "7-111-12345-6"): the old check
//    character is dropped, "978" is put in front and a new check digit computed.
//  - 17 characters (a hyphenated ISBN-13): the hyphens are removed.
//  - any other length: returned as it is.
// nullopt when a 13-character value does not give 12 digits.
std::optional<QString> normalizeIsbn(const QString &s);

// The ISBN-13 check digit for twelve ASCII digits (weights 1,3,1,3,... from the left).
// The argument is not checked; the caller passes exactly twelve digits.
QString isbn13CheckDigit(const QString &twelveDigits);

// The ISBN-10 check character ("0"-"9" or "X") for nine ASCII digits (weights 10 down to 2).
// The argument is not checked; the caller passes exactly nine digits.
QString isbn10CheckDigit(const QString &nineDigits);

// True when s is worth passing through normalizeIsbn (it has a hyphen in it).
bool needsIsbnNormalization(const QString &s);

} // namespace tushu
