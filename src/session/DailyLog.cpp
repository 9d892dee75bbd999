/*
 * Appends messages to a text file chosen by name and day. write() reads the clock, makes sure the
 * folder exists, formats the message, encodes it and appends it in one go, opening and closing the
 * file on each call. No handle is kept, so the change to a new day's file needs no extra step.
 */
#include "session/DailyLog.h"

#include "platform/ui/AnsiCodePage.h"
#include "platform/ui/Error.h"
#include "platform/ui/RegionalSettings.h"

#include <QDir>
#include <QFile>

namespace r120::session {

namespace {

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// "dd/mm/yyyy hh:mm:ss" with the regional date and time separators.
QString stamp(const QDateTime &now)
{
    const QChar ds = ui::RegionalSettings::dateSeparator();
    const QChar ts = ui::RegionalSettings::timeSeparator();
    const QDate d = now.date();
    const QTime t = now.time();
    return twoDigits(d.day()) + ds + twoDigits(d.month()) + ds
        + QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + QLatin1Char(' ')
        + twoDigits(t.hour()) + ts + twoDigits(t.minute()) + ts + twoDigits(t.second());
}

[[noreturn]] void raiseIo(const QFile &file)
{
    throw ui::Error(QStringLiteral("Erro de E/S no arquivo de log \"%1\": %2")
                        .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
}

} // namespace

DailyLog::DailyLog(const QString &folder, Clock clock)
    : m_folder(folder)
    , m_clock(std::move(clock))
{
}

QString DailyLog::fileName(const QString &nome, const QDate &day)
{
    // In Qt's format "MM" is the month and "mm" would be minutes. 5 March 2024 gives "240305", so
    // names sort by date within a century.
    const QString date = day.toString(QStringLiteral("yyMMdd"));
    return (nome.isEmpty() ? QStringLiteral("Notificacoes_") : nome) + date
        + QStringLiteral(".txt");
}

void DailyLog::write(const QString &msg, const QString &nome) const
{
    // Read once and used for both the time stamp and the file name, so a message written around
    // midnight cannot carry one day and land in the other day's file.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    QDir dir(m_folder);
    if (!dir.exists() && !QDir().mkpath(m_folder))
        return;

    static const QString crlf = QStringLiteral("\r\n");
    QString text;
    // The test is case-sensitive and matches anywhere in the message. "INICIO" is tried first, so
    // a message holding both words gets no empty line after it.
    if (msg.contains(QLatin1String("INICIO")))
        text = msg + crlf;
    else if (msg.contains(QLatin1String("FIM")))
        text = msg + crlf + crlf;
    else
        text = stamp(now) + QStringLiteral(" - ") + msg + crlf;

    QFile file(dir.filePath(fileName(nome, now.date())));
    // Opened without the Text flag, since the text already carries CR LF and translation on
    // Windows would double the CR.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        raiseIo(file);
    const QByteArray bytes = ui::AnsiCodePage::encode(text);
    // write() may only fill a buffer; flush() brings a full disk or similar failure to light while
    // it can still be reported.
    if (file.write(bytes) != bytes.size() || !file.flush())
        raiseIo(file);
    file.close();
}

} // namespace r120::session
