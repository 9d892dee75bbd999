// Every statement text the library can send is checked against Oracle's
// grammar (the PL/SQL grammar of dt-sql-parser, run by node), so that
// nothing only the embedded engine accepts reaches a plant; and the texts
// are kept in a golden file a reviewer or a DBA reads.

#include "StatementCatalog.h"
#include "support/Expect.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

// The grammar's answer for one statement. An empty `errors` list means the text was accepted. The
// tests match verdicts to statements by position, so `name` plays no part in the lookup.
struct Verdict
{
    QString name;
    QStringList errors; // "line:column message"
};

} // namespace

class tst_OracleGrammar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyStatementIsOracle();
    void faultsOnlyTheEmbeddedEngineAccepts_data();
    void faultsOnlyTheEmbeddedEngineAccepts();
    void goldenFileHoldsEveryText();

private:
    // Runs the grammar check; an empty list with `why` set when it could
    // not run.
    std::vector<Verdict> check(const std::vector<CatalogStatement> &statements, QString *why);
    const CatalogStatement &statement(const QString &name) const;

    // Filled once by initTestCase() and left unchanged afterwards; the verdict on entry i is
    // m_verdicts[i].
    std::vector<CatalogStatement> m_statements;
    // The verdicts on the statements, then on the faulty variants below, from
    // one run of the check (node takes a while to load the grammar).
    std::vector<Verdict> m_verdicts;
    // In the order of the `faults` table: the verdict on entry k is m_verdicts[m_statements.size()
    // + k].
    std::vector<CatalogStatement> m_faulty;
    // Empty when the check answered for each statement sent. A test must verify this before it
    // indexes m_verdicts, which may otherwise be empty or too short.
    QString m_checkFailure;
};

namespace {

// A real statement with one fault that SQLite lets through and Oracle does
// not: the check must catch each.
struct Fault
{
    const char *name;
    // Must equal a catalogue name exactly.
    const char *source; // the statement it starts from
    // Must occur in the source text, case included; each occurrence is replaced.
    const char *from;
    const char *to;
};

const Fault faults[] = {
    {"table alias with AS", "QuartersSql linhaProducao", "KORVA_PCP.LINHA_PRODUCAO l",
     "KORVA_PCP.LINHA_PRODUCAO AS l"},
    {"LIMIT", "GetLogotipoEmpresa", "GET_EMPRESA", "GET_EMPRESA LIMIT 1"},
    {"INSERT OR REPLACE", "InsertClausulaIn NUMERO", "INSERT INTO", "INSERT OR REPLACE INTO"},
    {"double-quoted text", "GetLogotipoEmpresa", "= KORVA.PKG_KORVA.GET_EMPRESA", "= \"1\""},
    {"DELETE with USING", "DeleteClausulaIn", "DELETE KORVA.CLAUSULA_IN",
     "DELETE FROM KORVA.CLAUSULA_IN USING KORVA.CLAUSULA_IN"},
};

} // namespace

// Qt runs this before the tests, and a failure or a skip here keeps all of them from running.
void tst_OracleGrammar::initTestCase()
{
    R120_NO_THROW(m_statements = StatementCatalog::collect());
    // the monitor saw what the session code sent: the set-up's three commands
    QVERIFY(statement("session set-up 3/3").text.contains("SET_EMPRESA"));
    // A missing node skips the whole test, the golden comparison included, while a missing bundle
    // is a failure, because the build is expected to install it.
    if (!QFile::exists(QStringLiteral(R120_NODE)))
        QSKIP("node is not installed (scripts/install-deps.sh installs nodejs and npm)");
    QVERIFY2(QFile::exists(QStringLiteral(R120_SQLGRAMMAR_BUNDLE)),
             "the grammar check is not installed: scripts/install-sqlgrammar.sh (the build runs "
             "it) failed or did not run");
    // The real statements go first and the faulty ones after them. With 40 statements, the fault
    // at index 2 gets verdict 42.
    std::vector<CatalogStatement> all = m_statements;
    for (const Fault &f : faults) {
        // A copy, so two faults can start from the same source. An unknown name gives an empty
        // text, which the next check rejects.
        CatalogStatement s = statement(QLatin1String(f.source));
        // Without this, a changed source statement would pass through replace() untouched, and the
        // fault test would be judging a valid text.
        QVERIFY2(s.text.contains(QLatin1String(f.from)),
                 qPrintable(QStringLiteral("%1 no longer holds %2").arg(f.source, f.from)));
        s.name = QLatin1String(f.name);
        s.text.replace(QLatin1String(f.from), QLatin1String(f.to));
        m_faulty.push_back(s);
        all.push_back(s);
    }
    // A failure is only stored here, so the golden file is still compared when the grammar check
    // could not run.
    m_verdicts = check(all, &m_checkFailure);
}

std::vector<Verdict> tst_OracleGrammar::check(const std::vector<CatalogStatement> &statements,
                                              QString *why)
{
    QJsonArray input;
    for (const CatalogStatement &s : statements)
        input.append(QJsonObject {{"name", s.name}, {"text", s.text}});
    QProcess node;
    node.start(QStringLiteral(R120_NODE), {QStringLiteral(R120_SQLGRAMMAR_BUNDLE)});
    // write() only buffers the data; it is sent while waitForFinished() runs. Closing the channel
    // then gives the script its end of input.
    node.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
    node.closeWriteChannel();
    // The limit is four minutes, in place of Qt's default of 30 seconds. The exit status is tested
    // before the exit code, which means something only after a normal exit.
    if (!node.waitForFinished(240000) || node.exitStatus() != QProcess::NormalExit
        || node.exitCode() != 0) {
        *why = QStringLiteral("the grammar check failed: ")
            + QString::fromUtf8(node.readAllStandardError());
        return {};
    }
    std::vector<Verdict> verdicts;
    // Output that is not a JSON array parses to an empty one, so it ends up as a count mismatch
    // below.
    for (const QJsonValue &v : QJsonDocument::fromJson(node.readAllStandardOutput()).array()) {
        Verdict verdict;
        verdict.name = v[QStringLiteral("name")].toString();
        for (const QJsonValue &e : v[QStringLiteral("errors")].toArray())
            verdict.errors << QStringLiteral("line %1, column %2: %3")
                                  .arg(e[QStringLiteral("line")].toInt())
                                  .arg(e[QStringLiteral("column")].toInt())
                                  .arg(e[QStringLiteral("message")].toString());
        verdicts.push_back(verdict);
    }
    // Callers index by position, so a short or long answer makes the verdicts unusable even though
    // they are still returned.
    if (verdicts.size() != statements.size())
        *why = QStringLiteral("the grammar check answered for %1 of %2 statements")
                   .arg(verdicts.size())
                   .arg(statements.size());
    return verdicts;
}

const CatalogStatement &tst_OracleGrammar::statement(const QString &name) const
{
    // The first match wins if a name occurs twice.
    for (const CatalogStatement &s : m_statements)
        if (s.name == name)
            return s;
    // Static, because the function returns a reference that must outlive the call.
    static const CatalogStatement none;
    return none;
}

void tst_OracleGrammar::everyStatementIsOracle()
{
    QVERIFY2(m_checkFailure.isEmpty(), qPrintable(m_checkFailure));
    // Rejections are gathered over the whole loop, so one run reports all of them with their
    // texts.
    QString rejected;
    for (size_t i = 0; i < m_statements.size(); ++i) {
        if (m_verdicts[i].errors.isEmpty())
            continue;
        rejected += QStringLiteral("\n-- %1: Oracle's grammar rejects\n%2\n   %3\n")
                        .arg(m_statements[i].name, m_statements[i].text,
                             m_verdicts[i].errors.join(QStringLiteral("\n   ")));
    }
    QVERIFY2(rejected.isEmpty(), qPrintable(rejected));
}

void tst_OracleGrammar::faultsOnlyTheEmbeddedEngineAccepts_data()
{
    // Each row carries only an index, which serves for both the verdict and the faulty text.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(sizeof faults / sizeof faults[0]); ++i)
        QTest::newRow(faults[i].name) << i;
}

void tst_OracleGrammar::faultsOnlyTheEmbeddedEngineAccepts()
{
    QFETCH(int, index);
    QVERIFY2(m_checkFailure.isEmpty(), qPrintable(m_checkFailure));
    const Verdict &v = m_verdicts.at(m_statements.size() + size_t(index));
    // Here an accepted text is the failure. Any error passes, whatever it says.
    QVERIFY2(!v.errors.isEmpty(), qPrintable("accepted:\n" + m_faulty.at(size_t(index)).text));
    // Logs what the grammar objected to, so a reader can see whether it was the intended fault.
    // The "%s" keeps percent signs in a message from being taken as format codes.
    qInfo("%s", qPrintable(v.errors.join(QStringLiteral("; "))));
}

void tst_OracleGrammar::goldenFileHoldsEveryText()
{
    const QString text = StatementCatalog::golden(m_statements);
    const QString path = QStringLiteral(R120_GOLDEN);
    // Being set is enough, whatever the value. The comparison below still runs, now against the
    // file just written.
    if (qEnvironmentVariableIsSet("R120_UPDATE_GOLDEN")) {
        // Local to this block, so it is flushed and closed before the same path is opened for
        // reading.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toUtf8());
    }
    QFile golden(path);
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(path + " is missing"));
    const QString stored = QString::fromUtf8(golden.readAll());
    // An exact comparison: both files are opened without text translation, so line endings count
    // too.
    if (stored != text) {
        QFile fresh(QDir::current().filePath(QStringLiteral("statements.sql")));
        QVERIFY(fresh.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fresh.write(text.toUtf8());
        QFAIL(qPrintable(QStringLiteral("the statement texts changed: compare %1 with %2, and "
                                        "run the test with R120_UPDATE_GOLDEN=1 to take them")
                             .arg(fresh.fileName(), path)));
    }
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_OracleGrammar)
#include "tst_oraclegrammar.moc"
