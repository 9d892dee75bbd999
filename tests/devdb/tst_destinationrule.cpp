// KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO on a small hand-made plant:
// each case shows one requirement of a destination holding or failing.

#include "DevdbTestSupport.h"

#include "devdb/demo/Accounts.h"
#include "devdb/server/DestinationRule.h"
#include "devdb/server/Schema.h"
#include "support/Checks.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using namespace r120;
using devdbtest::execOnFile;
using devdbtest::execute;
using devdbtest::openSession;
using devdbtest::scalar;

namespace {

// Destinations, listed here in id order; the rule orders them by PRIORIDADE.
//   id SIGLA prio  maturity finish sex traced pH   tolerance
//   1  HQ    1     <=2      2..4   M   yes    5.8  0
//   2  EU    2     -        -      -   yes    5.8  0
//   3  MI    9     -        -      -   no     -    2
//   4  OFF   4     inactive
//   5  GX    5     rendering plant (type 'G')
//   7  CN    3     <=4      -      -   no     -    1
const char *pecFixture = R"(
INSERT INTO DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, PRIORIDADE, ATIVO, TIPO_DESTINO,
    MATURIDADE_MAXIMA, ACABAMENTO_MINIMO, ACABAMENTO_MAXIMO, SEXO, EXIGE_RASTREABILIDADE,
    PH_MAXIMO, TOLERANCIA_ANOMALIA) VALUES
 (1, 'HQ', 'COTA', 1, 1, 'P', 2, 2, 4, 'M', 1, 5.8, 0),
 (2, 'EU', 'EUROPA', 2, 1, 'P', NULL, NULL, NULL, NULL, 1, 5.8, 0),
 (3, 'MI', 'MERCADO INTERNO', 9, 1, 'P', NULL, NULL, NULL, NULL, 0, NULL, 2),
 (4, 'OFF', 'FORA DE USO', 4, 0, 'P', NULL, NULL, NULL, NULL, 0, NULL, 3),
 (5, 'GX', 'GRAXARIA', 5, 1, 'G', NULL, NULL, NULL, NULL, 0, NULL, 3),
 (7, 'CN', 'CHINA', 3, 1, 'P', 4, NULL, NULL, NULL, 0, NULL, 1);
INSERT INTO ANOMALIA (ID_ANOMALIA, DESCRICAO, GRAVIDADE) VALUES
 (1, 'LEVE', 1), (2, 'GRAVE', 2), (3, 'CONDENA', 3);
INSERT INTO DIA (ID_DIA, NUMERO_DIA) VALUES (1, '105000000000001'), (2, '105000000000002'),
 (3, '105000000000003'), (4, '105000000000004');
-- typings: id, sex, teeth, finish, rendering
INSERT INTO TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, SEXO, MATURIDADE, ACABAMENTO, GRAXARIA) VALUES
 (10, 'M', 2, 3, 0), (11, 'M', 2, 5, 0),
 (20, 'F', 6, 3, 0),
 (30, 'M', 0, 3, 0), (31, 'M', 0, 3, 0),
 (40, 'M', 0, 3, 0),
 (50, 'M', 0, 3, 1), (51, 'M', 0, 3, 0),
 (60, 'M', 0, 3, 0), (61, 'M', 0, 3, 0);
INSERT INTO REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, SEQUENCIA_ABATE,
    DATA_ABATE, RESULTADO_CLASSIFICACAO, ID_TIPIFICACAO, ID_TIPIFICACAO_B, ID_DIA) VALUES
 (100, 1, 1, 1, 46356, 'EX', 10, 11, 1),
 (101, 1, 1, 2, 46356, 'MI', 20, NULL, 2),
 (102, 1, 1, 3, 46356, 'EX', 30, 31, 3),
 (103, 1, 1, 4, 46356, 'EX', 40, NULL, 4),
 (104, 1, 1, 5, 46356, 'EX', 50, 51, NULL),
 (105, 1, 1, 6, 46356, 'EX', 60, 61, NULL);
INSERT INTO HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, BANDA, ID_ANOMALIA,
    DATA_REGISTRO) VALUES
 (1, 102, 'B', 1, 46356.5),
 (2, 103, 'AB', 2, 46356.5);
)";

// Lots 500 to 505 differ in pH and anomaly. 501 is above the limit of 5.8, 505 exactly on it, and
// 504 has no reading. The anomaly of 502 has severity 3, more than even MI tolerates, and the kind
// 99 of lot 503 has no row in ANOMALIA.
const char *pcpFixture = R"(
INSERT INTO LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_EMPRESA, QUANTIDADE, PH,
    DATA_MOVIMENTACAO_ENTRADA) VALUES
 (500, 1, 1, 5.6, 46357), (501, 1, 1, 6.1, 46357), (502, 1, 1, 5.6, 46357),
 (503, 1, 1, 5.6, 46357), (504, 1, 1, NULL, 46357), (505, 1, 1, 5.8, 46357);
INSERT INTO HISTORICO_ANOMALIA_QUARTOS (ID_HISTORICO_ANOMALIA_QUARTOS, ID_LOTE_ENTRADA,
    ID_ANOMALIA, DATA_REGISTRO) VALUES
 (1, 502, 3, 46357.2),
 (2, 503, 99, 46357.2);
)";

// The three binds are filled by name in conforming(), so a name changed here must change there
// too.
const QString call = QStringLiteral(
    "SELECT KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(:registro, :banda, :lote) FROM DUAL");

} // namespace

// Qt Test runs the slots in the order declared, and all of them share the files of one folder. A
// case that changes rows therefore puts them back at its end. A failed comparison returns at once
// and skips that step, so later cases may then fail as well: look at the first failure.
class tst_DestinationRule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rule_data();
    void rule();
    void readsDestinationsChangedByTheSession();
    void readsDestinationsChangedByAnotherConnection();
    void closedSessionLeavesNoFileOpen();
    void quartersOfOneSideInOneStatement();
    void nextStatementSeesChangedCarcass();
    void nextStatementSeesChangedEntryLot();
    void manyLotsWithAnomalies();
    void readThatFailsPartWayIsReadAgain_data();
    void readThatFailsPartWayIsReadAgain();

private:
    // Asks the rule through SQL and gives its text. A lote of 0 stands for no entry lot and is
    // bound as NULL.
    QString conforming(db::Connection &c, int registro, const QString &banda, int lote);
    // Holds the database files, one for each schema, and removes them when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

// Runs once before the other slots. The empty schemas must exist before the account and the
// fixture rows can be written to them.
void tst_DestinationRule::initTestCase()
{
    QVERIFY(m_dir.isValid());
    devdb::Schema::createEmpty(m_dir.path());
    // The account is stored as ANA while the cases log in as ana, so each of them also relies on
    // user names matching in any case.
    devdb::Accounts::setUser(m_dir.path(), QStringLiteral("ANA"), QStringLiteral("s3cret"), {1});
    QVERIFY(execOnFile(m_dir.path(), QStringLiteral("KORVA_PEC"), QString::fromUtf8(pecFixture)));
    QVERIFY(execOnFile(m_dir.path(), QStringLiteral("KORVA_PCP"), QString::fromUtf8(pcpFixture)));
    devdb::KorvaServer::install();
}

QString tst_DestinationRule::conforming(db::Connection &c, int registro, const QString &banda,
                                        int lote)
{
    const db::Value v
        = scalar(c, call,
                 {{QStringLiteral("registro"), db::Value::fromInt32(registro)},
                  {QStringLiteral("banda"), db::Value::fromString(banda)},
                  {QStringLiteral("lote"), lote ? db::Value::fromInt32(lote) : db::Value::null()}});
    // The marker keeps NULL, meaning no destination conforms, apart from an empty text, and makes
    // it readable in a failure message.
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

// One row for each requirement, mostly differing from a conforming case in a single point, so that
// a failing row names the requirement that broke.
void tst_DestinationRule::rule_data()
{
    QTest::addColumn<int>("registro");
    QTest::addColumn<QString>("banda");
    QTest::addColumn<int>("lote"); // 0: none
    QTest::addColumn<QString>("expected");

    // By priority (HQ 1, EU 2, CN 3, MI 9), never the inactive OFF nor the
    // rendering plant's GX.
    QTest::newRow("side A meets everything") << 100 << "A" << 500 << "HQ/EU/CN/MI";
    // Side B has typing 11 with finish 5, over HQ's maximum of 4. The others set no finish limits
    // and stay.
    QTest::newRow("side B too fat for HQ") << 100 << "B" << 500 << "EU/CN/MI";
    // A whole carcass must meet each requirement on both sides.
    QTest::newRow("whole carcass takes the worse side") << 100 << "AB" << 500 << "EU/CN/MI";
    // The side's text, whatever its case and the spaces around it.
    QTest::newRow("side b with spaces") << 100 << " b\t" << 500 << "EU/CN/MI";
    // If the no-break space were not trimmed, the text would count as the whole carcass and lose
    // HQ to side B's finish.
    QTest::newRow("side A before a no-break space")
        << 100 << QStringLiteral("A\u00a0") << 500 << "HQ/EU/CN/MI";
    // Only A and B select a side. BA falls to the whole carcass, as the missing HQ shows.
    QTest::newRow("other text is the whole carcass") << 100 << "BA" << 500 << "EU/CN/MI";
    // 6.1 is over the 5.8 of HQ and EU. CN and MI have a NULL limit, which means no check.
    QTest::newRow("high pH of the quarter") << 100 << "A" << 501 << "CN/MI";
    // The limit is inclusive: 5.8 still meets a maximum of 5.8.
    QTest::newRow("pH at the limit") << 100 << "A" << 505 << "HQ/EU/CN/MI";
    QTest::newRow("no entry lot, no pH check") << 100 << "A" << 0 << "HQ/EU/CN/MI";
    // A pH not measured passes like no lot at all, even for destinations that set a limit.
    QTest::newRow("entry lot without pH") << 100 << "A" << 504 << "HQ/EU/CN/MI";
    // Severity 3 exceeds the tolerances 0, 0, 1 and 2 of HQ, EU, CN and MI, so nothing is left and
    // the result is NULL.
    QTest::newRow("condemning anomaly of the quarter") << 100 << "A" << 502 << "<null>";
    // An anomaly kind missing from the catalogue counts as serious.
    QTest::newRow("unknown anomaly kind of the quarter") << 100 << "A" << 503 << "MI";
    // Maturity 6 is over HQ's 2 and CN's 4. EU has no maturity limit, but it requires
    // traceability, and this carcass has the result MI instead of EX although its DIA is set.
    QTest::newRow("old cow, home market only") << 101 << "A" << 0 << "MI";
    // Typing B is NULL here. Were it taken as having no limits, CN would wrongly appear, so the
    // maturity 6 of side A's typing has to apply.
    QTest::newRow("side B not typed uses side A") << 101 << "B" << 0 << "MI";
    // The anomaly of carcass 102 is recorded for side B only, so side A keeps even the
    // destinations with tolerance 0.
    QTest::newRow("light anomaly on the other side") << 102 << "A" << 0 << "HQ/EU/CN/MI";
    // Severity 1 passes a tolerance of 1, so CN stays, while HQ and EU with tolerance 0 drop out.
    QTest::newRow("light anomaly on this side") << 102 << "B" << 0 << "CN/MI";
    QTest::newRow("light anomaly anywhere, whole carcass") << 102 << "AB" << 0 << "CN/MI";
    // The anomaly is stored once with BANDA AB and must count for either side. Its severity 2
    // leaves only MI, which tolerates 2.
    QTest::newRow("serious anomaly on both sides") << 103 << "A" << 0 << "MI";
    QTest::newRow("rendering side") << 104 << "A" << 0 << "<null>";
    // Not identified (no DIA): the traced destinations drop out.
    QTest::newRow("other side of a rendering carcass") << 104 << "B" << 0 << "CN/MI";
    // One rendering side is enough to leave the whole carcass without a destination, although side
    // B alone still has CN and MI.
    QTest::newRow("rendering side in a whole carcass") << 104 << "AB" << 0 << "<null>";
    // The counterpart of carcass 101: the result is EX but DIA is NULL, and the traced
    // destinations drop out just the same.
    QTest::newRow("result EX without identification") << 105 << "A" << 0 << "CN/MI";
    // An unknown carcass gives NULL and not an error.
    QTest::newRow("no such carcass") << 999 << "A" << 0 << "<null>";
}

void tst_DestinationRule::rule()
{
    QFETCH(int, registro);
    QFETCH(QString, banda);
    QFETCH(int, lote);
    QFETCH(QString, expected);
    // Each row opens its own session, so no answer can come from what the rule remembered in an
    // earlier row.
    auto c = openSession(m_dir.path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    QCOMPARE(conforming(*c, registro, banda, lote), expected);
}

void tst_DestinationRule::readsDestinationsChangedByTheSession()
{
    auto c = openSession(m_dir.path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    QCOMPARE(conforming(*c, 101, QStringLiteral("A"), 0), QStringLiteral("MI"));
    // CL sets no maturity limit and no traceability, so carcass 101 meets it. Its priority 5 puts
    // it before MI with 9.
    execute(*c,
            QStringLiteral("INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, "
                           "DESCRICAO, PRIORIDADE, ATIVO, TIPO_DESTINO, TOLERANCIA_ANOMALIA) "
                           "VALUES (20, 'CL', 'CHILE', 5, 1, 'P', 1)"));
    QCOMPARE(conforming(*c, 101, QStringLiteral("A"), 0), QStringLiteral("CL/MI"));
    // Puts the table back as the later cases expect it, and shows that a removed destination
    // disappears from the answer too.
    execute(*c, QStringLiteral("DELETE FROM KORVA_PEC.DESTINO_ABATE WHERE ID_DESTINO_ABATE = 20"));
    QCOMPARE(conforming(*c, 101, QStringLiteral("A"), 0), QStringLiteral("MI"));
}

void tst_DestinationRule::readsDestinationsChangedByAnotherConnection()
{
    auto c = openSession(m_dir.path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    QCOMPARE(conforming(*c, 101, QStringLiteral("A"), 0), QStringLiteral("MI"));
    // Written to the file and not through session c, which must still notice it. Carcass 101 has
    // maturity 6: over CN's old limit of 4, within the new 8. The tolerance is 1 already, so only
    // maturity decides.
    QVERIFY(execOnFile(m_dir.path(), QStringLiteral("KORVA_PEC"),
                       QStringLiteral("UPDATE DESTINO_ABATE SET TOLERANCIA_ANOMALIA = 1, "
                                      "MATURIDADE_MAXIMA = 8 WHERE SIGLA = 'CN'")));
    QCOMPARE(conforming(*c, 101, QStringLiteral("A"), 0), QStringLiteral("CN/MI"));
    QVERIFY(execOnFile(m_dir.path(), QStringLiteral("KORVA_PEC"),
                       QStringLiteral("UPDATE DESTINO_ABATE SET MATURIDADE_MAXIMA = 4 "
                                      "WHERE SIGLA = 'CN'")));
    QCOMPARE(conforming(*c, 101, QStringLiteral("A"), 0), QStringLiteral("MI"));
}

// The rule keeps statements prepared on the session's connection; closing
// the session must still close the connection and its files.
void tst_DestinationRule::closedSessionLeavesNoFileOpen()
{
#ifdef Q_OS_WIN
    // Windows moves no file that a process holds open: the files of the
    // folder that cannot be moved are the open ones.
    auto openFilesOfTheFolder = [&] {
        int count = 0;
        const QDir folder(m_dir.path());
        for (const QString &name : folder.entryList(QDir::Files)) {
            const QString path = folder.filePath(name);
            // A file that can be moved gets its name back at once, so counting leaves the folder
            // as it was.
            if (QFile::rename(path, path + QStringLiteral(".moved")))
                QFile::rename(path + QStringLiteral(".moved"), path);
            else
                ++count;
        }
        return count;
    };
#else
    // Each entry here is a link from an open descriptor of this process to its file.
    QDir fds(QStringLiteral("/proc/self/fd"));
    if (!fds.exists())
        QSKIP("needs /proc/self/fd");
    auto openFilesOfTheFolder = [&] {
        int count = 0;
        // The links show resolved paths. If the temporary folder is reached through a symbolic
        // link, its plain path would match none of them.
        const QString folder = QDir(m_dir.path()).canonicalPath();
        for (const QFileInfo &fd :
             fds.entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
            if (fd.symLinkTarget().startsWith(folder))
                ++count;
        }
        return count;
    };
#endif
    // Files may be open already, so the end is compared with this count and not with zero.
    const int before = openFilesOfTheFolder();
    {
        // The session lives only in this block. Its end closes it before the last count.
        auto c = openSession(m_dir.path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
        // Asks with both a carcass and a lot, so that the rule has read from both schemas before
        // the session closes.
        QCOMPARE(conforming(*c, 100, QStringLiteral("A"), 500), QStringLiteral("HQ/EU/CN/MI"));
        // Proves that the count notices open files. Without it, a count stuck at zero would let
        // the last comparison pass.
        QVERIFY(openFilesOfTheFolder() > before);
    }
    QCOMPARE(openFilesOfTheFolder(), before);
}

// A report asks for every quarter of a carcass side in one statement: what
// the rule remembers of the side never hides what differs by entry lot.
void tst_DestinationRule::quartersOfOneSideInOneStatement()
{
    auto c = openSession(m_dir.path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    db::Query q(*c);
    // Rows 1 to 3 keep one side and change only the lot, from fit to high pH to condemned. The
    // others change side, drop the lot or take the rendering carcass. N fixes the order, and NVL
    // gives the same marker as conforming().
    q.setSql(QStringLiteral(
        "SELECT NVL(KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(R, B, L), '<null>')"
        "  FROM (SELECT 1 N, 100 R, 'A' B, 500 L FROM DUAL UNION ALL"
        "        SELECT 2, 100, 'A', 501 FROM DUAL UNION ALL"
        "        SELECT 3, 100, 'A', 502 FROM DUAL UNION ALL"
        "        SELECT 4, 100, 'B', 500 FROM DUAL UNION ALL"
        "        SELECT 5, 100, 'A', NULL FROM DUAL UNION ALL"
        "        SELECT 6, 100, 'AB', 505 FROM DUAL UNION ALL"
        "        SELECT 7, 104, 'A', 500 FROM DUAL UNION ALL"
        "        SELECT 8, 104, 'B', 500 FROM DUAL)"
        " ORDER BY N"));
    QStringList got;
    for (const auto &row : q.fetchAll().rows)
        got << row.at(0).toString();
    QCOMPARE(got,
             QStringList({"HQ/EU/CN/MI", "CN/MI", "<null>", "EU/CN/MI", "HQ/EU/CN/MI", "EU/CN/MI",
                          "<null>", "CN/MI"}));
    // Run again, the statement kept prepared: the same answers.
    QStringList again;
    // fetchAll() runs again without a new setSql(), so anything left over from the first run would
    // show here.
    for (const auto &row : q.fetchAll().rows)
        again << row.at(0).toString();
    QCOMPARE(again, got);
}

// What the rule read of a carcass holds only until this session or another
// one changes the data.
void tst_DestinationRule::nextStatementSeesChangedCarcass()
{
    auto c = openSession(m_dir.path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    QCOMPARE(conforming(*c, 102, QStringLiteral("A"), 0), QStringLiteral("HQ/EU/CN/MI"));
    // Severity 2 on side A itself leaves only MI. This change goes through the session, the next
    // ones through the file.
    execute(*c,
            QStringLiteral("INSERT INTO KORVA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, "
                           "ID_REGISTRO_ABATE, BANDA, ID_ANOMALIA, DATA_REGISTRO) "
                           "VALUES (30, 102, 'A', 2, 46356.5)"));
    QCOMPARE(conforming(*c, 102, QStringLiteral("A"), 0), QStringLiteral("MI"));
    QVERIFY(execOnFile(m_dir.path(), QStringLiteral("KORVA_PEC"),
                       QStringLiteral("DELETE FROM HISTORICO_ANOMALIA "
                                      "WHERE ID_HISTORICO_ANOMALIA = 30")));
    QCOMPARE(conforming(*c, 102, QStringLiteral("A"), 0), QStringLiteral("HQ/EU/CN/MI"));
    // Typing 30 belongs to side A of carcass 102. The carcass row is untouched, so what was read
    // of the typing must expire as well.
    QVERIFY(execOnFile(m_dir.path(), QStringLiteral("KORVA_PEC"),
                       QStringLiteral("UPDATE TIPIFICACAO_GADO SET GRAXARIA = 1 "
                                      "WHERE ID_TIPIFICACAO_GADO = 30")));
    QCOMPARE(conforming(*c, 102, QStringLiteral("A"), 0), QStringLiteral("<null>"));
    QVERIFY(execOnFile(m_dir.path(), QStringLiteral("KORVA_PEC"),
                       QStringLiteral("UPDATE TIPIFICACAO_GADO SET GRAXARIA = 0 "
                                      "WHERE ID_TIPIFICACAO_GADO = 30")));
}

// What the rule read of an entry lot holds only until the lot changes,
// whoever changed it.
void tst_DestinationRule::nextStatementSeesChangedEntryLot()
{
    auto c = openSession(m_dir.path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    QCOMPARE(conforming(*c, 100, QStringLiteral("A"), 500), QStringLiteral("HQ/EU/CN/MI"));
    // Raises lot 500 from 5.6 to 6.1, over the limit of HQ and EU.
    QVERIFY(execOnFile(m_dir.path(), QStringLiteral("KORVA_PCP"),
                       QStringLiteral("UPDATE LOTE_ENTRADA SET PH = 6.1 "
                                      "WHERE ID_LOTE_ENTRADA = 500")));
    QCOMPARE(conforming(*c, 100, QStringLiteral("A"), 500), QStringLiteral("CN/MI"));
    execute(*c,
            QStringLiteral("INSERT INTO KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS "
                           "(ID_HISTORICO_ANOMALIA_QUARTOS, ID_LOTE_ENTRADA, ID_ANOMALIA, "
                           "DATA_REGISTRO) VALUES (30, 500, 3, 46357.2)"));
    QCOMPARE(conforming(*c, 100, QStringLiteral("A"), 500), QStringLiteral("<null>"));
    // Undoes both changes in one go. Later cases need lot 500 back at pH 5.6 and without
    // anomalies.
    QVERIFY(execOnFile(m_dir.path(), QStringLiteral("KORVA_PCP"),
                       QStringLiteral("DELETE FROM HISTORICO_ANOMALIA_QUARTOS "
                                      "WHERE ID_HISTORICO_ANOMALIA_QUARTOS = 30;"
                                      "UPDATE LOTE_ENTRADA SET PH = 5.6 "
                                      "WHERE ID_LOTE_ENTRADA = 500")));
    QCOMPARE(conforming(*c, 100, QStringLiteral("A"), 500), QStringLiteral("HQ/EU/CN/MI"));
}

// The rule keeps every lot's worst anomaly in memory only while few lots
// have any; past that it asks the database for each lot.
void tst_DestinationRule::manyLotsWithAnomalies()
{
    // Adds light anomalies for 20001 lots, 10001 to 30001, under ids 1001 to 21001. These lots
    // have no row in LOTE_ENTRADA, so no pH is checked and severity 1 alone decides: CN and MI
    // remain.
    QVERIFY(execOnFile(m_dir.path(), QStringLiteral("KORVA_PCP"),
                       QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 "
                                      "FROM N WHERE I < 20001) "
                                      "INSERT INTO HISTORICO_ANOMALIA_QUARTOS "
                                      "(ID_HISTORICO_ANOMALIA_QUARTOS, ID_LOTE_ENTRADA, "
                                      "ID_ANOMALIA, DATA_REGISTRO) "
                                      "SELECT 1000 + I, 10000 + I, 1, 46357.2 FROM N")));
    auto c = openSession(m_dir.path(), QStringLiteral("ana"), QStringLiteral("s3cret"));
    QCOMPARE(conforming(*c, 100, QStringLiteral("A"), 500), QStringLiteral("HQ/EU/CN/MI"));
    QCOMPARE(conforming(*c, 100, QStringLiteral("A"), 501), QStringLiteral("CN/MI"));
    QCOMPARE(conforming(*c, 100, QStringLiteral("A"), 502), QStringLiteral("<null>"));
    // the last of them, the one a list cut at its limit would miss
    QCOMPARE(conforming(*c, 100, QStringLiteral("A"), 30001), QStringLiteral("CN/MI"));
    // The ids above 1000 are the generated ones. The fixture's rows 1 and 2 stay, so lot 502 must
    // still be condemned afterwards, while lot 30001 becomes free of anomalies.
    QVERIFY(execOnFile(m_dir.path(), QStringLiteral("KORVA_PCP"),
                       QStringLiteral("DELETE FROM HISTORICO_ANOMALIA_QUARTOS "
                                      "WHERE ID_HISTORICO_ANOMALIA_QUARTOS > 1000")));
    QCOMPARE(conforming(*c, 100, QStringLiteral("A"), 30001), QStringLiteral("HQ/EU/CN/MI"));
    QCOMPARE(conforming(*c, 100, QStringLiteral("A"), 502), QStringLiteral("<null>"));
}

// No expected answers are listed: the test gets them from a rule that is not interrupted.
void tst_DestinationRule::readThatFailsPartWayIsReadAgain_data()
{
    QTest::addColumn<int>("registro");
    QTest::addColumn<int>("lote");
    // lot 503's anomaly is the second the lots' read meets
    QTest::newRow("lot with an unknown anomaly") << 100 << 503;
    QTest::newRow("lot with a condemning anomaly") << 100 << 502;
    QTest::newRow("lot without anomalies") << 100 << 500;
    // Side A is asked, so an anomaly of side B credited to the wrong side after a broken read
    // would change the answer.
    QTest::newRow("carcass with an anomaly on side B") << 102 << 505;
}

// Whatever step of its reads fails (the engine interrupted after n of its
// instructions, for every n until a question succeeds), the rule's next
// question gets the answer of a rule that never failed.
void tst_DestinationRule::readThatFailsPartWayIsReadAgain()
{
    QFETCH(int, registro);
    QFETCH(int, lote);
    sqlite3 *raw = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &raw), SQLITE_OK);
    // sqlite3_close refuses a connection that still has prepared statements, so the rules below
    // live in inner scopes and end before it.
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> db(raw, sqlite3_close);
    for (const char *schema : {"KORVA_PEC", "KORVA_PCP"}) {
        // Attached under the schema names, as the rule is given this bare connection and no
        // session.
        const QByteArray attach
            = QStringLiteral("ATTACH '%1' AS %2")
                  .arg(devdb::Schema::filePath(m_dir.path(), schema), QLatin1String(schema))
                  .toUtf8();
        QCOMPARE(sqlite3_exec(db.get(), attach.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    const auto ask = [&](devdb::DestinationRule &rule) {
        return rule.conformingDestinations(registro, devdb::DestinationRule::Side::A, lote);
    };
    QByteArray expected;
    {
        // Asked before any handler is set, so this is the undisturbed answer that every retry must
        // repeat.
        devdb::DestinationRule fresh(db.get());
        QVERIFY(test::thrownMessage([&] { expected = ask(fresh); }).isNull());
    }
    struct Budget
    {
        int left = 0;
    } budget;
    // A nonzero return makes SQLite abort the running statement. With n = 2 the first two calls
    // leave 1 and 0 and go on, and the third reaches -1 and interrupts. It captures nothing, so it
    // can be passed as a C function pointer.
    const auto interrupt = [](void *b) { return --static_cast<Budget *>(b)->left < 0 ? 1 : 0; };
    int failures = 0;
    // No upper bound is needed: the loop ends at the first n large enough for the whole question.
    for (int n = 0;; ++n) {
        // A new rule for each n starts with nothing remembered, so the interruption moves one step
        // further through the same first reads.
        devdb::DestinationRule rule(db.get());
        budget.left = n;
        // The 1 asks for a call at every instruction, so no step of the reads is skipped.
        sqlite3_progress_handler(db.get(), 1, interrupt, &budget);
        const QString failure = test::thrownMessage([&] { ask(rule); });
        // Removed before the retry, which would otherwise be interrupted too, as the budget is
        // already used up.
        sqlite3_progress_handler(db.get(), 0, nullptr, nullptr);
        if (failure.isNull())
            break;
        ++failures;
        QByteArray again;
        // The same rule object is asked again. A half-filled list kept as complete, or a statement
        // not reset, would show in this answer.
        QVERIFY(test::thrownMessage([&] { again = ask(rule); }).isNull());
        QVERIFY2(again == expected,
                 qPrintable(QStringLiteral("interrupted after %1 instructions: \"%2\", not \"%3\"")
                                .arg(n)
                                .arg(QString::fromUtf8(again), QString::fromUtf8(expected))));
    }
    // If no question had failed, no retry would have been checked and the case would pass without
    // testing anything.
    QVERIFY(failures > 0);
}

// Supplies main() with a core application and no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_DestinationRule)
#include "tst_destinationrule.moc"
