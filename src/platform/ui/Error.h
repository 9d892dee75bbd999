#pragma once

#include <QString>
#include <stdexcept>

namespace r120::ui {

// A failure reported to the user with its message as is (Portuguese text).
// what() gives the message in UTF-8, so a host that catches std::exception
// can show it.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message);

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace r120::ui
