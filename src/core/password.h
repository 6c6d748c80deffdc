#pragma once

#include <QString>

namespace tushu {

// Operator passwords are stored only as Argon2id hashes in libsodium's text form
// ("$argon2id$v=19$m=...,t=...,p=...$salt$hash").

// Hashes plain (as UTF-8) with a fresh random salt. Throws std::runtime_error
// when libsodium cannot start or the memory for hashing is not available.
QString hashPassword(const QString &plain);

// True when plain matches hash. False for an empty or damaged hash; never throws.
bool verifyPassword(const QString &hash, const QString &plain);

// True when s looks like a hash made by hashPassword (as opposed to a value
// still stored in plain text).
bool isPasswordHash(const QString &s);

} // namespace tushu
