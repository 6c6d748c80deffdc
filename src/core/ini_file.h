#pragma once

#include <QString>
#include <optional>

namespace tushu {

// A Windows-style INI file (sections in brackets, key=value lines). Every read
// goes to the file and every write is stored at once, so several holders of the
// same file see each other's changes. Text is UTF-8 or GBK, whichever the file is;
// a write keeps the encoding, the line ends and every other line as they were.
// Section and key names compare without regard to case.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }
    bool exists() const;
    // True when the file exists and can be read.
    bool isReadable() const;

    // The value of a key, trimmed; nullopt when the file, the section or the key is missing.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &fallback) const;
    // An integer value; the fallback when the key is missing or not a whole number.
    int intValue(const QString &section, const QString &key, int fallback) const;

    // Writes one key at once, creating the file or the section when needed.
    bool setValue(const QString &section, const QString &key, const QString &value);

    // What the file was read as: "UTF-8" or "GB18030".
    QString encoding() const;

private:
    struct Content;
    Content load() const;
    QString m_path;
};

} // namespace tushu
