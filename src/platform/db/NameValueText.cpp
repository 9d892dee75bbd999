/*
 * Splits settings text into lines and looks names up in them by linear search, working out each
 * line's name afresh as it goes.
 */
#include "platform/db/NameValueText.h"

namespace r120::db {

namespace {

constexpr QChar byteOrderMark(0xfeff);

} // namespace

QStringList NameValueText::splitLines(QStringView text)
{
    if (text.startsWith(byteOrderMark))
        text = text.mid(1);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start).toString();
        // CR LF counts as one line end: without this skip, "a\r\nb" would give an extra empty line
        // between "a" and "b".
        if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Only an unfinished last line is added here, so "a\n" gives one line and "a\n\n" gives two.
    if (start < size)
        lines << text.mid(start).toString();
    return lines;
}

QStringView NameValueText::nameOf(QStringView line, Names names)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0 || line.trimmed().startsWith(QLatin1Char('#')))
        return QStringView();
    return names == Names::Trimmed ? line.left(eq).trimmed() : line.left(eq);
}

int NameValueText::indexOf(const QStringList &lines, QStringView name, Names names)
{
    // Lines without a name yield an empty one, so an empty search name would match a comment or
    // blank line.
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (nameOf(lines.at(i), names).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString NameValueText::value(const QStringList &lines, QStringView name, Names names)
{
    const int i = indexOf(lines, name, names);
    if (i < 0)
        return QString();
    const QString &line = lines.at(i);
    // A match has a non-empty name, so the '=' is there; "A=b=c" gives "b=c".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

} // namespace r120::db
