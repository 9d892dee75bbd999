/*
 * Turns a password and a salt into a hex digest, and checks a typed password against a stored one.
 * make() and matches() run the same iterated hash, so a stored digest keeps matching only while
 * the order in which salt, password and earlier digest are fed stays as it is.
 */
#include "devdb/server/PasswordDigest.h"

#include <QCryptographicHash>

namespace r120::devdb {

namespace {

QByteArray digest(const QString &password, const QByteArray &salt, int iterations)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(password.toUtf8());
    QByteArray value = hash.result();
    // The hash above counts as the first round: 4096 iterations run this loop 4095 times, and 1
    // skips it.
    for (int i = 1; i < iterations; ++i) {
        hash.reset();
        hash.addData(value);
        hash.addData(salt);
        value = hash.result();
    }
    return value;
}

} // namespace

PasswordDigest PasswordDigest::make(const QString &password, const QByteArray &salt, int iterations)
{
    PasswordDigest d;
    d.salt = QString::fromLatin1(salt.toHex());
    d.iterations = iterations < 1 ? 1 : iterations;
    d.hash = QString::fromLatin1(digest(password, salt, d.iterations).toHex());
    return d;
}

bool PasswordDigest::matches(const QString &password) const
{
    // A default-constructed digest has iterations 0 and so matches nothing.
    if (password.isEmpty() || iterations < 1)
        return false;
    const QByteArray expected = QByteArray::fromHex(hash.toLatin1());
    const QByteArray actual = digest(password, QByteArray::fromHex(salt.toLatin1()), iterations);
    if (expected.size() != actual.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < actual.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ actual[i]);
    return diff == 0;
}

} // namespace r120::devdb
