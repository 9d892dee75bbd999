// The engines' native codes mapped to our error categories: one table for
// SQLite's result codes, one for Oracle's numbers, shared by every driver.

#include "platform/db/ErrorCodes.h"

#include <QtTest>
#include <sqlite3.h>

using namespace r120::db;

// Runs two table-driven Qt tests, where each _data slot fills rows and the slot of the same name
// is called once per row. The SQLite rows pass a result code with its message and expect a
// category and an Oracle number; the Oracle rows pass a number and expect a category and a
// lost-session flag. QFETCH looks columns up by name and type, so a column and its fetch must
// change together. The enum is registered as a metatype here because a test column can't hold it
// otherwise.
Q_DECLARE_METATYPE(r120::db::ErrorCategory)

class tst_ErrorCodes : public QObject
{
    Q_OBJECT
private slots:
    void sqliteFailure_data();
    void sqliteFailure();
    void oracleCategory_data();
    void oracleCategory();
};

void tst_ErrorCodes::sqliteFailure_data()
{
    QTest::addColumn<int>("resultCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<ErrorCategory>("category");
    // Zero stands for "no Oracle number", as the Connection, Io and General rows expect. The
    // category can't be worked out again from it: oracleCategory(0) gives General, even where the
    // SQLite failure was Connection.
    QTest::addColumn<int>("oracleCode");

    QTest::newRow("constraint") << SQLITE_CONSTRAINT << "UNIQUE constraint failed: A.B"
                                << ErrorCategory::Constraint << 1;
    // Extended codes carry the primary code in their low byte.
    QTest::newRow("constraint, extended")
        << SQLITE_CONSTRAINT_NOTNULL << "NOT NULL constraint failed: A.B"
        << ErrorCategory::Constraint << 1;
    QTest::newRow("cannot open") << SQLITE_CANTOPEN << "unable to open database file"
                                 << ErrorCategory::Connection << 0;
    QTest::newRow("not a database")
        << SQLITE_NOTADB << "file is not a database" << ErrorCategory::Connection << 0;
    QTest::newRow("corrupt") << SQLITE_CORRUPT << "database disk image is malformed"
                             << ErrorCategory::Connection << 0;
    // SQLITE_IOERR_WRITE is 778, or 3 * 256 + 10, so its low byte is 10, the primary SQLITE_IOERR.
    // Comparing the whole number with 10 would miss it.
    QTest::newRow("i/o, extended")
        << SQLITE_IOERR_WRITE << "disk I/O error" << ErrorCategory::Io << 0;
    QTest::newRow("disk full") << SQLITE_FULL << "database or disk is full" << ErrorCategory::Io
                               << 0;
    QTest::newRow("read only") << SQLITE_READONLY << "attempt to write a readonly database"
                               << ErrorCategory::Io << 0;
    // The code wins over a message that would say otherwise.
    QTest::newRow("i/o whatever the text")
        << SQLITE_IOERR << "no such table: X" << ErrorCategory::Io << 0;
    // SQLITE_ERROR is SQLite's generic code, so in the rows that use it only the message can tell
    // a missing name from bad syntax.
    QTest::newRow("unknown table")
        << SQLITE_ERROR << "no such table: CAMARA" << ErrorCategory::NotFound << 942;
    QTest::newRow("unknown column")
        << SQLITE_ERROR << "no such column: NOPE" << ErrorCategory::NotFound << 904;
    // A function shares 904 with a column; only a missing table gets 942.
    QTest::newRow("unknown function")
        << SQLITE_ERROR << "no such function: NOPE" << ErrorCategory::NotFound << 904;
    QTest::newRow("syntax error") << SQLITE_ERROR << "near \"FORM\": syntax error"
                                  << ErrorCategory::Syntax << 900;
    QTest::newRow("incomplete input")
        << SQLITE_ERROR << "incomplete input" << ErrorCategory::Syntax << 900;
    QTest::newRow("busy") << SQLITE_BUSY << "database is locked" << ErrorCategory::General << 0;
    QTest::newRow("out of memory")
        << SQLITE_NOMEM << "out of memory" << ErrorCategory::General << 0;
    // With the generic code and a text that matches no known wording, the result falls back to
    // General and 0.
    QTest::newRow("other error") << SQLITE_ERROR << "too many terms in compound SELECT"
                                 << ErrorCategory::General << 0;
}

void tst_ErrorCodes::sqliteFailure()
{
    QFETCH(int, resultCode);
    QFETCH(QString, message);
    QFETCH(ErrorCategory, category);
    QFETCH(int, oracleCode);
    // The slot of the same name hides the free function inside this class, so the call must be
    // qualified.
    const SqliteFailure failure = r120::db::sqliteFailure(resultCode, message);
    QCOMPARE(failure.category, category);
    QCOMPARE(failure.oracleCode, oracleCode);
}

void tst_ErrorCodes::oracleCategory_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<ErrorCategory>("category");
    // True in the rows of category Connection and false in the others; a refused logon such as
    // 1017 is Authentication and doesn't count as a lost session.
    QTest::addColumn<bool>("sessionLost");

    QTest::newRow("ORA-00001 unique constraint") << 1 << ErrorCategory::Constraint << false;
    QTest::newRow("ORA-00028 session killed") << 28 << ErrorCategory::Connection << true;
    QTest::newRow("ORA-00904 invalid identifier") << 904 << ErrorCategory::NotFound << false;
    QTest::newRow("ORA-00942 no table") << 942 << ErrorCategory::NotFound << false;
    QTest::newRow("ORA-01005 null password") << 1005 << ErrorCategory::Authentication << false;
    QTest::newRow("ORA-01012 not logged on") << 1012 << ErrorCategory::Connection << true;
    QTest::newRow("ORA-01017 wrong password") << 1017 << ErrorCategory::Authentication << false;
    QTest::newRow("ORA-01031 no privilege") << 1031 << ErrorCategory::Authentication << false;
    QTest::newRow("ORA-01919 no role") << 1919 << ErrorCategory::Authentication << false;
    QTest::newRow("ORA-01979 role password") << 1979 << ErrorCategory::Authentication << false;
    QTest::newRow("ORA-02396 idle time") << 2396 << ErrorCategory::Connection << true;
    QTest::newRow("ORA-03113 end of file") << 3113 << ErrorCategory::Connection << true;
    QTest::newRow("ORA-03114 not connected") << 3114 << ErrorCategory::Connection << true;
    QTest::newRow("ORA-03135 lost contact") << 3135 << ErrorCategory::Connection << true;
    QTest::newRow("ORA-01476 divisor zero") << 1476 << ErrorCategory::General << false;
    // Oracle leaves 20000 to 20999 to application code, so the number says nothing about the cause
    // and stays General.
    QTest::newRow("ORA-20001 application error") << 20001 << ErrorCategory::General << false;
    QTest::newRow("no number") << 0 << ErrorCategory::General << false;
}

void tst_ErrorCodes::oracleCategory()
{
    QFETCH(int, code);
    QFETCH(ErrorCategory, category);
    QFETCH(bool, sessionLost);
    QCOMPARE(r120::db::oracleCategory(code), category);
    // No slot is called oracleSessionLost, so the using directive is enough here.
    QCOMPARE(oracleSessionLost(code), sessionLost);
}

QTEST_GUILESS_MAIN(tst_ErrorCodes)
#include "tst_errorcodes.moc"
