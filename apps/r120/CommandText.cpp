/*
 * Prepares text for the tool's messages: quotes and shortens arguments, and decodes exception
 * texts.
 */
#include "apps/r120/CommandText.h"

namespace r120::app {

namespace {

// Counted in UTF-16 units; a value of exactly 60 is still shown whole.
constexpr int longestShown = 60;

} // namespace

QString quoted(const QString &value)
{
    if (value.size() <= longestShown)
        return QStringLiteral("\"%1\"").arg(value);
    int cut = longestShown;
    if (value.at(cut - 1).isHighSurrogate()) // never half a character
        --cut;
    return QStringLiteral("\"%1...\" (%2 caracteres)").arg(value.left(cut)).arg(value.size());
}

QString exceptionText(const char *what)
{
    return QString::fromUtf8(what);
}

} // namespace r120::app
