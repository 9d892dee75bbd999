#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

namespace r120::session {

// The daily text log: one file per name and day in one folder, plain text
// in the ANSI code page with CR LF line ends.
class DailyLog
{
public:
    using Clock = std::function<QDateTime()>;

    // `clock` gives the local date and time; the computer's when empty.
    explicit DailyLog(const QString &folder, Clock clock = {});

    const QString &folder() const { return m_folder; }

    // "<nome>yymmdd.txt", or "Notificacoes_yymmdd.txt" when `nome` is empty.
    static QString fileName(const QString &nome, const QDate &day);

    // Appends `msg` to today's file of `nome`: as it is when it holds
    // "INICIO"; as it is and an empty line when it holds "FIM"; otherwise
    // after the date and time and " - ". A folder that cannot be created is
    // skipped silently; a file that cannot be written raises ui::Error.
    void write(const QString &msg, const QString &nome) const;

private:
    QString m_folder;
    Clock m_clock;
};

} // namespace r120::session
