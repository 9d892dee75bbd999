/*
 * Checks the helpers that fill the CLAUSULA_IN table, ask the server for its date and load a
 * company's picture, all against a real development database. The database is built once in
 * initTestCase, while init gives each test a new module with a closed connection and points
 * Global_Library at it. The free functions find their connection through that pointer;
 * ClausulaInWriter gets one directly and holds values back until flush. Results are read back with
 * rowsOf, which shows number, date and text columns as one line per row.
 */
#include "support/Checks.h"
#include "support/DevDatabase.h"

#include "platform/db/DataSet.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/DateTime.h"
#include "platform/db/Query.h"
#include "platform/ui/Error.h"
#include "session/DatabaseUtils.h"
#include "session/U_Global_Library.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using r120::db::Value;
using r120::db::VarType;
using namespace r120::session;

// Needed for Value to be a column type in the tables below, as QFETCH takes it out of type-erased
// storage.
Q_DECLARE_METATYPE(Value)

namespace {

// The format name chooses Qt's image writer, so the same picture can be stored as BMP or PNG.
// QBuffer writes straight into bytes, which is why it can be returned without closing the buffer.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One white pixel off the centre marks the orientation. A picture that comes back flipped or
// shifted would have the right size but the wrong colour at (3, 4).
QImage sampleLogo()
{
    QImage image(24, 10, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    image.setPixelColor(3, 4, Qt::white);
    return image;
}

// Gives an SQL literal for binary data: the two bytes of BM become X'424d'.
QString blob(const QByteArray &bytes)
{
    return QStringLiteral("X'%1'").arg(QString::fromLatin1(bytes.toHex()));
}

} // namespace

class tst_DatabaseUtils : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole run, so companies and stored rows are shared by the tests. It is
    // declared before m_module and is therefore destroyed after it.
    std::unique_ptr<DevDatabase> m_db;
    std::unique_ptr<TGlobal_Library> m_module;

    // The reference points into the current module and is valid only between init and cleanup.
    r120::db::Connection &connection() { return m_module->DBXConnection; }

    // The rows of a key as "NUMERO|DATA|CARACTER" texts.
    QStringList rowsOf(int key)
    {
        r120::db::Query q(connection());
        // Sorting by all three columns makes the result independent of the order of insertion.
        // Rows without a number come first, then the numbers by value, so 7 stands before 200.
        q.setSql(QStringLiteral("SELECT NUMERO, DATA, CARACTER FROM KORVA.CLAUSULA_IN "
                                "WHERE CHAVE = :k ORDER BY NUMERO, DATA, CARACTER"));
        q.paramByName(QStringLiteral("k")).setAsInteger(key);
        QStringList rows;
        for (const std::vector<Value> &row : q.fetchAll().rows) {
            QStringList cells;
            // A cell shows both readings of its value, as number~text. A text column reads as 0 in
            // the number part, so Câmara 3 appears as 0~Câmara 3, while 1.5 appears as 1.5~1.5.
            for (const Value &v : row)
                cells << (v.isNull() ? QStringLiteral("NULL")
                                     : QString::number(v.toDouble(), 'g', 15) + QLatin1Char('~')
                                  + v.toString());
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

private slots:
    void initTestCase()
    {
        // Set before any connection is made, from the same constant that DevDatabase uses for the
        // role, so the two cannot drift apart.
        qputenv("R120_ROLE_PASSWORD", DevDatabase::RolePassword);
        m_db = std::make_unique<DevDatabase>();
        const QByteArray bmp = encoded(sampleLogo(), "BMP");
        QVERIFY(bmp.startsWith("BM"));
        // The first 30 bytes of a BMP hold its signature, size and bit depth, so the file still
        // looks like a picture at the start. The 40 bytes of ff replace the rest of the header and
        // all the pixels.
        QByteArray corrupt = bmp.left(30);
        corrupt.append(QByteArray(40, '\xff'));
        // A 55-byte file whose header claims 5 x 50331898 pixels (1 GB of
        // image to fill).
        const QByteArray huge = QByteArray::fromBase64(
            "Qk1mAAAAAAAAADYAAAAoAAAABQAAAAb///wBABgAAAAAADAAAAATCwATCwAA+QAAAAAAAAAAAA==");
        // The company codes 1 to 5 are the ones getLogotipoEmpresa_data asks for. A failure here
        // ends initTestCase, and Qt Test then runs none of the tests.
        QVERIFY(m_db->addSchema(
            QStringLiteral("KORVA_FIS"),
            {QStringLiteral("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO) "
                            "VALUES (1, 'Com logotipo', %1)")
                 .arg(blob(bmp)),
             QStringLiteral("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO) "
                            "VALUES (2, 'Sem logotipo', NULL)"),
             QStringLiteral("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO) "
                            "VALUES (3, 'Logotipo PNG', %1)")
                 .arg(blob(encoded(sampleLogo(), "PNG"))),
             QStringLiteral("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO) "
                            "VALUES (4, 'BMP corrompido', %1)")
                 .arg(blob(corrupt)),
             QStringLiteral("INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO) "
                            "VALUES (5, 'BMP gigante', %1)")
                 .arg(blob(huge))}));
    }

    // Only stores the settings; the connection stays closed until a test needs it. Tests can thus
    // still change the password and see the login fail.
    void init()
    {
        m_module = std::make_unique<TGlobal_Library>();
        connection().setDatabase(m_db->setting());
        connection().setUserName(QLatin1String(DevDatabase::User));
        connection().setPassword(QLatin1String(DevDatabase::Password));
        Global_Library = m_module.get();
    }
    void cleanup()
    {
        m_module.reset();
        // Destroying the module must clear the global pointer, or the free functions would go on
        // using a module that is gone.
        QVERIFY(Global_Library == nullptr);
    }

    // The type of the value, not its content, picks the column: numbers go to NUMERO, date-times
    // to DATA and texts to CARACTER. An empty expected text means that the type is refused.
    void insertClausulaIn_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("expected"); // NUMERO|DATA|CARACTER, or empty when refused

        // A date-time is a count of days with the time as the fraction: 12:30 adds about 0.5208.
        // The expected row prints this same double with the 15 digits that rowsOf uses.
        const double noon
            = r120::db::datetime::fromDateTime(QDateTime(QDate(2024, 1, 31), QTime(12, 30, 0)));
        QTest::newRow("2 int16") << Value::fromInt16(-7) << "-7~-7|NULL|NULL";
        QTest::newRow("3 int32") << Value::fromInt32(123456) << "123456~123456|NULL|NULL";
        QTest::newRow("4 float") << Value::fromFloat(1.5f) << "1.5~1.5|NULL|NULL";
        QTest::newRow("5 double") << Value::fromDouble(2.25) << "2.25~2.25|NULL|NULL";
        QTest::newRow("6 currency") << Value::fromCurrency(12.3456) << "12.3456~12.3456|NULL|NULL";
        // The time of day is kept.
        QTest::newRow("7 date-time") << Value::fromDateTime(noon)
                                     << QStringLiteral("NULL|%1~31/01/2024 12:30:00|NULL")
                                            .arg(QString::number(noon, 'g', 15));
        QTest::newRow("17 uint8") << Value::fromUInt8(200) << "200~200|NULL|NULL";
        QTest::newRow("256 ansi string")
            << Value::fromAnsiString(QStringLiteral("Câmara 3")) << "NULL|NULL|0~Câmara 3";
        // Neither letter exists in Windows-1252, so the row shows that the text is not squeezed
        // through that code page.
        QTest::newRow("258 unicode string")
            << Value::fromString(QStringLiteral("ĀĒ")) << "NULL|NULL|0~ĀĒ";
        // The server keeps the empty text as null; the row exists.
        QTest::newRow("258 empty string") << Value::fromString(QString()) << "NULL|NULL|NULL";

        // From here on the values are refused. The small number 5 would fit the NUMERO column in
        // each of the integer rows, yet these types are not converted to an accepted one.
        QTest::newRow("0 empty") << Value() << QString();
        QTest::newRow("1 null") << Value::null() << QString();
        QTest::newRow("8 automation string") << Value::fromOleStr(QStringLiteral("x")) << QString();
        QTest::newRow("11 boolean") << Value::fromBool(true) << QString();
        QTest::newRow("16 int8") << Value::fromInt8(5) << QString();
        QTest::newRow("18 uint16") << Value::fromUInt16(5) << QString();
        QTest::newRow("19 uint32") << Value::fromUInt32(5) << QString();
        QTest::newRow("20 int64") << Value::fromInt64(5) << QString();
        QTest::newRow("21 uint64") << Value::fromUInt64(5) << QString();
        QTest::newRow("blob") << Value::fromBytes(QByteArray("ab")) << QString();
    }
    void insertClausulaIn()
    {
        QFETCH(Value, value);
        QFETCH(QString, expected);
        // Clears the key first, so rows left under it cannot be counted as results of this insert.
        DeleteClausulaIn(1);
        if (expected.isEmpty()) {
            const auto e
                = r120::test::expectThrow<r120::ui::Error>([&] { InsertClausulaIn(1, value); });
            // Without a caught error there is no message to read below, so the test ends here.
            if (!e)
                return;
            QCOMPARE(e->message(), QStringLiteral("Tipo de dado inválido!"));
            // A refusal must not leave a half-filled row behind.
            QCOMPARE(rowsOf(1), QStringList());
            return;
        }
        InsertClausulaIn(1, value);
        QCOMPARE(rowsOf(1), QStringList {expected});
    }

    void invalidTypeNeverReachesTheServer()
    {
        // A closed connection with no settings would fail to open: the type
        // error comes first and the connection is not touched.
        TGlobal_Library empty;
        // The free functions take their connection from this pointer, so aiming it at the
        // unconfigured module is enough to redirect them.
        Global_Library = &empty;
        const auto e = r120::test::expectThrow<r120::ui::Error>(
            [&] { InsertClausulaIn(3, Value::fromBool(false)); });
        if (!e)
            return;
        QCOMPARE(e->message(), QStringLiteral("Tipo de dado inválido!"));
        QVERIFY(!empty.DBXConnection.isOpen());
        // A valid type does go to the server, which refuses the login.
        QVERIFY_EXCEPTION_THROWN(InsertClausulaIn(3, Value::fromInt32(1)), r120::db::DatabaseError);
        Global_Library = m_module.get();
    }

    // One call removes both rows of key 1 and leaves key 3 alone. The key is thus what keeps
    // several lists apart in one table.
    void deleteClausulaInReplacesOneKey()
    {
        InsertClausulaIn(1, Value::fromInt32(10));
        InsertClausulaIn(1, Value::fromInt32(11));
        InsertClausulaIn(3, Value::fromString(QStringLiteral("H1")));
        DeleteClausulaIn(1);
        QCOMPARE(rowsOf(1), QStringList());
        QCOMPARE(rowsOf(3), QStringList {QStringLiteral("NULL|NULL|0~H1")});
        DeleteClausulaIn(42); // no rows: no error
    }

    void writerInsertsEachValueLikeInsertClausulaIn()
    {
        // Texts, numbers and a repeated text through one writer: each value
        // is its own row in its type's column, repeats included, and a
        // refused type keeps nothing of itself and leaves the rest.
        DeleteClausulaIn(5);
        r120::db::Connection &conn = connection();
        ClausulaInWriter writer(conn, 5);
        writer.insert(Value::fromString(QStringLiteral("UE")));
        writer.insert(Value::fromInt32(7));
        writer.insert(Value::fromString(QStringLiteral("UE")));
        writer.insert(Value::fromString(QStringLiteral("MI")));
        const auto e = r120::test::expectThrow<r120::ui::Error>(
            [&] { writer.insert(Value::fromBool(true)); });
        if (!e)
            return;
        QCOMPARE(e->message(), QStringLiteral("Tipo de dado inválido!"));
        writer.insert(Value::fromDouble(2.5));
        writer.insert(Value::fromUInt8(200));
        // nothing reaches the server before the flush
        QCOMPARE(writer.pending(), 6);
        QCOMPARE(rowsOf(5), QStringList());
        // Read after rowsOf, which sends statements of its own and may open the session. Taken
        // earlier, the difference would include them.
        const quint64 before = conn.statementCount();
        R120_CHECK(writer.flush());
        // one array execution per column: CARACTER and NUMERO
        QCOMPARE(conn.statementCount() - before, quint64(2));
        QCOMPARE(writer.pending(), 0);
        // The order is that of rowsOf, not of insertion: the three texts come first because their
        // NUMERO is null.
        QCOMPARE(
            rowsOf(5),
            (QStringList {QStringLiteral("NULL|NULL|0~MI"), QStringLiteral("NULL|NULL|0~UE"),
                          QStringLiteral("NULL|NULL|0~UE"), QStringLiteral("2.5~2.5|NULL|NULL"),
                          QStringLiteral("7~7|NULL|NULL"), QStringLiteral("200~200|NULL|NULL")}));
        const quint64 after = conn.statementCount();
        R120_CHECK(writer.flush()); // nothing kept: nothing sent
        QCOMPARE(conn.statementCount(), after);
    }

    // Uses the same table as the single insert, so both ways of writing are held to the same
    // columns, conversions and refusals.
    void writerRowsMatchInsertClausulaIn_data() { insertClausulaIn_data(); }
    void writerRowsMatchInsertClausulaIn()
    {
        QFETCH(Value, value);
        QFETCH(QString, expected);
        DeleteClausulaIn(1);
        ClausulaInWriter writer(connection(), 1);
        if (expected.isEmpty()) {
            r120::test::expectThrow<r120::ui::Error>([&] { writer.insert(value); },
                                                     QStringLiteral("Tipo de dado inválido!"));
            // The refusal comes at insert and not at flush, and the value is not kept.
            QCOMPARE(writer.pending(), 0);
            return;
        }
        R120_CHECK(writer.insert(value));
        // The same value goes in twice on purpose: a writer that dropped repeats would return one
        // row instead of two.
        R120_CHECK(writer.insert(value));
        R120_CHECK(writer.flush());
        QCOMPARE(rowsOf(1), (QStringList {expected, expected}));
    }

    void writerGoneAfterAFailureSendsNothing()
    {
        DeleteClausulaIn(5);
        // The writer lives inside the lambda, so the exception destroys it with one value still
        // waiting. Its destructor must not flush, as the list is incomplete.
        const QString message = r120::test::thrownMessage([&] {
            ClausulaInWriter writer(connection(), 5);
            writer.insert(Value::fromString(QStringLiteral("UE")));
            throw r120::ui::Error(QStringLiteral("a walk that failed"));
        });
        QCOMPARE(message, QStringLiteral("a walk that failed"));
        // An empty result shows that the waiting UE was dropped. Work is written only by an
        // explicit flush.
        QCOMPARE(rowsOf(5), QStringList());
    }

    void writerFlushFailureReachesTheCaller()
    {
        // A connection that cannot open: the flush raises the login error
        // and keeps nothing for a later flush.
        TGlobal_Library empty;
        ClausulaInWriter writer(empty.DBXConnection, 5);
        // Keeping a value does not touch the connection, so this succeeds even though the
        // connection cannot open. The error appears at flush.
        writer.insert(Value::fromString(QStringLiteral("UE")));
        r120::test::expectThrow<r120::db::DatabaseError>([&] { writer.flush(); });
        // The values are dropped even when the flush fails. A second flush would send nothing, so
        // a caller who wants to try again has to insert them again.
        QCOMPARE(writer.pending(), 0);
    }

    void getDataServidorOpensTheSession()
    {
        QVERIFY(!connection().isOpen());
        const double before = r120::db::datetime::now();
        const double server = GetDataServidor();
        const double after = r120::db::datetime::now();
        // Dates count in days, so one second is 1/86400. The margin allows for a server time
        // without fractions: 12:00:00 is earlier than a local 12:00:00.7 read just before the
        // call.
        const double second = 1.0 / 86400;
        QVERIFY2(server >= before - second && server <= after + second,
                 qPrintable(QString::number(server, 'f', 8)));
        // The test began with a closed connection, so the date call itself opened it. The query
        // below then reads a flag of that same session.
        QVERIFY(connection().isOpen());
        r120::db::Query q(connection());
        q.setSql(QStringLiteral("SELECT DEVDB_SESSION('NLS') FROM DUAL"));
        QCOMPARE(q.fetchAll().rows.at(0).at(0).toInt(), 1);
    }

    void getDataServidorFailureReachesTheCaller()
    {
        // Replaces the password set by init while the connection is still closed, so the first
        // login uses the wrong one.
        connection().setPassword(QStringLiteral("errada"));
        const auto e = r120::test::expectThrow<r120::db::DatabaseError>([&] { GetDataServidor(); });
        if (!e)
            return;
        // The server's error number has to arrive unchanged on the exception, not just a message
        // text.
        QCOMPARE(e->code(), 1017);
    }

    void getLogotipoEmpresa_data()
    {
        QTest::addColumn<double>("company");
        QTest::addColumn<bool>("hasPicture");
        QTest::newRow("valid BMP") << 1.0 << true;
        QTest::newRow("null") << 2.0 << false;
        // The stored bytes are a valid PNG that Qt could decode, so this row shows that the
        // content must be a BMP and not merely an image.
        QTest::newRow("PNG content") << 3.0 << false;
        QTest::newRow("corrupt BMP") << 4.0 << false;
        QTest::newRow("BMP header of 250 million pixels") << 5.0 << false;
        // No company has the code 99. An absent row gives the same empty result as a null picture.
        QTest::newRow("no row") << 99.0 << false;
    }
    void getLogotipoEmpresa()
    {
        QFETCH(double, company);
        QFETCH(bool, hasPicture);
        m_module->SetEmpresa(company);
        const std::optional<QImage> logo = GetLogotipoEmpresa();
        QCOMPARE(logo.has_value(), hasPicture);
        if (hasPicture) {
            QCOMPARE(logo->size(), QSize(24, 10));
            // In a ten-row picture read upside down the white pixel would be at (3, 5), since BMP
            // files usually store the bottom row first.
            QCOMPARE(logo->pixelColor(3, 4), QColor(Qt::white));
            QCOMPARE(logo->pixelColor(0, 0), QColor(10, 120, 200));
        }
    }

    // The same wrong password makes GetDataServidor raise. Here each failure, even a null
    // Global_Library, becomes an empty result, so a caller sees no difference between an error and
    // a company without a picture.
    void getLogotipoEmpresaNeverRaises()
    {
        connection().setPassword(QStringLiteral("errada"));
        QVERIFY(!GetLogotipoEmpresa().has_value());
        Global_Library = nullptr;
        QVERIFY(!GetLogotipoEmpresa().has_value());
        Global_Library = m_module.get();
    }
};

// QImage works without a window system, so a core application is enough and the test can run on a
// machine with no display.
QTEST_GUILESS_MAIN(tst_DatabaseUtils)
#include "tst_databaseutils.moc"
