#pragma once

#include <QString>
#include <exception>

namespace tushu {

// An error carrying the text the operator is shown. Logic code throws it;
// screens and the admin command catch it and present message() as it stands.
class Error : public std::exception {
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A refusal tied to one input of a screen: field() names it so the screen can
// put the focus there.
class FieldError : public Error {
public:
    FieldError(QString message, QString field) : Error(std::move(message)), m_field(std::move(field)) {}
    const QString &field() const { return m_field; }

private:
    QString m_field;
};

// A failure reported by the database engine; message() is the engine's own text.
class DbError : public Error {
public:
    DbError(QString message, QString nativeCode, bool uniqueViolation)
        : Error(std::move(message)), m_nativeCode(std::move(nativeCode)), m_unique(uniqueViolation) {}
    const QString &nativeCode() const { return m_nativeCode; }
    // True when a unique index refused the row (a record number that exists already).
    bool isUniqueViolation() const { return m_unique; }

private:
    QString m_nativeCode;
    bool m_unique;
};

} // namespace tushu
