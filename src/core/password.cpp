#include "password.h"

#include <QByteArray>

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace tushu {

namespace {

// sodium_init() must have run before any other libsodium call. A function-local
// static makes the first caller run it and every other thread wait for it.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Overwrites a copy of a password once it is no longer needed.
void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
}

} // namespace

QString hashPassword(const QString &plain)
{
    if (!sodiumReady())
        throw std::runtime_error("libsodium could not be initialised");

    QByteArray bytes = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    wipe(bytes);
    if (rc != 0)
        throw std::runtime_error("not enough memory to hash the password");
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &hash, const QString &plain)
{
    if (hash.isEmpty() || !sodiumReady())
        return false;

    // libsodium reads the hash as a NUL-terminated string of at most
    // crypto_pwhash_STRBYTES bytes; anything longer or non-ASCII (its UTF-8 form
    // then differs in length) is not ours.
    const QByteArray hashBytes = hash.toUtf8();
    if (hashBytes.size() >= qsizetype(crypto_pwhash_STRBYTES) || hashBytes.size() != hash.size()
        || hashBytes.contains('\0'))
        return false;
    char buffer[crypto_pwhash_STRBYTES] = {};
    std::copy(hashBytes.cbegin(), hashBytes.cend(), buffer);

    QByteArray bytes = plain.toUtf8();
    const bool ok
        = crypto_pwhash_str_verify(buffer, bytes.constData(), static_cast<unsigned long long>(bytes.size())) == 0;
    wipe(bytes);
    return ok;
}

bool isPasswordHash(const QString &s)
{
    return s.startsWith(QLatin1String("$argon2id$"));
}

} // namespace tushu
