// (no caption of its own): the faces the program draws Chinese text in.
#pragma once

#include <QString>
#include <QStringList>

namespace tushu {

// Noto's CJK fonts hold the Japanese, Korean and both Chinese forms of the same characters
// under one name each; which form a plain "sans-serif" gets depends on the system's
// language (a C or English locale picks the Japanese one). The program names the
// Simplified Chinese faces itself so that 今, 们 and the full-width colon look Chinese
// whatever the locale.
inline QString chineseSansFamily()
{
    return QStringLiteral("Noto Sans CJK SC");
}

inline QString chineseSerifFamily()
{
    return QStringLiteral("Noto Serif CJK SC");
}

// The families of a font named `family`: that face first for what it holds, the Simplified
// Chinese face for the characters it lacks.
inline QStringList withChineseFace(const QString &family)
{
    if (family.isEmpty() || family == chineseSansFamily())
        return {chineseSansFamily()};
    return {family, chineseSansFamily()};
}

} // namespace tushu
