#pragma once

#include "database.h"

#include <functional>

namespace tushu {

// The three kinds of record that get a generated number.
enum class NumberKind { Book, Periodical, Reader };

struct NumberSettings {
    int width = 0;
    QString prefix;
    QString suffix;
    qint64 counter = 0; // the value of the next number to give out
};

// The numbers of the collection (书籍编号, 期刊编号, 编号) are unique without regard to
// the case of their letters: B002 and b002 are one number, whichever way a scanner or an
// operator types it. (Reader numbers keep their case: a look-up prefers the exact number
// and takes another spelling only when it is the only one.) This is the SQL condition
// that a number column (quoted) holds a bound number in any case, written so that the
// caseless index of the column serves it. A number is never proposed while another
// spelling of it is taken.
QString sameNumberCondition(Database::Kind kind, const QString &quotedColumn);

// prefix + counter zero-padded to the width + suffix; the counter is never cut. The
// width counts bytes of the GBK text (a Chinese character in the prefix takes two).
QString formatNumber(const NumberSettings &s);

// The settings of one kind as stored in 系统信息 (missing prefix or suffix columns read as empty).
NumberSettings readNumberSettings(Database &db, NumberKind kind);
void writeNumberSettings(Database &db, NumberKind kind, const NumberSettings &s);

// The width of a kind's numbers.
int getNumLength(Database &db, NumberKind kind);
// The next number of a kind; the counter does not move.
QString getNum(Database &db, NumberKind kind);
// The number to propose for a new record of a kind: the next number, or the first one
// after it that no record holds yet (typed by hand earlier). The counter does not move.
QString nextFreeNumber(Database &db, NumberKind kind);
// Moves the counter of a kind on by one.
void incNum(Database &db, NumberKind kind);

// Takes the next free number of a kind and hands it to store(), which writes the
// record; the counter moves past it in the same transaction. Numbers that a record
// holds already (typed by hand earlier) are skipped. If store() throws, nothing is
// kept and the counter stays where it was.
QString takeNextNumber(Database &db, NumberKind kind, const std::function<void(const QString &)> &store);

} // namespace tushu
