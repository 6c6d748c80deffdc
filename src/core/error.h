#pragma once

#include <QString>
#include <exception>

namespace tushu {

// An error carrying the text the operator is shown. Logic code throws it;
// screens and the admin command catch it and present message() as it stands.
class Error : public std::exception {
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) { }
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
    FieldError(QString message, QString field) : Error(std::move(message)), m_field(std::move(field)) { }
    const QString &field() const { return m_field; }

private:
    QString m_field;
};

// A failure reported by the database engine. message() is what the librarian is told, in
// the system's words; databaseText() is the engine's own text, for the log only.
class DbError : public Error {
public:
    enum class Cause {
        Other,
        Unique, // a unique index refused the row (a record number that exists already)
        Conflict, // a deadlock, a serialization failure, a busy file: worth running again
        ReadOnly, // the database accepts no changes
        DiskFull, // no room left for the database
        IoError, // the file cannot be read or written
        MissingSchema, // a table or column the program uses is missing: the upgrade adds it
        Connection, // the connection to the server was lost
        Damaged, // the file is damaged or is no database
        NoPermission, // the server's user may not touch the table
    };
    DbError(Cause cause, QString message, QString databaseText, QString nativeCode)
        : Error(std::move(message)),
          m_cause(cause),
          m_databaseText(std::move(databaseText)),
          m_nativeCode(std::move(nativeCode))
    {
    }
    Cause cause() const { return m_cause; }
    const QString &databaseText() const { return m_databaseText; }
    const QString &nativeCode() const { return m_nativeCode; }
    bool isUniqueViolation() const { return m_cause == Cause::Unique; }
    // True when the action may succeed if it is run again from its start.
    bool isConflict() const { return m_cause == Cause::Conflict; }

private:
    Cause m_cause;
    QString m_databaseText;
    QString m_nativeCode;
};

} // namespace tushu
