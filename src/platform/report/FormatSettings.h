#pragma once

#include <QChar>
#include <QString>
#include <array>

namespace r120::report {

// The conventions one report is formatted with, a value each report holds:
// the separators and names that its display formats' placeholders stand
// for, and the texts of its system variables. Nothing process-wide: that is
// ui::RegionalSettings, from which a window may copy the separators.
struct FormatSettings
{
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longDateFormat = QStringLiteral("dddd, d mmmm yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString timeAmString = QStringLiteral("AM");
    QString timePmString = QStringLiteral("PM");
    std::array<QString, 12> shortMonthNames;
    std::array<QString, 12> longMonthNames;
    std::array<QString, 7> shortDayNames; // Sunday first
    std::array<QString, 7> longDayNames;
    QString trueText = QStringLiteral("True");
    QString falseText = QStringLiteral("False");

    // Texts of the page-number system variables; %1 is the page number and
    // %2 the page count.
    QString pageNumberText = QStringLiteral("Page %1");
    QString pageSetText = QStringLiteral("Page %1 of %2");
    // Viewer status while pages are being generated (%1: page number).
    QString generatingText = QStringLiteral("Generating page %1");
    QString unknownPageCount = QStringLiteral("?");

    static FormatSettings english();
    static FormatSettings ptBR();
};

} // namespace r120::report
