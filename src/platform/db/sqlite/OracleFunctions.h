#pragma once

#include <QString>
#include <functional>

struct sqlite3;

namespace r120::db::sqlite {

// Registers on a connection the Oracle functions the suite's statements use:
// NVL, NVL2, DECODE, TRUNC (numbers and day-number dates), SUBSTR, TRIM,
// LTRIM, RTRIM, Unicode UPPER/LOWER, TO_DATE, TO_CHAR, TO_NUMBER, WM_CONCAT
// (aggregate), SYSDATE(), USER() and ORA_CONCAT (|| with Oracle's null rule).
// `userName` is what USER() answers (upper case, as Oracle stores it).
// Functions return NULL for an empty text, as the server does, and fail with
// "ORA-nnnnn: text". SYSDATE() is one value per statement (whole seconds);
// it keeps that promise through the connection's sqlite3_trace_v2 hook, so
// nothing else may install one. Also turns on case-sensitive LIKE.
void registerOracleFunctions(sqlite3 *db, const QString &userName);

// The clock SYSDATE() reads: local day number. Tests replace it; an empty
// function restores the computer's clock.
void setServerClock(std::function<double()> clock);
double serverClockNow();

} // namespace r120::db::sqlite
