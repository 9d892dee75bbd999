#pragma once

#include <QByteArray>
#include <QString>

namespace r120::devdb {

// How the development server keeps a password: never the password itself,
// only a salted SHA-256 digest iterated `iterations` times, as hex texts.
struct PasswordDigest
{
    static constexpr int DefaultIterations = 4096;

    QString salt; // hex
    QString hash; // hex
    int iterations = 0;

    static PasswordDigest make(const QString &password, const QByteArray &salt,
                               int iterations = DefaultIterations);
    // Constant-time comparison; an empty password never matches.
    bool matches(const QString &password) const;
};

} // namespace r120::devdb
