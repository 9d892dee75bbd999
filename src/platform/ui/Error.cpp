/*
 * Keeps the message twice, so message() needs no conversion back from UTF-8.
 */
#include "platform/ui/Error.h"

namespace r120::ui {

Error::Error(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

} // namespace r120::ui
