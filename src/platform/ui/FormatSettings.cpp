#include "platform/ui/FormatSettings.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace r120::ui {

namespace {

struct Settings
{
    QString shortDateFormat;
    QChar decimalSeparator;
    QChar thousandSeparator;
    QChar dateSeparator;
    QChar timeSeparator;
};

// First character of a Qt date or time format that is neither a field
// letter nor a quote: the separator that the regional settings use.
QChar separatorOf(const QString &format, QChar fallback)
{
    for (const QChar c : format) {
        if (!c.isLetter() && c != QLatin1Char('\'') && !c.isSpace())
            return c;
    }
    return fallback;
}

Settings fromSystem()
{
    const QLocale system = QLocale::system();
    Settings s;
    // Qt writes months as M and the suite as m; Qt's short formats hold
    // nothing but d, M, y and separators, so lower case converts them.
    s.shortDateFormat = system.dateFormat(QLocale::ShortFormat).toLower();
    s.decimalSeparator = system.decimalPoint();
    s.thousandSeparator = system.groupSeparator();
    s.dateSeparator = separatorOf(system.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
    s.timeSeparator = separatorOf(system.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
    return s;
}

Settings &settings()
{
    static Settings s = fromSystem();
    return s;
}

} // namespace

QString FormatSettings::shortDateFormat()
{
    return settings().shortDateFormat;
}

void FormatSettings::setShortDateFormat(const QString &format)
{
    settings().shortDateFormat = format;
}

QChar FormatSettings::decimalSeparator()
{
    return settings().decimalSeparator;
}

void FormatSettings::setDecimalSeparator(QChar separator)
{
    settings().decimalSeparator = separator;
}

QChar FormatSettings::thousandSeparator()
{
    return settings().thousandSeparator;
}

void FormatSettings::setThousandSeparator(QChar separator)
{
    settings().thousandSeparator = separator;
}

QChar FormatSettings::dateSeparator()
{
    return settings().dateSeparator;
}

void FormatSettings::setDateSeparator(QChar separator)
{
    settings().dateSeparator = separator;
}

QChar FormatSettings::timeSeparator()
{
    return settings().timeSeparator;
}

void FormatSettings::setTimeSeparator(QChar separator)
{
    settings().timeSeparator = separator;
}

void FormatSettings::resetToSystem()
{
    settings() = fromSystem();
}

bool FormatSettings::textToFloat(const QString &text, double *value)
{
    const QString sep = QRegularExpression::escape(QString(decimalSeparator()));
    const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+(%1\\d*)?|%1\\d+)([eE][+-]?\\d+)?$").arg(sep));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return false;
    QString plain = trimmed;
    plain.replace(decimalSeparator(), QLatin1Char('.'));
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

} // namespace r120::ui
