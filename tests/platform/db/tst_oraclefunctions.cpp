/*
 * Runs SQL text through an in-memory SQLite connection carrying the Oracle-style functions and
 * compares each answer as text that names both storage class and value. The helpers form a chain:
 * openDatabase registers the functions, run binds, steps and describes the rows, and scalar keeps
 * the first of them. Table-driven tests cover single expressions and rewritten Oracle statements;
 * the others build small tables or replace the server clock. That clock is set outside the
 * connection, so it outlives a test's database and is reset after every test.
 */
#include "platform/db/DateTime.h"
#include "platform/db/sqlite/OracleDialect.h"
#include "platform/db/sqlite/OracleFunctions.h"

#include <QtTest>
#include <memory>
#include <sqlite3.h>

using namespace r120::db;
using namespace r120::db::sqlite;

namespace {

// Lets Db own the connection. SQLite refuses to close a connection that still has unfinalized
// statements, so a Statement has to be destroyed before the Db it came from.
struct DbCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

// Finalizes on every way out of a scope, so the early returns in run and in the nested SQL
// function leave no statement holding the connection open.
struct StatementFinalizer
{
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Each call gives a new, empty database private to that connection, so tables made by one test or
// data row can't reach another. The default user name is lower case, while the USER() rows expect
// "KORVA".
Db openDatabase(const QString &userName = QStringLiteral("korva"))
{
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open(":memory:", &raw);
    // Ownership is taken before rc is looked at, because sqlite3_open usually hands back a handle
    // even when it fails, and that handle must be closed too.
    Db db(raw);
    if (rc != SQLITE_OK)
        qFatal("cannot open an in-memory database");
    registerOracleFunctions(raw, userName);
    return db;
}

// Gives midnight of the date as a day number. A time of day is added as a fraction: + 0.5 is noon,
// + 1 / 86400.0 is one second.
double day(int year, int month, int dayOfMonth)
{
    return datetime::fromDate(QDate(year, month, dayOfMonth));
}

// Builds the expected text for a real column. The shortest form that reads back as the same double
// is used, and describe formats through here too, so equal doubles give equal strings: 45000.0 is
// "real:45000", distinct from "int:45000".
QString real(double value)
{
    return QStringLiteral("real:") + QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A result column as "int:12", "real:0.5", "text:abc" or "null": the
// storage class is part of what a function answers.
QString describe(sqlite3_stmt *stmt, int column)
{
    // The type is asked before any value is read, since SQLite's column readers may convert the
    // value and leave its reported type undefined.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QStringLiteral("int:%1").arg(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return real(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return QStringLiteral("text:")
            + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                sqlite3_column_bytes(stmt, column));
    case SQLITE_NULL:
        return QStringLiteral("null");
    default:
        return QStringLiteral("blob");
    }
}

// Every row, its columns joined by "|"; a failed statement gives one line
// "error:<message>".
QStringList run(sqlite3 *db, const QString &sql, const QVariantList &binds = {})
{
    // Kept in a named variable because the pointer given to prepare must stay valid during the
    // call. Only the first statement of the text is compiled, so scripts with several statements
    // go through exec.
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    // On failure SQLite leaves raw null, so there is nothing to finalize on this return.
    if (sqlite3_prepare_v2(db, utf8.constData(), utf8.size(), &raw, nullptr) != SQLITE_OK)
        return {QStringLiteral("error:") + QString::fromUtf8(sqlite3_errmsg(db))};
    Statement stmt(raw);
    // SQLite numbers parameters from 1 and the list from 0, hence i + 1.
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &v = binds.at(i);
        // Doubles and integers keep their storage class; everything else is bound as text. A null
        // QVariant would therefore arrive as an empty text and not as NULL, so callers write NULL
        // in the SQL itself. SQLITE_TRANSIENT makes SQLite copy the text, which is needed because
        // the temporary byte array dies at the end of that line.
        if (v.type() == QVariant::Double)
            sqlite3_bind_double(raw, i + 1, v.toDouble());
        else if (v.type() == QVariant::Int || v.type() == QVariant::LongLong)
            sqlite3_bind_int64(raw, i + 1, v.toLongLong());
        else
            sqlite3_bind_text(raw, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    QStringList rows;
    for (;;) {
        const int rc = sqlite3_step(raw);
        if (rc == SQLITE_DONE)
            return rows;
        // An error in the middle of stepping drops the rows gathered so far, so callers see either
        // a complete result or the single error line. The message is copied before stmt is
        // finalized on return.
        if (rc != SQLITE_ROW)
            return {QStringLiteral("error:") + QString::fromUtf8(sqlite3_errmsg(db))};
        QStringList columns;
        for (int c = 0; c < sqlite3_column_count(raw); ++c)
            columns << describe(raw, c);
        rows << columns.join(QLatin1Char('|'));
    }
}

// Takes the first row and ignores later ones. An empty result becomes "no row", which keeps it
// apart from a row whose value is "null".
QString scalar(sqlite3 *db, const QString &sql, const QVariantList &binds = {})
{
    const QStringList rows = run(db, sql, binds);
    return rows.isEmpty() ? QStringLiteral("no row") : rows.first();
}

void exec(sqlite3 *db, const char *sql)
{
    // SQLite allocates this message and the caller must free it. It is copied into a QString
    // first, because QFAIL returns from the function and nothing after it would run.
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        QFAIL(qPrintable(message));
    }
}

} // namespace

// QtTest calls the private slots by itself. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, with cleanup after each run.
class TestOracleFunctions : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void scalars_data();
    void scalars();
    void baseDateRule();
    void wmConcatPerGroup();
    void windowCountWithOracleFunctions();
    void likeTellsCaseApart();
    void serverClockOverride();
    void sysdateIsOneValuePerStatement();
    void registeringTwiceKeepsWorking();
    void adaptedOracleTextRuns_data();
    void adaptedOracleTextRuns();
};

void TestOracleFunctions::cleanup()
{
    // An empty function brings back the real clock. Without this, a fixed time set by one test
    // would still answer SYSDATE in the next.
    setServerClock({});
}

void TestOracleFunctions::scalars_data()
{
    // The column names and types must match the QFETCH calls in scalars, which look them up by
    // name at run time.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected"); // "error:ORA-nnnnn" checks the start only

    const double d15 = day(2023, 3, 15);

    // NVL and NVL2 treat an empty text as null when testing a value, and NVL also returns null
    // when the chosen replacement is an empty text. The chosen value keeps its storage class.
    QTest::newRow("nvl null") << "SELECT NVL(NULL, 5)"
                              << "int:5";
    QTest::newRow("nvl value") << "SELECT NVL(3, 5)"
                               << "int:3";
    QTest::newRow("nvl empty text is null") << "SELECT NVL('', 'x')"
                                            << "text:x";
    QTest::newRow("nvl gives null not empty") << "SELECT NVL(NULL, '')"
                                              << "null";
    QTest::newRow("nvl2 value") << "SELECT NVL2(1, 'a', 'b')"
                                << "text:a";
    QTest::newRow("nvl2 null") << "SELECT NVL2(NULL, 'a', 'b')"
                               << "text:b";
    QTest::newRow("nvl2 empty text") << "SELECT NVL2('', 'a', 'b')"
                                     << "text:b";

    // After the first argument come search and result pairs; an odd one left at the end is the
    // default. DECODE(2, 1, 'A', 2, 'B', 'AB') skips the pair for 1 and answers 'B'.
    QTest::newRow("decode first") << "SELECT DECODE(1, 1, 'A', 2, 'B', 'AB')"
                                  << "text:A";
    QTest::newRow("decode second") << "SELECT DECODE(2, 1, 'A', 2, 'B', 'AB')"
                                   << "text:B";
    QTest::newRow("decode default") << "SELECT DECODE(NULL, 1, 'A', 2, 'B', 'AB')"
                                    << "text:AB";
    // Null equals null here, unlike with the SQL = operator, and an empty text counts as null on
    // this path too.
    QTest::newRow("decode null matches null") << "SELECT DECODE(NULL, 1, 'A', NULL, 'N', 'AB')"
                                              << "text:N";
    QTest::newRow("decode empty text matches null") << "SELECT DECODE('', NULL, 'n', 'v')"
                                                    << "text:n";
    QTest::newRow("decode no default") << "SELECT DECODE(3, 1, 'A')"
                                       << "null";
    // Against a numeric search value the comparison is by number: 2.0 and '2' both match 2. A text
    // that is no number, such as 'abc' against 1, stops the statement instead of falling to the
    // default.
    QTest::newRow("decode real against integer") << "SELECT DECODE(2.0, 2, 'two')"
                                                 << "text:two";
    QTest::newRow("decode numeric text") << "SELECT DECODE('2', 2, 'two')"
                                         << "text:two";
    QTest::newRow("decode case sensitive") << "SELECT DECODE('a', 'A', 1, 0)"
                                           << "int:0";
    // The result takes the first result's type.
    QTest::newRow("decode text result") << "SELECT DECODE(5, 1, 'A', 7)"
                                        << "text:7";
    // The second pair matches and yields the text '2', but the first result is the number 1, so
    // the answer becomes the integer 2.
    QTest::newRow("decode numeric result") << "SELECT DECODE('y', 'x', 1, 'y', '2')"
                                           << "int:2";
    QTest::newRow("decode bad number") << "SELECT DECODE('abc', 1, 'A')"
                                       << "error:ORA-01722";

    // Digits are cut toward zero, so -1.5 gives -1 and not -2. An integer argument stays an
    // integer, even with a negative digit count as in the -1234 row below.
    QTest::newRow("trunc day number") << "SELECT TRUNC(45000.75)" << real(45000);
    QTest::newRow("trunc negative") << "SELECT TRUNC(-1.5)" << real(-1);
    QTest::newRow("trunc integer") << "SELECT TRUNC(7)"
                                   << "int:7";
    // Decimal digits, not the binary form (1.15 * 100 = 114.99999...).
    QTest::newRow("trunc decimals") << "SELECT TRUNC(1.15, 2)" << real(1.15);
    QTest::newRow("trunc one decimal") << "SELECT TRUNC(2.789, 1)" << real(2.7);
    QTest::newRow("trunc tens") << "SELECT TRUNC(123.456, -1)" << real(120);
    QTest::newRow("trunc integer hundreds") << "SELECT TRUNC(-1234, -2)"
                                            << "int:-1200";
    QTest::newRow("trunc below digits") << "SELECT TRUNC(0.0004, 2)" << real(0);
    QTest::newRow("trunc null") << "SELECT TRUNC(NULL)"
                                << "null";
    QTest::newRow("trunc numeric text") << "SELECT TRUNC('12.7')" << real(12);
    // The second argument has two meanings: a number is a count of decimal digits, while a text is
    // a date format naming the unit to cut to.
    QTest::newRow("trunc date dd") << "SELECT TRUNC(45000.75, 'DD')" << real(45000);
    // Seventeen significant digits are enough for any double to survive being written into the SQL
    // and parsed again, so the function gets exactly d15 + 0.5.
    QTest::newRow("trunc date mm")
        << QStringLiteral("SELECT TRUNC(%1, 'MM')").arg(d15 + 0.5, 0, 'g', 17)
        << real(day(2023, 3, 1));
    QTest::newRow("trunc date yyyy")
        << QStringLiteral("SELECT TRUNC(%1, 'yyyy')").arg(d15 + 0.5, 0, 'g', 17)
        << real(day(2023, 1, 1));
    QTest::newRow("trunc unknown format") << "SELECT TRUNC(45000, 'XX')"
                                          << "error:ORA-01821";

    // Positions count from 1, and 0 is taken as 1. A negative position counts from the end: -3 in
    // 'abcdef' starts at 'd', and length 2 gives "de". A start outside the text or a zero length
    // gives null, not an empty text.
    QTest::newRow("substr middle") << "SELECT SUBSTR('abcdef', 2, 3)"
                                   << "text:bcd";
    QTest::newRow("substr position zero") << "SELECT SUBSTR('abcdef', 0, 2)"
                                          << "text:ab";
    QTest::newRow("substr from end") << "SELECT SUBSTR('abcdef', -2)"
                                     << "text:ef";
    QTest::newRow("substr from end with length") << "SELECT SUBSTR('abcdef', -3, 2)"
                                                 << "text:de";
    QTest::newRow("substr past end") << "SELECT SUBSTR('abcdef', 7)"
                                     << "null";
    QTest::newRow("substr before start") << "SELECT SUBSTR('abcdef', -7)"
                                         << "null";
    QTest::newRow("substr zero length") << "SELECT SUBSTR('abcdef', 2, 0)"
                                        << "null";
    // In UTF-8 'ç' and 'ã' take two bytes each, so cutting by bytes would return only the first of
    // them here.
    QTest::newRow("substr characters") << "SELECT SUBSTR('ação', 2, 2)"
                                       << "text:çã";
    // A text with any character past ASCII is cut on characters, not bytes,
    // by every rule of the ASCII rows above.
    QTest::newRow("substr characters, a cut after an accent") << "SELECT SUBSTR('Câmara 101', 1, 2)"
                                                              << "text:Câ";
    QTest::newRow("substr characters, position zero") << "SELECT SUBSTR('ção', 0, 1)"
                                                      << "text:ç";
    QTest::newRow("substr characters, from end") << "SELECT SUBSTR('Expedição', -3)"
                                                 << "text:ção";
    QTest::newRow("substr characters, from end with length") << "SELECT SUBSTR('Expedição', -4, 2)"
                                                             << "text:iç";
    QTest::newRow("substr characters, past end") << "SELECT SUBSTR('ação', 5)"
                                                 << "null";
    QTest::newRow("substr characters, before start") << "SELECT SUBSTR('ação', -5)"
                                                     << "null";
    QTest::newRow("substr characters, zero length") << "SELECT SUBSTR('ação', 2, 0)"
                                                    << "null";
    // A length reaching past the end is clipped to what is left, so asking for 160 characters from
    // position 3 returns the last two.
    QTest::newRow("substr characters, length past end") << "SELECT SUBSTR('ação', 3, 160)"
                                                        << "text:ão";
    // Outside the 16-bit range a character is still one character.
    QTest::newRow("substr characters, beyond 16 bits")
        << QStringLiteral("SELECT SUBSTR('a\U0001F404b', 2, 1)")
        << QStringLiteral("text:\U0001F404");
    // A number is cut as its text form. A fractional position loses its fraction instead of being
    // rounded: 1.9 means 1, where rounding to 2 would answer "b".
    QTest::newRow("substr of number") << "SELECT SUBSTR(12345, 2, 2)"
                                      << "text:23";
    QTest::newRow("substr fractional position") << "SELECT SUBSTR('abc', 1.9, 1)"
                                                << "text:a";
    QTest::newRow("substr long text") << "SELECT SUBSTR('1,2,3', 1, 160)"
                                      << "text:1,2,3";

    // Without a second argument only blanks are removed, so the tab in the row further down stays.
    // With one, the characters it holds are removed from the named side only. A result with
    // nothing left is null.
    QTest::newRow("trim") << "SELECT TRIM('  a b  ')"
                          << "text:a b";
    QTest::newRow("ltrim") << "SELECT LTRIM('  a ')"
                           << "text:a ";
    QTest::newRow("rtrim") << "SELECT RTRIM('  a ')"
                           << "text:  a";
    QTest::newRow("trim blanks only") << "SELECT TRIM(char(9) || 'a ')"
                                      << "text:\ta";
    QTest::newRow("trim to nothing") << "SELECT TRIM('   ')"
                                     << "null";
    QTest::newRow("ltrim set") << "SELECT LTRIM('xxaxx', 'x')"
                               << "text:axx";
    QTest::newRow("rtrim set to nothing") << "SELECT RTRIM('xx', 'x')"
                                          << "null";

    // SQLite's built-in UPPER and LOWER normally fold ASCII letters only, which would leave 'ç'
    // and 'ã' unchanged.
    QTest::newRow("upper unicode") << "SELECT UPPER('ação')"
                                   << "text:AÇÃO";
    QTest::newRow("lower unicode") << "SELECT LOWER('MATURAÇÃO')"
                                   << "text:maturação";
    QTest::newRow("upper empty") << "SELECT UPPER('')"
                                 << "null";
    QTest::newRow("upper number") << "SELECT UPPER(2.5)"
                                  << "text:2.5";

    // The answer is a real day number, with the time of day as its fraction; 12:00:00 adds 0.5.
    QTest::newRow("to_date short") << "SELECT TO_DATE('15/03/2023', 'DD/MM/YYYY')" << real(d15);
    QTest::newRow("to_date with time")
        << "SELECT TO_DATE('15/03/2023 12:00:00', 'DD/MM/YYYY HH24:MI:SS')" << real(d15 + 0.5);
    QTest::newRow("to_date iso") << "SELECT TO_DATE('2023-03-15', 'YYYY-MM-DD')" << real(d15);
    // Format letters may be in either case, and day and month may have a single digit.
    QTest::newRow("to_date short numbers")
        << "SELECT TO_DATE('5/3/2023', 'dd/mm/yyyy')" << real(day(2023, 3, 5));
    // A missing time part means midnight, but a missing date part is an error, as the '15/03' row
    // shows.
    QTest::newRow("to_date time left out")
        << "SELECT TO_DATE('15/03/2023', 'DD/MM/YYYY HH24:MI:SS')" << real(d15);
    // With one argument the text is read as day, month, year and time. 08:30:15 is 30615 seconds,
    // or 30615 / 86400 of a day.
    QTest::newRow("to_date session format") << "SELECT TO_DATE('15/03/2023 08:30:15')"
                                            << real(d15 + (8 * 3600 + 30 * 60 + 15) / 86400.0);
    // A number already is a date, so it passes through with its fraction, although the format
    // names no time.
    QTest::newRow("to_date of a date") << "SELECT TO_DATE(45000.5, 'DD/MM/YYYY')" << real(45000.5);
    QTest::newRow("to_date empty") << "SELECT TO_DATE('', 'DD/MM/YYYY')"
                                   << "null";
    QTest::newRow("to_date bad month") << "SELECT TO_DATE('15/13/2023', 'DD/MM/YYYY')"
                                       << "error:ORA-01843";
    QTest::newRow("to_date letters") << "SELECT TO_DATE('ab/03/2023', 'DD/MM/YYYY')"
                                     << "error:ORA-01858";
    // Day 31 and month 2 are each in range; only together do they fail, which has its own code,
    // apart from the one for month 13.
    QTest::newRow("to_date day of month") << "SELECT TO_DATE('31/02/2023', 'DD/MM/YYYY')"
                                          << "error:ORA-01839";
    QTest::newRow("to_date hour")
        << "SELECT TO_DATE('15/03/2023 25:00:00', 'DD/MM/YYYY HH24:MI:SS')"
        << "error:ORA-01850";
    QTest::newRow("to_date extra text") << "SELECT TO_DATE('15/03/2023 10:00', 'DD/MM/YYYY')"
                                        << "error:ORA-01830";
    QTest::newRow("to_date too short") << "SELECT TO_DATE('15/03', 'DD/MM/YYYY')"
                                       << "error:ORA-01840";
    QTest::newRow("to_date unknown format") << "SELECT TO_DATE('15/03/2023', 'DD/MON/YYYY')"
                                            << "error:ORA-01821";

    // A whole real prints without a decimal part, and a fraction below one prints without its
    // leading zero, so 0.5 is ".5" and -0.25 is "-.25".
    QTest::newRow("to_char integer") << "SELECT TO_CHAR(12)"
                                     << "text:12";
    QTest::newRow("to_char whole real") << "SELECT TO_CHAR(12.0)"
                                        << "text:12";
    QTest::newRow("to_char fraction") << "SELECT TO_CHAR(0.5)"
                                      << "text:.5";
    QTest::newRow("to_char negative fraction") << "SELECT TO_CHAR(-0.25)"
                                               << "text:-.25";
    // 1e20 is written out in full, while 1.5e45 switches to an exponent with an explicit sign.
    QTest::newRow("to_char large") << "SELECT TO_CHAR(1e20)"
                                   << "text:100000000000000000000";
    QTest::newRow("to_char huge") << "SELECT TO_CHAR(1.5e45)"
                                  << "text:1.5E+45";
    QTest::newRow("to_char text") << "SELECT TO_CHAR('abc')"
                                  << "text:abc";
    QTest::newRow("to_char date")
        << QStringLiteral("SELECT TO_CHAR(%1, 'DD/MM/YYYY')").arg(d15, 0, 'g', 17)
        << "text:15/03/2023";
    QTest::newRow("to_char date and time")
        << QStringLiteral("SELECT TO_CHAR(%1, 'DD/MM/YYYY HH24:MI:SS')").arg(d15 + 0.5, 0, 'g', 17)
        << "text:15/03/2023 12:00:00";
    // 0.99999 of a day is 23:59:59.136.
    QTest::newRow("to_char last second")
        << QStringLiteral("SELECT TO_CHAR(%1 + 0.99999, 'DD/MM/YYYY HH24:MI:SS')")
               .arg(d15, 0, 'g', 17)
        << "text:15/03/2023 23:59:59";
    // 13:14:15 is 47655 / 86400 = 0.5515625 of a day, which has no exact binary form. The row
    // passes only if the conversion back lands on second 15 and not 14.
    QTest::newRow("to_char round trip")
        << "SELECT TO_CHAR(TO_DATE('01/02/2024 13:14:15', 'DD/MM/YYYY HH24:MI:SS'), "
           "'DD/MM/YYYY HH24:MI:SS')"
        << "text:01/02/2024 13:14:15";
    // A format given with a number is always read as a date format, so a numeric picture is
    // refused.
    QTest::newRow("to_char number format") << "SELECT TO_CHAR(45000, '999')"
                                           << "error:ORA-01821";

    // Digits alone give an integer, while a decimal point or an exponent gives a real, even for a
    // whole value such as -1e3. Blanks around the number are accepted.
    QTest::newRow("to_number integer") << "SELECT TO_NUMBER('12')"
                                       << "int:12";
    QTest::newRow("to_number decimal") << "SELECT TO_NUMBER(' 12.50 ')" << real(12.5);
    QTest::newRow("to_number point first") << "SELECT TO_NUMBER('.5')" << real(0.5);
    QTest::newRow("to_number exponent") << "SELECT TO_NUMBER('-1e3')" << real(-1000);
    QTest::newRow("to_number invalid") << "SELECT TO_NUMBER('12a')"
                                       << "error:ORA-01722";
    QTest::newRow("to_number empty") << "SELECT TO_NUMBER('')"
                                     << "null";

    // Null and empty arguments add nothing, but when no argument adds anything the result is null.
    // Numbers take the same form as in TO_CHAR: 2.0 becomes "2" and 0.5 becomes ".5".
    QTest::newRow("concat null is empty") << "SELECT ORA_CONCAT('a', NULL, 'b')"
                                          << "text:ab";
    QTest::newRow("concat all null") << "SELECT ORA_CONCAT(NULL, '')"
                                     << "null";
    QTest::newRow("concat numbers") << "SELECT ORA_CONCAT(1, ' - ', 2.0, ' ', 0.5)"
                                    << "text:1 - 2 .5";

    // The values gathered before the failing row are released with the statement.
    QTest::newRow("wm_concat stopped by an error")
        << "SELECT WM_CONCAT(TO_NUMBER(V)) FROM (SELECT '1' AS V UNION ALL SELECT '2' "
           "UNION ALL SELECT 'x')"
        << "error:ORA-01722";

    // SUM: a text counts as the number it holds; one that holds none stops the
    // statement, where the engine's own SUM counted it as 0.
    const char *const quantities = " FROM (SELECT 3 AS Q UNION ALL SELECT ' 2 ' UNION ALL "
                                   "SELECT NULL UNION ALL SELECT '')";
    // 3 and ' 2 ' add up to 5 while the null and the empty text are skipped. The sum stays an
    // integer because no fraction came in; the 0.5 in the next row makes it a real.
    QTest::newRow("sum of whole numbers and texts")
        << QString("SELECT SUM(Q)") + quantities << "int:5";
    QTest::newRow("sum with a fraction")
        << "SELECT SUM(Q) FROM (SELECT 1 AS Q UNION ALL SELECT 0.5)"
        << "real:1.5";
    QTest::newRow("sum of a word") << "SELECT SUM(Q) FROM (SELECT 3 AS Q UNION ALL SELECT 'abc')"
                                   << "error:ORA-01722";
    QTest::newRow("sum of nothing") << "SELECT SUM(Q) FROM (SELECT NULL AS Q) WHERE 0"
                                    << "null";
    QTest::newRow("sum of nulls") << "SELECT SUM(Q) FROM (SELECT NULL AS Q)"
                                  << "null";
    // The sum is one past the largest 64-bit integer. SQLite's own SUM would stop with an integer
    // overflow; this one must carry on as a real.
    QTest::newRow("sum past 64 bits")
        << "SELECT SUM(Q) > 9.2e18 FROM (SELECT 9223372036854775807 AS Q UNION ALL SELECT 1)"
        << "int:1";
    // Each frame holds the current row and the one before it: 1, 1 + 2 = 3, 2 + 4 = 6. The last
    // would be 7 if a value leaving the frame were not subtracted again.
    QTest::newRow("running sum")
        << "SELECT GROUP_CONCAT(S) FROM (SELECT SUM(Q) OVER (ORDER BY Q ROWS 1 PRECEDING) AS S "
           "FROM (SELECT 1 AS Q UNION ALL SELECT 2 UNION ALL SELECT 4))"
        << "text:1,3,6";

    QTest::newRow("user") << "SELECT USER()"
                          << "text:KORVA";
    QTest::newRow("trim user") << "SELECT TRIM(USER())"
                               << "text:KORVA";
}

void TestOracleFunctions::scalars()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    const Db db = openDatabase();
    const QString actual = scalar(db.get(), sql);
    // The ": " added to the expected text makes the whole code match while leaving the message
    // after it free.
    if (expected.startsWith(QLatin1String("error:")))
        QVERIFY2(actual.startsWith(expected + QLatin1String(": ")), qPrintable(actual));
    else
        QCOMPARE(actual, expected);
}

// A quarter counts as in stock on the base date when it has no exit or
// leaves after TRUNC(base) + 0.99999: 23:59:59 of the base day is not later,
// the next morning is.
void TestOracleFunctions::baseDateRule()
{
    const Db db = openDatabase();
    exec(db.get(), "CREATE TABLE Q (ID INTEGER, SAIDA DATE)");
    const double base = day(2024, 1, 31);
    // Ids are ints and dates are doubles, so run binds both as numbers and the comparison with
    // TRUNC(?) is numeric.
    const QVariantList rows[] = {
        {1, base + (23 * 3600 + 59 * 60 + 59) / 86400.0}, // the base day's last second
        {2, base + 1 + 8 / 24.0}, // next morning
        {3, QVariant()}, // still in the chamber
        {4, base + 0.5},
        {5, base + 1}, // midnight after the base day
    };
    for (const QVariantList &row : rows) {
        // The null date is written into the SQL because run would bind it as an empty text, which
        // IS NULL would not find.
        const QStringList result = row.at(1).isNull()
            ? run(db.get(), QStringLiteral("INSERT INTO Q VALUES (?, NULL)"), {row.at(0)})
            : run(db.get(), QStringLiteral("INSERT INTO Q VALUES (?, ?)"), row);
        // An INSERT returns no rows, so anything in the list is an error line.
        QVERIFY2(result.isEmpty(), qPrintable(result.join(QLatin1Char('\n'))));
    }
    // The base is given as 07:12 in the day, so TRUNC has to bring it back to midnight first. The
    // limit is then 86399.136 seconds into the day: row 1 at 86399 falls below it, row 5 at 86400
    // is past it.
    const QStringList kept = run(db.get(),
                                 QStringLiteral("SELECT ID FROM Q WHERE SAIDA > TRUNC(?) + 0.99999 "
                                                "OR SAIDA IS NULL ORDER BY ID"),
                                 {base + 0.3});
    QCOMPARE(kept, QStringList({"int:2", "int:3", "int:5"}));
}

void TestOracleFunctions::wmConcatPerGroup()
{
    const Db db = openDatabase();
    // The numbers are stored out of order and mixed with nulls, so sorting them or counting a null
    // would show in the joined text. Key 2 holds a fraction, and key 3 has no number at all, which
    // must give null.
    exec(db.get(),
         "CREATE TABLE CI (CHAVE INTEGER, POS INTEGER, NUMERO NUMBER(8,0), CARACTER TEXT);"
         "INSERT INTO CI VALUES (1, 1, 30, NULL), (1, 2, 4, NULL), (1, 3, NULL, NULL),"
         " (2, 1, 2.5, NULL), (3, 1, NULL, 'x'), (3, 2, NULL, ''), (3, 3, NULL, 'y');");
    // Values in the order they come, not sorted; nulls and empty texts left out.
    QCOMPARE(run(db.get(),
                 QStringLiteral("SELECT CHAVE, WM_CONCAT(NUMERO), WM_CONCAT(CARACTER) "
                                "FROM (SELECT * FROM CI ORDER BY CHAVE, POS) GROUP BY CHAVE")),
             QStringList({"int:1|text:30,4|null", "int:2|text:2.5|null", "int:3|null|text:x,y"}));
    // The chamber filter's header: "<Todas>" when the key holds nothing.
    QCOMPARE(scalar(db.get(),
                    QStringLiteral("SELECT NVL(SUBSTR(WM_CONCAT(NUMERO), 1, 160), '<Todas>') "
                                   "FROM CI WHERE CHAVE = 9")),
             QStringLiteral("text:<Todas>"));
}

void TestOracleFunctions::windowCountWithOracleFunctions()
{
    const Db db = openDatabase();
    exec(db.get(),
         "CREATE TABLE T (ID INTEGER, BANDA INTEGER);"
         "INSERT INTO T VALUES (1, 1), (2, NULL), (3, 2);");
    // The window count covers all three rows on each line, so it must not be disturbed by the
    // registered functions beside it. The null BANDA falls to DECODE's default and to NVL's 0.
    QCOMPARE(run(db.get(),
                 QStringLiteral("SELECT DECODE(BANDA, 1, 'A', 2, 'B', 'AB'), "
                                "NVL(BANDA, 0), count(1) over() FROM T ORDER BY ID")),
             QStringList({"text:A|int:1|int:3", "text:AB|int:0|int:3", "text:B|int:2|int:3"}));
}

void TestOracleFunctions::likeTellsCaseApart()
{
    const Db db = openDatabase();
    // SQLite's LIKE ignores the case of ASCII letters by default; openDatabase has to leave the
    // connection with case-sensitive matching.
    QCOMPARE(scalar(db.get(), QStringLiteral("SELECT 'Abc' LIKE 'abc'")), QStringLiteral("int:0"));
    QCOMPARE(scalar(db.get(), QStringLiteral("SELECT 'Abc' LIKE 'A%'")), QStringLiteral("int:1"));
}

void TestOracleFunctions::serverClockOverride()
{
    const Db db = openDatabase();
    const double fixed = day(2024, 5, 6) + 0.25;
    setServerClock([fixed] { return fixed; });
    QCOMPARE(serverClockNow(), fixed);
    QCOMPARE(scalar(db.get(), QStringLiteral("SELECT SYSDATE()")), real(fixed));
    // Dates hold whole seconds.
    setServerClock([fixed] { return fixed + 0.4 / 86400; });
    QCOMPARE(scalar(db.get(), QStringLiteral("SELECT SYSDATE()")), real(fixed));

    setServerClock({});
    // SYSDATE has to fall between two readings of the real clock. The lower limit is one second
    // looser because SYSDATE drops the fraction: a reading at 10.7 seconds may answer 10.
    const double before = datetime::fromDateTime(QDateTime::currentDateTime());
    const QString answer = scalar(db.get(), QStringLiteral("SELECT SYSDATE()"));
    const double after = datetime::fromDateTime(QDateTime::currentDateTime());
    QVERIFY2(answer.startsWith(QLatin1String("real:")), qPrintable(answer));
    // Skips the five characters of "real:".
    const double now = answer.mid(5).toDouble();
    QVERIFY2(now >= before - 1 / 86400.0 && now <= after, qPrintable(answer));
}

// Every row of a statement sees one SYSDATE, as on the server, so DISTINCT
// over NVL(closing, SYSDATE) gives one row; the next statement reads again.
void TestOracleFunctions::sysdateIsOneValuePerStatement()
{
    const Db db = openDatabase();
    // The counter is shared, so every copy of the clock function advances the same one. Each
    // reading is one second later than the last, which makes any extra reading visible in whole
    // seconds.
    auto ticks = std::make_shared<int>(0);
    const double base = day(2024, 5, 6);
    setServerClock([ticks, base] { return base + ++*ticks / 86400.0; });

    // Makes 500 rows without a table. A clock read for each row would give 500 distinct values
    // instead of one.
    const QString rows = QStringLiteral("WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL "
                                        "SELECT N + 1 FROM R WHERE N < 500) ");
    QCOMPARE(scalar(db.get(), rows + QStringLiteral("SELECT COUNT(DISTINCT SYSDATE()) FROM R")),
             QStringLiteral("int:1"));
    QCOMPARE(
        run(db.get(), rows + QStringLiteral("SELECT DISTINCT NVL(NULL, SYSDATE()) FROM R")).size(),
        1);
    const QString first = scalar(db.get(), QStringLiteral("SELECT SYSDATE()"));
    const QString second = scalar(db.get(), QStringLiteral("SELECT SYSDATE()"));
    QVERIFY(first != second);

    // A server routine running its own statement inside the query does not
    // move the query's clock.
    auto nested = [](sqlite3_context *ctx, int, sqlite3_value **) {
        // The inner statement must run on the calling connection, since that is where a SYSDATE
        // value held for the outer query could be disturbed.
        sqlite3 *db = sqlite3_context_db_handle(ctx);
        sqlite3_stmt *raw = nullptr;
        sqlite3_prepare_v2(db, "SELECT SYSDATE()", -1, &raw, nullptr);
        Statement stmt(raw);
        if (sqlite3_step(raw) == SQLITE_ROW)
            sqlite3_result_double(ctx, sqlite3_column_double(raw, 0));
        else
            sqlite3_result_error(ctx, "nested statement failed", -1);
    };
    QCOMPARE(sqlite3_create_function_v2(db.get(), "NESTED", 0, SQLITE_UTF8, nullptr, nested,
                                        nullptr, nullptr, nullptr),
             SQLITE_OK);
    // A difference of 0 means the inner statements saw the same time as the outer query, although
    // the clock moves on at every reading. Equal MIN and MAX show that the outer value also held
    // across all rows.
    const QStringList row = run(db.get(),
                                rows
                                    + QStringLiteral("SELECT SYSDATE() - MAX(NESTED()), "
                                                     "MIN(SYSDATE()) = MAX(SYSDATE()) FROM R"));
    QCOMPARE(row, QStringList({"real:0|int:1"}));
}

void TestOracleFunctions::registeringTwiceKeepsWorking()
{
    const Db db = openDatabase();
    // The second call must replace the user name and leave SYSDATE working on the same open
    // connection.
    registerOracleFunctions(db.get(), QStringLiteral("outro"));
    const double fixed = day(2024, 2, 29) + 0.75;
    setServerClock([fixed] { return fixed; });
    QCOMPARE(scalar(db.get(), QStringLiteral("SELECT SYSDATE(), USER()")),
             real(fixed) + QStringLiteral("|text:OUTRO"));
}

void TestOracleFunctions::adaptedOracleTextRuns_data()
{
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<QStringList>("rows");

    // With SQLite's plain || a single NULL would make the whole result null. The rewritten form
    // skips it, and 2.50 appears as 2.5.
    QTest::newRow("null in concat")
        << "SELECT 'a' || NULL || 1 || '' || 2.50 FROM DUAL" << QStringList {"text:a12.5"};
    QTest::newRow("all-null concat") << "SELECT NULL || '' FROM DUAL" << QStringList {"null"};
    QTest::newRow("user") << "SELECT TRIM(USER) AS USUARIO FROM DUAL" << QStringList {"text:KORVA"};
    // Must be the same moment as the fixed clock set in adaptedOracleTextRuns.
    QTest::newRow("sysdate") << "SELECT SYSDATE \"Data\" FROM DUAL"
                             << QStringList {real(day(2024, 3, 1) + 0.5)};
    // DUMMY holds 'X' and comparing it with '' never holds, so the row is counted only through ''
    // IS NULL.
    QTest::newRow("empty text is null")
        << "SELECT COUNT(1) FROM DUAL WHERE DUMMY = '' OR '' IS NULL" << QStringList {"int:1"};
    QTest::newRow("q literal") << "SELECT q'[it's]' || '!' FROM DUAL" << QStringList {"text:it's!"};
    // The routine is called without parentheses inside an expression: 12 + 1 = 13. The block row
    // below calls it as a statement and gets its value back as a row.
    QTest::newRow("routine") << "SELECT KORVA.PKG_KORVA.GET_EMPRESA + 1 FROM DUAL"
                             << QStringList {"int:13"};
    QTest::newRow("block") << "BEGIN KORVA.PKG_KORVA.GET_EMPRESA; END;" << QStringList {"int:12"};
    QTest::newRow("redirected table")
        << "SELECT WM_CONCAT(CI.NUMERO) FROM KORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1"
        << QStringList {"text:7,8"};
    // A DELETE that succeeds returns no rows, so the expected list is empty; a failure would put
    // an error line in it.
    QTest::newRow("delete without from")
        << "DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 1" << QStringList {};
}

// The rewrite's output is SQL the engine runs with these functions.
void TestOracleFunctions::adaptedOracleTextRuns()
{
    QFETCH(QString, oracle);
    QFETCH(QStringList, rows);
    const Db db = openDatabase();
    // The temp table has a row under key 2 as well, so the redirected query must keep its WHERE to
    // answer "7,8" without the 9.
    exec(db.get(),
         "CREATE TABLE DUAL (DUMMY TEXT); INSERT INTO DUAL VALUES ('X');"
         "CREATE TEMP TABLE CLAUSULA_IN (CHAVE INTEGER, NUMERO NUMBER);"
         "INSERT INTO temp.CLAUSULA_IN VALUES (1, 7), (1, 8), (2, 9);");
    auto company = [](sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_int(ctx, 12); };
    // The function is registered under the routine's dotted name with each dot turned into two
    // underscores, the form in which the rewritten SQL calls it.
    QCOMPARE(sqlite3_create_function_v2(db.get(), "KORVA__PKG_KORVA__GET_EMPRESA", 0, SQLITE_UTF8,
                                        nullptr, company, nullptr, nullptr, nullptr),
             SQLITE_OK);
    const double fixed = day(2024, 3, 1) + 0.5;
    setServerClock([fixed] { return fixed; });

    // The rewrite is told which names are routines and which tables live elsewhere. Both are given
    // in upper case with the schema in front, as the test statements write them.
    DialectContext context;
    context.routines = {QStringLiteral("KORVA.PKG_KORVA.GET_EMPRESA")};
    context.tableRedirects.insert(QStringLiteral("KORVA.CLAUSULA_IN"),
                                  QStringLiteral("temp.CLAUSULA_IN"));
    QCOMPARE(run(db.get(), adaptOracleSql(oracle, context).sql), rows);
}

// Starts the tests with a QCoreApplication, so no display is needed. The .moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOracleFunctions)
#include "tst_oraclefunctions.moc"
