/*
 * Builds the two ready-made sets of conventions a report can be formatted with. Both functions
 * start from a default-constructed value, so whatever they leave unassigned keeps the initialiser
 * given in the struct. english() therefore needs to fill in only the month and day names, while
 * ptBR() also replaces separators, patterns and texts. Each call returns an independent value that
 * the caller may go on to adjust.
 */
#include "platform/report/FormatSettings.h"

namespace r120::report {

// The name arrays are the only members without default text; a plain FormatSettings has empty
// month and day names until a function like this fills them.
FormatSettings FormatSettings::english()
{
    FormatSettings s;
    s.shortMonthNames
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    s.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return s;
}

FormatSettings FormatSettings::ptBR()
{
    FormatSettings s;
    s.decimalSeparator = QLatin1Char(',');
    s.thousandSeparator = QLatin1Char('.');
    s.dateSeparator = QLatin1Char('/');
    s.timeSeparator = QLatin1Char(':');
    s.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    // The quotes mark literal text, so the d of "de" is not read as a day placeholder: 5 March
    // 2024 is meant to read "terça-feira, 5 de março de 2024".
    s.longDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    s.shortTimeFormat = QStringLiteral("hh:nn");
    s.longTimeFormat = QStringLiteral("hh:nn:ss");
    s.timeAmString = QString();
    s.timePmString = QString();
    s.shortMonthNames
        = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
    s.longMonthNames
        = {QStringLiteral("janeiro"), QStringLiteral("fevereiro"), QStringLiteral("março"),
           QStringLiteral("abril"),   QStringLiteral("maio"),      QStringLiteral("junho"),
           QStringLiteral("julho"),   QStringLiteral("agosto"),    QStringLiteral("setembro"),
           QStringLiteral("outubro"), QStringLiteral("novembro"),  QStringLiteral("dezembro")};
    // Sunday comes first here and in longDayNames; both arrays must keep the same order.
    s.shortDayNames = {QStringLiteral("dom"), QStringLiteral("seg"), QStringLiteral("ter"),
                       QStringLiteral("qua"), QStringLiteral("qui"), QStringLiteral("sex"),
                       QStringLiteral("sáb")};
    s.longDayNames = {QStringLiteral("domingo"),      QStringLiteral("segunda-feira"),
                      QStringLiteral("terça-feira"),  QStringLiteral("quarta-feira"),
                      QStringLiteral("quinta-feira"), QStringLiteral("sexta-feira"),
                      QStringLiteral("sábado")};
    s.trueText = QStringLiteral("Verdadeiro");
    s.falseText = QStringLiteral("Falso");
    // A translation has to keep the %1 and %2 markers, since the numbers are put in their place:
    // page index 2 gives "Página 3" in the outline.
    s.pageNumberText = QStringLiteral("Página %1");
    s.pageSetText = QStringLiteral("Página %1 de %2");
    s.generatingText = QStringLiteral("Gerando página %1");
    return s;
}

} // namespace r120::report
