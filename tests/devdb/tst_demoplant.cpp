// The demo-plant generator: the same seed gives the same database, the
// options give its scale, and the data hang together the way the report's
// queries expect.

#include "DevdbTestSupport.h"
#include "support/Checks.h"

#include "devdb/demo/DemoPlant.h"
#include "support/Checks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <stdexcept>

using namespace r120;

namespace {

// The five schema files attached read-only to one connection, for checks.
class Plant
{
public:
    // Each file is attached under its schema's name, so a check can write SCHEMA.TABLE and join
    // across files. The main database is an empty one in memory. SQLITE_OPEN_URI is needed for
    // ATTACH to understand "file:...?mode=ro". A file that cannot be attached gives just a warning
    // here; the queries on it then fail.
    explicit Plant(const QString &folder)
    {
        sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
        for (const QString &schema : devdb::Schema::names()) {
            const QString sql = QStringLiteral("ATTACH 'file:%1?mode=ro' AS %2")
                                    .arg(devdb::Schema::filePath(folder, schema), schema);
            if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr)
                != SQLITE_OK)
                qWarning("%s: %s", qPrintable(sql), sqlite3_errmsg(m_db));
        }
    }
    // rows() finalizes its statement before it returns, so none is left open to keep the
    // connection from closing.
    ~Plant() { sqlite3_close(m_db); }

    // Every row of a query, each as its values' texts.
    QList<QStringList> rows(const QString &sql) const
    {
        QList<QStringList> result;
        sqlite3_stmt *stmt = nullptr;
        // A statement that does not compile yields a warning and no rows, the same result as a
        // query that finds nothing.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            qWarning("%s: %s", qPrintable(sql), sqlite3_errmsg(m_db));
            return result;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // SQLite's text pointer holds only until the next step, so it is copied at once. A
                // NULL becomes "<null>", to tell it from an empty text.
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                row << (t ? QString::fromUtf8(t) : QStringLiteral("<null>"));
            }
            result << row;
        }
        sqlite3_finalize(stmt);
        return result;
    }
    // First column of the first row as a number. Without a row it is NaN, which fails a comparison
    // with a fixed number, so a mistyped check does not pass as "0 rows wrong". A NULL reads as 0.
    double number(const QString &sql) const
    {
        const QList<QStringList> r = rows(sql);
        return r.isEmpty() ? std::nan("") : r.first().first().toDouble();
    }

private:
    sqlite3 *m_db = nullptr;
};

// A digest of every table's rows, ordered by all their columns, with each value's storage
// class, by "SCHEMA.TABLE".
QMap<QString, QByteArray> tableDigests(const QString &folder)
{
    QMap<QString, QByteArray> digests;
    for (const QString &schema : devdb::Schema::names()) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(devdb::Schema::filePath(folder, schema).toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *tables = nullptr;
        // SQLite's own tables, named sqlite_..., are left out; the digests are about the schema's
        // tables.
        sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type = 'table' "
                           "AND name NOT LIKE 'sqlite_%' ORDER BY name",
                           -1, &tables, nullptr);
        while (sqlite3_step(tables) == SQLITE_ROW) {
            const QString table
                = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(tables, 0)));
            QCryptographicHash hash(QCryptographicHash::Sha256);
            // Ordered by every column: a table keyed on its own columns has
            // no rowid to order by.
            const QByteArray select = QStringLiteral("SELECT * FROM \"%1\"").arg(table).toUtf8();
            // Prepared just to learn the number of columns, which needs no step. Three columns
            // give "ORDER BY 1,2,3" in the second statement, so rows are hashed in an order that
            // does not depend on how they were inserted.
            sqlite3_stmt *rows = nullptr;
            sqlite3_prepare_v2(db, select.constData(), -1, &rows, nullptr);
            QStringList order;
            for (int c = 1; c <= sqlite3_column_count(rows); ++c)
                order << QString::number(c);
            sqlite3_finalize(rows);
            rows = nullptr;
            sqlite3_prepare_v2(
                db, (select + " ORDER BY " + order.join(QLatin1Char(',')).toUtf8()).constData(), -1,
                &rows, nullptr);
            while (sqlite3_step(rows) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(rows); ++c) {
                    // The storage class goes in as one digit before the value, so integer 1, real
                    // 1.0 and text '1' give different digests.
                    const char type = static_cast<char>('0' + sqlite3_column_type(rows, c));
                    hash.addData(&type, 1);
                    const int bytes = sqlite3_column_bytes(rows, c);
                    if (sqlite3_column_type(rows, c) == SQLITE_INTEGER) {
                        const qint64 v = sqlite3_column_int64(rows, c);
                        hash.addData(reinterpret_cast<const char *>(&v), sizeof v);
                    } else if (sqlite3_column_type(rows, c) == SQLITE_FLOAT) {
                        const double v = sqlite3_column_double(rows, c);
                        hash.addData(reinterpret_cast<const char *>(&v), sizeof v);
                    } else {
                        const void *blob = sqlite3_column_blob(rows, c);
                        // The length goes before the bytes, or the neighbouring values "ab", "c"
                        // and "a", "bc" would feed the hash alike.
                        hash.addData(reinterpret_cast<const char *>(&bytes), sizeof bytes);
                        // SQLite returns a null pointer for a NULL and for an empty blob; the
                        // digit for the storage class keeps these two apart.
                        if (blob)
                            hash.addData(static_cast<const char *>(blob), bytes);
                    }
                }
                hash.addData("\n", 1);
            }
            sqlite3_finalize(rows);
            digests.insert(schema + QLatin1Char('.') + table, hash.result().toHex());
        }
        sqlite3_finalize(tables);
        sqlite3_close(db);
    }
    return digests;
}

// The common starting point, small so that a test generates quickly. Expected values elsewhere are
// worked out from these numbers, such as the carcass count in summary(), and
// accountsOpenSessions() spells out the role password, so a change here has to be followed there.
// The first day keeps its default.
devdb::DemoPlantOptions smallOptions()
{
    devdb::DemoPlantOptions o;
    o.headPerDay = 40;
    o.chambers = 3;
    o.days = 2;
    o.seed = 7;
    o.password = QStringLiteral("Demo123");
    o.rolePassword = QStringLiteral("Papel456");
    return o;
}

} // namespace

// No test relies on a plant that another one built: each works in temporary folders of its own,
// which are deleted when it ends.
class tst_DemoPlant : public QObject
{
    Q_OBJECT

private slots:
    void sameSeedSameContent();
    void otherSeedOtherContent();
    void slaughterDaysSkipSundays();
    void sizes_data();
    void sizes();
    void carcassesHangInOpenedChambersOfTheirCompany();
    void realLookingData();
    void datesAreDayNumbers();
    void summary();
    void logosAreBitmaps();
    void accountsOpenSessions();
    void replacesTheSchemaFilesOnly();
    void keepsAnExistingDatabaseUnlessAskedToReplaceIt();
    void leavesAFileThatAnotherProcessHoldsAlone();
    void oneGenerationAtATimePerFolder();
    void optionsRefused_data();
    void optionsRefused();
    void progressRunsToTheEnd();
};

// Compares contents table by table rather than the files byte by byte, as equal rows may be stored
// differently inside two database files.
void tst_DemoPlant::sameSeedSameContent()
{
    QTemporaryDir a, b;
    devdb::createDemoPlant(a.path(), smallOptions());
    devdb::createDemoPlant(b.path(), smallOptions());
    const QMap<QString, QByteArray> first = tableDigests(a.path());
    const QMap<QString, QByteArray> second = tableDigests(b.path());
    // The table count over all five schemas. Adding a table to a schema means raising it.
    QCOMPARE(first.size(), 21);
    // Checked before the values, because looking up a missing table gives an empty digest and no
    // error.
    QCOMPARE(first.keys(), second.keys());
    for (const QString &table : first.keys())
        QVERIFY2(first.value(table) == second.value(table), qPrintable(table));
}

void tst_DemoPlant::otherSeedOtherContent()
{
    QTemporaryDir a, b;
    devdb::DemoPlantOptions other = smallOptions();
    // One off the seed 7 of smallOptions(), so even neighbouring seeds must give different data.
    other.seed = 8;
    devdb::createDemoPlant(a.path(), smallOptions());
    devdb::createDemoPlant(b.path(), other);
    const QMap<QString, QByteArray> first = tableDigests(a.path());
    const QMap<QString, QByteArray> second = tableDigests(b.path());
    // A sample of the tables whose rows are drawn from the seed: carcasses, gradings, quarters,
    // entry lots and users.
    for (const char *table : {"KORVA_PEC.REGISTRO_ABATE", "KORVA_PEC.TIPIFICACAO_GADO",
                              "KORVA_PCP.QUARTEIO", "KORVA_PCP.LOTE_ENTRADA", "KORVA.USUARIO"})
        QVERIFY2(first.value(QLatin1String(table)) != second.value(QLatin1String(table)), table);
    // Master data do not depend on the seed.
    for (const char *table : {"KORVA_PEC.DESTINO_ABATE", "KORVA_PEC.ANOMALIA",
                              "KORVA_PCP.LINHA_PRODUCAO", "KORVA_FIS.EMPRESA"})
        QVERIFY2(first.value(QLatin1String(table)) == second.value(QLatin1String(table)), table);
}

void tst_DemoPlant::slaughterDaysSkipSundays()
{
    QTemporaryDir dir;
    devdb::DemoPlantOptions o = smallOptions();
    o.firstDay = QDate(2026, 12, 5); // a Saturday
    // Three slaughter days from that Saturday are the 5th, 7th and 8th: the Sunday is stepped over
    // and does not count as one of the three.
    o.days = 3;
    const devdb::DemoPlantSummary s = devdb::createDemoPlant(dir.path(), o);
    QList<QDate> dates;
    // The summary has one entry per line and date, so a date turns up several times. Each is kept
    // once, in the order of its first appearance.
    for (const auto &d : s.days) {
        if (!dates.contains(d.date))
            dates << d.date;
    }
    QCOMPARE(dates, (QList<QDate> {QDate(2026, 12, 5), QDate(2026, 12, 7), QDate(2026, 12, 8)}));
}

void tst_DemoPlant::sizes_data()
{
    QTest::addColumn<int>("head");
    QTest::addColumn<int>("chambers");
    QTest::addColumn<int>("days");
    QTest::newRow("small") << 40 << 3 << 2;
    // 77 divides evenly by neither 4 nor 5, which tests the rounding down: 77 / 4 = 19 and 77 / 5
    // = 15.
    QTest::newRow("odd head count") << 77 << 4 << 1;
    // 15 head is the lowest number allowed; optionsRefused_data has 14 as refused.
    QTest::newRow("smallest") << 15 << 1 << 1;
    // With at most 60 head in a lot, 260 head need at least five lots, and the second line's 65 at
    // least two.
    QTest::newRow("several lots a day") << 260 << 6 << 3;
}

void tst_DemoPlant::sizes()
{
    QFETCH(int, head);
    QFETCH(int, chambers);
    QFETCH(int, days);
    QTemporaryDir dir;
    devdb::DemoPlantOptions o = smallOptions();
    o.headPerDay = head;
    o.chambers = chambers;
    o.days = days;
    devdb::createDemoPlant(dir.path(), o);
    Plant p(dir.path());

    // Head per line and day: the main line the option, the others a quarter
    // and a fifth of it, at least 15.
    const QList<QStringList> perDay = p.rows(QStringLiteral(
        "SELECT OC.ID_LINHA_PRODUCAO, R.DATA_ABATE, COUNT(*), COUNT(DISTINCT R.SEQUENCIA_ABATE),"
        " MIN(R.SEQUENCIA_ABATE), MAX(R.SEQUENCIA_ABATE)"
        " FROM KORVA_PEC.REGISTRO_ABATE R"
        " JOIN KORVA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE"
        " JOIN KORVA_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO"
        " GROUP BY 1, 2"));
    // Three of the lines slaughter, on each of the days, so the grouping gives 3 * days rows.
    QCOMPARE(perDay.size(), 3 * days);
    for (const QStringList &r : perDay) {
        const int line = r[0].toInt();
        // 260 head give 260 / 4 = 65 and 260 / 5 = 52. For 40 head the quotients 10 and 8 are
        // below the minimum, so both lines get 15.
        const int expected = line == 1 ? head : line == 4 ? qMax(15, head / 4) : qMax(15, head / 5);
        QVERIFY2(line == 1 || line == 4 || line == 5, qPrintable(r.join(' ')));
        QCOMPARE(r[2].toInt(), expected);
        // Slaughter sequence 1..n without gaps.
        QCOMPARE(r[3].toInt(), expected);
        // As many different numbers as carcasses, with 1 as the lowest and that count as the
        // highest, leaves no room for a gap or a duplicate.
        QCOMPARE(r[4].toInt(), 1);
        QCOMPARE(r[5].toInt(), expected);
    }

    // Lots of 15 to 60 head, their head count recorded.
    const QList<QStringList> lots = p.rows(
        QStringLiteral("SELECT L.ID_LOTE_ABATE, L.QUANTIDADE_CABECAS, COUNT(R.ID_REGISTRO_ABATE)"
                       " FROM KORVA_PEC.LOTE_ABATE L"
                       " LEFT JOIN KORVA_PEC.REGISTRO_ABATE R ON R.ID_LOTE_ABATE = L.ID_LOTE_ABATE "
                       "GROUP BY 1, 2"));
    QVERIFY(!lots.isEmpty());
    for (const QStringList &r : lots) {
        // The LEFT JOIN keeps a lot that has no carcass. It counts 0 and fails the lower bound
        // here, where an inner join would have hidden it.
        QVERIFY2(r[2].toInt() >= 15 && r[2].toInt() <= 60, qPrintable(r.join(' ')));
        QCOMPARE(r[1], r[2]);
    }
    // Lot sequences run 1..n per line and day.
    QCOMPARE(
        p.number(QStringLiteral(
            "SELECT COUNT(*) FROM (SELECT OC.ID_LINHA_PRODUCAO, L.DATA FROM KORVA_PEC.LOTE_ABATE L"
            " JOIN KORVA_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = "
            "L.ID_ORDEM_COMPRA_GADO"
            " GROUP BY 1, 2 HAVING MIN(L.SEQUENCIA) <> 1 OR MAX(L.SEQUENCIA) <> COUNT(*)"
            " OR COUNT(DISTINCT L.SEQUENCIA) <> COUNT(*))")),
        0.0);

    // Six quarters per carcass: each piece type twice, each with its own
    // entry lot of one piece.
    QCOMPARE(p.number(QStringLiteral(
                 "SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE R WHERE 6 <> (SELECT COUNT(*)"
                 " FROM KORVA_PCP.QUARTEIO Q WHERE Q.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE)")),
             0.0);
    // Looks for a carcass and piece type that do not come exactly twice. Together with the six
    // quarters above and the three types below this fixes the pattern 3 * 2 for each carcass.
    QCOMPARE(p.number(QStringLiteral(
                 "SELECT COUNT(*) FROM (SELECT ID_REGISTRO_ABATE, TIPO_PECA FROM KORVA_PCP.QUARTEIO"
                 " GROUP BY 1, 2 HAVING COUNT(*) <> 2)")),
             0.0);
    QCOMPARE(p.number(QStringLiteral("SELECT COUNT(DISTINCT TIPO_PECA) FROM KORVA_PCP.QUARTEIO")),
             3.0);
    // IS NOT 1 is also true for NULL, so a quarter without an entry lot, which the LEFT JOIN fills
    // with NULLs, is counted as wrong. With <> 1 it would slip through.
    QCOMPARE(p.number(QStringLiteral(
                 "SELECT COUNT(*) FROM KORVA_PCP.QUARTEIO Q LEFT JOIN KORVA_PCP.LOTE_ENTRADA LE"
                 " ON LE.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA WHERE LE.QUANTIDADE IS NOT 1")),
             0.0);
    // As many different entry lots as quarters means that no two quarters share one.
    QCOMPARE(
        p.number(QStringLiteral("SELECT COUNT(DISTINCT ID_LOTE_ENTRADA) FROM KORVA_PCP.QUARTEIO")),
        p.number(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.QUARTEIO")));

    // The main plant's active carcass chambers, as many as asked.
    QCOMPARE(p.number(QStringLiteral(
                 "SELECT COUNT(*) FROM KORVA_MAT.CAMARA WHERE ATIVO = 1 AND TIPO_CAMARA = 'C'"
                 " AND CODIGO_CAMARA / 100 = 1")),
             double(chambers));
}

// The report finds a carcass through its address's chamber and that
// chamber's opening record for the slaughter date.
void tst_DemoPlant::carcassesHangInOpenedChambersOfTheirCompany()
{
    QTemporaryDir dir;
    devdb::DemoPlantOptions o = smallOptions();
    o.headPerDay = 150;
    o.chambers = 4;
    o.days = 3;
    devdb::createDemoPlant(dir.path(), o);
    Plant p(dir.path());
    // Side A's address, and side B's (side A's when not recorded).
    for (const QString &column :
         {QStringLiteral("R.ID_ENDERECO_ALMOXARIFADO"),
          QStringLiteral("COALESCE(R.ID_ENDERECO_ALMOXARIFADO_B, R.ID_ENDERECO_ALMOXARIFADO)")}) {
        // Counts the carcasses for which the chain breaks: address, warehouse of the carcass's own
        // company, active carcass chamber, opening record of the slaughter date. A NULL address
        // matches nothing and so counts as misplaced too. %1 takes the side's address expression.
        const QString misplaced
            = QStringLiteral(
                  "SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE R WHERE NOT EXISTS ("
                  " SELECT 1 FROM KORVA_MAT.ENDERECO_ALMOXARIFADO E"
                  " JOIN KORVA_MAT.ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO"
                  " JOIN KORVA_MAT.CAMARA C ON C.ID_CAMARA = E.ID_CAMARA"
                  " JOIN KORVA_PEC.HISTORICO_ABERTURA_CAMARA H ON H.ID_CAMARA = C.ID_CAMARA"
                  "  AND H.DATA_ABATE = R.DATA_ABATE"
                  " WHERE E.ID_ENDERECO_ALMOXARIFADO = %1 AND A.CODIGO_EMPRESA = R.CODIGO_EMPRESA"
                  "  AND C.ATIVO = 1 AND C.TIPO_CAMARA = 'C')")
                  .arg(column);
        QCOMPARE(p.number(misplaced), 0.0);
    }
    // Every opening record holds carcasses of its date, and a chamber is
    // opened once per date.
    QCOMPARE(p.number(QStringLiteral(
                 "SELECT COUNT(*) FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA H WHERE NOT EXISTS ("
                 " SELECT 1 FROM KORVA_PEC.REGISTRO_ABATE R JOIN KORVA_MAT.ENDERECO_ALMOXARIFADO E"
                 " ON E.ID_ENDERECO_ALMOXARIFADO = R.ID_ENDERECO_ALMOXARIFADO"
                 " WHERE E.ID_CAMARA = H.ID_CAMARA AND R.DATA_ABATE = H.DATA_ABATE)")),
             0.0);
    QCOMPARE(p.number(QStringLiteral(
                 "SELECT COUNT(*) FROM (SELECT 1 FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA"
                 " GROUP BY ID_CAMARA, DATA_ABATE HAVING COUNT(*) > 1)")),
             0.0);
    // Opened before its first carcass; closed after its last, except the
    // chamber each line was still filling on the last day.
    QCOMPARE(p.number(QStringLiteral("SELECT COUNT(*) FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA"
                                     " WHERE DATA_FECHAMENTO_CAMARA <= DATA_ABERTURA_CAMARA")),
             0.0);
    // A NULL closing date is never "<=" anything, so the check above passes over the chambers
    // still open. They are fetched here and checked separately.
    const QList<QStringList> open
        = p.rows(QStringLiteral("SELECT DATA_ABATE FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA"
                                " WHERE DATA_FECHAMENTO_CAMARA IS NULL"));
    // One for each of the three slaughtering lines, whatever the number of days.
    QCOMPARE(open.size(), 3);
    const double lastDay
        = p.number(QStringLiteral("SELECT MAX(DATA_ABATE) FROM KORVA_PEC.REGISTRO_ABATE"));
    for (const QStringList &r : open)
        QCOMPARE(r[0].toDouble(), lastDay);
}

// Needs a larger plant, since rare cases might not turn up in a small one: lines of 200, 50 and 40
// head over 6 days make 1740 carcasses and 10440 quarters. The seed is fixed, so the shares are
// the same in each run and the limits cannot fail by chance, only through a change to the
// generator.
void tst_DemoPlant::realLookingData()
{
    QTemporaryDir dir;
    devdb::DemoPlantOptions o = smallOptions();
    o.headPerDay = 200;
    o.chambers = 6;
    o.days = 6;
    devdb::createDemoPlant(dir.path(), o);
    Plant p(dir.path());
    const double carcasses
        = p.number(QStringLiteral("SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE"));
    const double quarters = p.number(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.QUARTEIO"));
    // Takes an SQL condition on R, the carcass, and gives the part of all carcasses that meets it,
    // from 0 to 1.
    auto shareOfCarcasses = [&](const char *where) {
        return p.number(QStringLiteral("SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE R WHERE %1")
                            .arg(QLatin1String(where)))
            / carcasses;
    };
    // The same for quarters; the condition may use Q, the quarter, and LE, its entry lot.
    auto shareOfQuarters = [&](const char *where) {
        return p.number(
                   QStringLiteral(
                       "SELECT COUNT(*) FROM KORVA_PCP.QUARTEIO Q"
                       " JOIN KORVA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA"
                       " WHERE %1")
                       .arg(QLatin1String(where)))
            / quarters;
    };
    // Most animals identified, a share classified for export, some final
    // destinations changed.
    QVERIFY(shareOfCarcasses("R.ID_DIA IS NOT NULL") > 0.75);
    QVERIFY(shareOfCarcasses("R.RESULTADO_CLASSIFICACAO = 'EX'") > 0.1);
    QVERIFY(shareOfCarcasses("R.PROCEDENCIA_FINAL IS NOT NULL") > 0.01);
    // "> 0.0" asks for a single case at least, while "> 0.01" above means 18 or more of the 1740
    // carcasses.
    QVERIFY(shareOfCarcasses("R.ID_TIPIFICACAO_B IS NULL") > 0.0);
    QVERIFY(shareOfCarcasses("R.ID_ENDERECO_ALMOXARIFADO_B IS NULL") > 0.2);
    QVERIFY(shareOfCarcasses("EXISTS (SELECT 1 FROM KORVA_PEC.TIPIFICACAO_GADO T"
                             " WHERE T.ID_TIPIFICACAO_GADO = R.ID_TIPIFICACAO AND T.GRAXARIA = 1)")
            > 0.0);
    QVERIFY(shareOfCarcasses("EXISTS (SELECT 1 FROM KORVA_PEC.HISTORICO_ANOMALIA H"
                             " WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE)")
            > 0.02);
    // A few quarters reversed, a few without side, some with their own
    // destination or an anomaly.
    QVERIFY(shareOfQuarters("Q.DATA_ESTORNO IS NOT NULL") > 0.0);
    QVERIFY(shareOfQuarters("Q.BANDA IS NULL") > 0.0);
    QVERIFY(shareOfQuarters("LE.PROCEDENCIA IS NOT NULL") > 0.01);
    QVERIFY(shareOfQuarters("EXISTS (SELECT 1 FROM KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS H"
                            " WHERE H.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA)")
            > 0.0);
    QVERIFY(p.number(QStringLiteral("SELECT COUNT(*) FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA"
                                    " WHERE MATURACAO = 1"))
            > 0);
    // Lots go to several destinations, all of them product destinations.
    QVERIFY(p.number(
                QStringLiteral("SELECT COUNT(DISTINCT ID_DESTINO_ABATE) FROM KORVA_PEC.LOTE_ABATE"))
            >= 4);
    // Counts the lots whose destination is inactive or of another type than 'P'.
    QCOMPARE(p.number(QStringLiteral(
                 "SELECT COUNT(*) FROM KORVA_PEC.LOTE_ABATE L JOIN KORVA_PEC.DESTINO_ABATE D"
                 " ON D.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE WHERE D.TIPO_DESTINO <> 'P' OR "
                 "D.ATIVO <> 1")),
             0.0);

    // Exits spread over the following days: at the end of the last day
    // nearly all of that day's quarters are in stock, a minority of the
    // first day's, but not none.
    auto inStockAtEndOfLastDay = [&](const char *day) {
        // The condition is 1 or 0 per quarter, so AVG gives the share in stock. A quarter is in
        // stock if it has no exit date or leaves after the last day has ended: D + 0.99999 is
        // about a second before midnight. L holds the last slaughter day as D and the first as F,
        // and the argument picks which day's carcasses are looked at.
        return p.number(
            QStringLiteral(
                "SELECT AVG(LE.DATA_MOVIMENTACAO_SAIDA IS NULL"
                "        OR LE.DATA_MOVIMENTACAO_SAIDA > L.D + 0.99999)"
                " FROM KORVA_PCP.QUARTEIO Q"
                " JOIN KORVA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA"
                " JOIN KORVA_PEC.REGISTRO_ABATE R ON R.ID_REGISTRO_ABATE = Q.ID_REGISTRO_ABATE,"
                " (SELECT MAX(DATA_ABATE) D, MIN(DATA_ABATE) F FROM KORVA_PEC.REGISTRO_ABATE) L"
                " WHERE R.DATA_ABATE = L.%1")
                .arg(QLatin1String(day)));
    };
    const double lastDayShare = inStockAtEndOfLastDay("D");
    const double firstDayShare = inStockAtEndOfLastDay("F");
    QVERIFY2(lastDayShare > 0.9, qPrintable(QString::number(lastDayShare)));
    // The first day's quarters have had five days or more to leave, so most must be gone. A share
    // of exactly 0 would leave a stock report without old pieces.
    QVERIFY2(firstDayShare < 0.4 && firstDayShare > 0.0,
             qPrintable(QString::number(firstDayShare)));
    // Nobody leaves before entering.
    QCOMPARE(
        p.number(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA"
                                " WHERE DATA_MOVIMENTACAO_SAIDA <= DATA_MOVIMENTACAO_ENTRADA")),
        0.0);
}

void tst_DemoPlant::datesAreDayNumbers()
{
    QTemporaryDir dir;
    const devdb::DemoPlantOptions o = smallOptions();
    devdb::createDemoPlant(dir.path(), o);
    Plant p(dir.path());
    // Dates are stored as days counted from 30/12/1899, as in Delphi's TDateTime, with the time of
    // day as the fraction. 30/11/2026 is 46356, and 06:00 on that day is 46356.25.
    const double first = double(QDate(1899, 12, 30).daysTo(o.firstDay));
    // The slaughter date is a whole day; the slaughter time lies within it.
    QCOMPARE(p.number(QStringLiteral("SELECT MIN(DATA_ABATE) FROM KORVA_PEC.REGISTRO_ABATE")),
             first);
    // The cast cuts off a fraction, so a date that carried a time would differ from its own cast.
    QCOMPARE(p.number(QStringLiteral("SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE"
                                     " WHERE DATA_ABATE <> CAST(DATA_ABATE AS INTEGER)")),
             0.0);
    // The type is checked too, because a time stored as an integer would have lost its fraction.
    // Slaughter may start at 06:00, 0.25 of a day, and must end before midnight, when the next day
    // number begins.
    QCOMPARE(p.number(QStringLiteral("SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE"
                                     " WHERE typeof(DATA_HORA_ABATE) <> 'real'"
                                     " OR DATA_HORA_ABATE < DATA_ABATE + 0.25"
                                     " OR DATA_HORA_ABATE >= DATA_ABATE + 1")),
             0.0);
    // A lot's date and its carcasses' slaughter date are stored separately, in two tables, so they
    // have to be compared.
    QCOMPARE(p.number(QStringLiteral(
                 "SELECT COUNT(*) FROM KORVA_PEC.LOTE_ABATE L"
                 " JOIN KORVA_PEC.REGISTRO_ABATE R ON R.ID_LOTE_ABATE = L.ID_LOTE_ABATE"
                 " WHERE L.DATA <> R.DATA_ABATE")),
             0.0);
}

void tst_DemoPlant::summary()
{
    QTemporaryDir dir;
    const devdb::DemoPlantOptions o = smallOptions();
    const devdb::DemoPlantSummary s = devdb::createDemoPlant(dir.path(), o);
    QCOMPARE(s.companies.size(), 3);
    QCOMPARE(s.companies[0].activeChambers, o.chambers);
    QVERIFY(s.companies[0].otherChambers > 0);
    // All lines of the plant are listed, also the two on which nothing is slaughtered.
    QCOMPARE(s.lines.size(), 5);
    QCOMPARE(s.users.size(), 1);
    QCOMPARE(s.users[0].name, QStringLiteral("DEMO"));
    // Every company but one.
    QCOMPARE(s.users[0].companies, (QList<int> {1, 2}));
    // One entry for each slaughtering line and day: 3 * 2 = 6. The first is the main line's on the
    // first day, as the next three checks show.
    QCOMPARE(s.days.size(), 3 * o.days);
    QCOMPARE(s.days[0].date, o.firstDay);
    QCOMPARE(s.days[0].line, 1);
    QCOMPARE(s.days[0].head, o.headPerDay);
    // The main line has 40 head, the other two the minimum of 15, as 40 / 4 and 40 / 5 are below
    // it: 70 a day, 140 in two days, and with six quarters each 840. The LL gives both sides of
    // QCOMPARE the same type.
    QCOMPARE(s.carcasses, 2LL * (40 + 15 + 15));
    QCOMPARE(s.quarters, 6 * s.carcasses);

    // Builds the summary again from the files alone. Equal texts show that what the generator
    // reports is what it stored.
    const devdb::DemoPlantSummary again = devdb::DemoPlantSummary::read(dir.path());
    QCOMPARE(again.toText(), s.toText());
    QVERIFY(s.toText().contains(QLatin1String("DEMO: empresas 1, 2")));
    QVERIFY(s.toText().contains(QLatin1String("30/11/2026")));
}

void tst_DemoPlant::logosAreBitmaps()
{
    QTemporaryDir dir;
    devdb::createDemoPlant(dir.path(), smallOptions());
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        devdb::Schema::filePath(dir.path(), QStringLiteral("KORVA_FIS")).toUtf8().constData(), &db,
        SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT CODIGO_EMPRESA, LOGOTIPO FROM EMPRESA ORDER BY 1", -1, &stmt,
                       nullptr);
    int withLogo = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // The blob's pointer is valid only until the next step, so it is copied. A company without
        // a logo gives a null pointer and length 0, hence an empty array.
        const QByteArray bmp(static_cast<const char *>(sqlite3_column_blob(stmt, 1)),
                             sqlite3_column_bytes(stmt, 1));
        if (bmp.isEmpty())
            continue;
        ++withLogo;
        QVERIFY(bmp.startsWith("BM"));
        // Bytes 2 to 5 of a BMP file hold its size. The fields are read as little-endian
        // explicitly, so the check does not depend on the machine's byte order.
        QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 2), quint32(bmp.size()));
        QCOMPARE(qFromLittleEndian<quint16>(bmp.constData() + 28), quint16(24)); // bits per pixel
        // In the standard 40-byte info header, which follows the 14-byte file header, the width is
        // at offset 18 and the height at 22. A negative height would mean rows stored from the top
        // down; the check below wants the usual bottom-up order.
        const qint32 width = qFromLittleEndian<qint32>(bmp.constData() + 18);
        const qint32 height = qFromLittleEndian<qint32>(bmp.constData() + 22);
        QVERIFY(width > 0 && height > 0);
        // Two headers of 14 + 40 = 54 bytes, then the rows at 3 bytes a pixel, each padded to a
        // multiple of 4. A width of 10 gives 30 bytes, and (30 + 3) & ~3 = 32.
        QCOMPARE(bmp.size(), 54 + ((width * 3 + 3) & ~3) * height);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // The third company has none.
    QCOMPARE(withLogo, 2);
}

void tst_DemoPlant::accountsOpenSessions()
{
    QTemporaryDir dir;
    const devdb::DemoPlantOptions o = smallOptions();
    devdb::createDemoPlant(dir.path(), o);
    // Has to come before the first session on a "sqlite:" folder is opened.
    devdb::KorvaServer::install();
    // The account is stored as DEMO; logging in as "demo" shows that the case of the name does not
    // matter.
    auto c = devdbtest::openSession(dir.path(), QStringLiteral("demo"), o.password);
    // The role is taken on before the permission function is called. Its password is the
    // rolePassword of smallOptions().
    devdbtest::execute(*c, QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY Papel456"));
    // Company 3 is the one that the demo user's company list leaves out, so the answer is 0; for
    // company 1, which is on it, the answer is 1.
    QCOMPARE(devdbtest::scalar(*c, QStringLiteral("SELECT KORVA.PERMISSAO_EMPRESA(3) FROM DUAL"))
                 .toInt(),
             0);
    QCOMPARE(devdbtest::scalar(*c, QStringLiteral("SELECT KORVA.PERMISSAO_EMPRESA(1) FROM DUAL"))
                 .toInt(),
             1);
    // The role's password must not open the account. It is a good password in the wrong place, and
    // the login ends with Oracle's 1017 for wrong credentials.
    const auto e = r120::test::expectThrow<db::DatabaseError>(
        [&] { devdbtest::openSession(dir.path(), QStringLiteral("demo"), o.rolePassword); });
    // Without a caught exception there is no code to look at, so the test must stop before it uses
    // the result.
    if (!e)
        return;
    QCOMPARE(e->code(), 1017);
}

void tst_DemoPlant::replacesTheSchemaFilesOnly()
{
    QTemporaryDir dir, fresh;
    devdb::DemoPlantOptions first = smallOptions();
    // A seed of its own, so that rows left over from the first database would show up in the
    // digests.
    first.seed = 99;
    R120_CHECK(devdb::createDemoPlant(dir.path(), first));
    // A file that has nothing to do with the database, to see whether replacing spares it.
    QFile notes(QDir(dir.path()).filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("keep me");
    notes.close();

    devdb::DemoPlantOptions again = smallOptions();
    again.replace = true;
    R120_CHECK(devdb::createDemoPlant(dir.path(), again));
    R120_CHECK(devdb::createDemoPlant(fresh.path(), smallOptions()));
    // The replaced database must equal one generated in an empty folder, so neither old rows nor
    // old tables may remain.
    QCOMPARE(tableDigests(dir.path()), tableDigests(fresh.path()));
    QVERIFY(notes.open(QIODevice::ReadOnly));
    QCOMPARE(notes.readAll(), QByteArray("keep me"));
    // Hidden files are not listed without QDir::Hidden, so this compares only the visible names.
    QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files,
             (QStringList {"KORVA.db", "KORVA_FIS.db", "KORVA_MAT.db", "KORVA_PCP.db",
                           "KORVA_PEC.db", "notes.txt"}));
}

void tst_DemoPlant::keepsAnExistingDatabaseUnlessAskedToReplaceIt()
{
    // The database folder sits in a parent of its own, so the check for
    // leftovers beside it never sees another process's swap in /tmp.
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("db")));
    const QString dir = QDir(root.path()).filePath(QStringLiteral("db"));
    devdb::DemoPlantOptions first = smallOptions();
    first.seed = 99;
    R120_CHECK(devdb::createDemoPlant(dir, first));
    const QMap<QString, QByteArray> before = tableDigests(dir);
    QVERIFY(devdb::demoPlantExists(dir));

    // The same call without `replace`: it has to be refused, and the comparison after it shows
    // that the refusal came before anything was changed.
    if (!r120::test::expectThrow<std::exception>(
            [&] { devdb::createDemoPlant(dir, smallOptions()); },
            QStringLiteral("já existe um banco de desenvolvimento")))
        return;
    QCOMPARE(tableDigests(dir), before);

    devdb::DemoPlantOptions replace = smallOptions();
    replace.replace = true;
    R120_CHECK(devdb::createDemoPlant(dir, replace));
    // The new database uses seed 7, the old one 99, so unchanged digests would mean that nothing
    // was replaced.
    QVERIFY(tableDigests(dir) != before);
    // Nothing of the swap is left beside the folder or in it.
    QDir parent(QFileInfo(QDir(dir).absolutePath()).absolutePath());
    // The names searched for start with a dot, so QDir::Hidden is needed to find them at all.
    QCOMPARE(parent.entryList({QStringLiteral(".r120-demo-db.*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
    // The five schema files and nothing else. Hidden files count here, so a lock file left in the
    // folder would make it six.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

void tst_DemoPlant::leavesAFileThatAnotherProcessHoldsAlone()
{
    QTemporaryDir dir;
    R120_CHECK(devdb::createDemoPlant(dir.path(), smallOptions()));
    const QMap<QString, QByteArray> before = tableDigests(dir.path());
    // Another session is in the middle of a transaction on one schema file.
    sqlite3 *other = nullptr;
    QCOMPARE(
        sqlite3_open(
            devdb::Schema::filePath(dir.path(), QStringLiteral("KORVA_FIS")).toUtf8().constData(),
            &other),
        SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once and not at the first change. The
    // transaction stays open until the replacement has been tried.
    QCOMPARE(sqlite3_exec(other,
                          "BEGIN IMMEDIATE; CREATE TABLE KEPT (X INTEGER); "
                          "INSERT INTO KEPT VALUES (42);",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);

    devdb::DemoPlantOptions replace = smallOptions();
    // Another seed than the first database's, so that a file replaced in spite of the refusal
    // would change the digests below.
    replace.seed = 99;
    replace.replace = true;
    if (!r120::test::expectThrow<std::exception>(
            [&] { devdb::createDemoPlant(dir.path(), replace); },
            QStringLiteral("está em uso por outro processo")))
        return;

    // Its update is not lost: it commits into the file that stayed.
    QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the folder is read again, so the checks see what was committed to the files.
    sqlite3_close(other);
    Plant plant(dir.path());
    // Looks the row up through the file's path. Had the file been swapped, the commit would have
    // gone into one that no longer has this name, and the row would be missing.
    QCOMPARE(plant.number(QStringLiteral("SELECT X FROM KORVA_FIS.KEPT")), 42.0);
    QMap<QString, QByteArray> after = tableDigests(dir.path());
    // The extra table is the test's own. Without it all five schemas must be as they were, not
    // just the one that was held.
    after.remove(QStringLiteral("KORVA_FIS.KEPT"));
    QCOMPARE(after, before);
}

void tst_DemoPlant::oneGenerationAtATimePerFolder()
{
    QTemporaryDir dir;
    // The lock a generation holds for its whole run.
    QLockFile running(QDir(dir.path()).filePath(QStringLiteral(".r120-demo-db.lock")));
    // A timeout of 0 means try once and do not wait. The lock is held by this same process, and
    // the generator must refuse all the same.
    QVERIFY(running.tryLock(0));
    if (!r120::test::expectThrow<std::exception>(
            [&] { devdb::createDemoPlant(dir.path(), smallOptions()); },
            QStringLiteral("outro processo está criando o banco")))
        return;
    // The refused call must not have written a database, not even in part.
    QVERIFY(!devdb::demoPlantExists(dir.path()));
    // With the lock given back the same call succeeds, so the refusal was due to the lock and to
    // nothing else in the folder.
    running.unlock();
    R120_CHECK(devdb::createDemoPlant(dir.path(), smallOptions()));
    QVERIFY(devdb::demoPlantExists(dir.path()));
}

void tst_DemoPlant::optionsRefused_data()
{
    // Numbers are kept as texts too, so that one table serves for all options; the test converts
    // them according to the field's name.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("too few head") << "head"
                                  << "14";
    QTest::newRow("no chamber") << "chambers"
                                << "0";
    // Together with the 0 above this covers both ends of the allowed range of chambers.
    QTest::newRow("too many chambers") << "chambers"
                                       << "91";
    QTest::newRow("no day") << "days"
                            << "0";
    QTest::newRow("no password") << "password"
                                 << "";
    QTest::newRow("no role password") << "rolePassword"
                                      << "";
    // The session set-up quotes it; a quoted name cannot carry these.
    QTest::newRow("role password with a double quote") << "rolePassword"
                                                       << "papel\"456";
    QTest::newRow("role password with a line break") << "rolePassword"
                                                     << "papel\n456";
    QTest::newRow("user name with a blank") << "user"
                                            << "DEMO USER";
    QTest::newRow("empty user name") << "user"
                                     << "";
}

void tst_DemoPlant::optionsRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    // Starts from options that are accepted, so the one field changed below is the only possible
    // reason for a refusal.
    devdb::DemoPlantOptions o = smallOptions();
    if (field == QLatin1String("head"))
        o.headPerDay = value.toInt();
    else if (field == QLatin1String("chambers"))
        o.chambers = value.toInt();
    else if (field == QLatin1String("days"))
        o.days = value.toInt();
    else if (field == QLatin1String("password"))
        o.password = value;
    else if (field == QLatin1String("rolePassword"))
        o.rolePassword = value;
    else
        o.userName = value;
    QTemporaryDir dir;
    // Only std::invalid_argument counts: a run that got further and failed on a file or a
    // statement with another type of exception would not pass.
    QVERIFY_EXCEPTION_THROWN(devdb::createDemoPlant(dir.path(), o), std::invalid_argument);
    // Nothing written.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void tst_DemoPlant::progressRunsToTheEnd()
{
    QTemporaryDir dir;
    QList<int> percents;
    // QVERIFY returns from the lambda only. A step without a name is recorded as a failure, but
    // its percentage is then not added and the generation goes on.
    devdb::createDemoPlant(dir.path(), smallOptions(), [&](int percent, const QString &step) {
        QVERIFY(!step.isEmpty());
        percents << percent;
    });
    // Comes before first() and last(), which need a list that is not empty.
    QVERIFY(percents.size() >= 4);
    QCOMPARE(percents.first(), 0);
    QCOMPARE(percents.last(), 100);
    // Equal neighbours are allowed, as two steps may round to the same percentage; only a step
    // back is wrong.
    for (int i = 1; i < percents.size(); ++i)
        QVERIFY(percents[i] >= percents[i - 1]);
}

QTEST_GUILESS_MAIN(tst_DemoPlant)
#include "tst_demoplant.moc"
