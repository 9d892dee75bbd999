/*
 * Runs the command-line report program on a small demo plant and compares its workbook, CSV files
 * and printed PDF text with rows read straight from the same database. The set-up slot does the
 * costly part once: it creates the plant, runs the program, parses the outputs and walks the data
 * sets into shared members. The comparing tests then read those members, so they depend on the
 * set-up but not on each other. Another group builds small tables in memory and checks the cell,
 * CSV and workbook writers on chosen edge cases, without touching the plant.
 */
#include "XlsxReader.h"
#include "support/Checks.h"

#include "devdb/demo/DemoPlant.h"
#include "devdb/server/KorvaServer.h"
#include "platform/db/DateTime.h"
#include "reports/quarters/run/QuartersRun.h"
#include "reports/quarters/tables/CsvTables.h"
#include "reports/quarters/tables/XlsxTables.h"
#include "session/U_Global_Library.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The cell text test passes database values through QtTest's data table, which stores them as
// QVariant. The declaration has to stand at global scope and before the first use of the type.
Q_DECLARE_METATYPE(r120::db::Value)

using namespace r120;
using quarters::ColumnType;
using quarters::DataTable;

namespace {

// The position in this list is the cell index the tests use: 4 is the slaughter date, 10 to 12 the
// piece counts, 13 the status. Moving a heading means changing those indexes as well.
const QStringList carcassHeadings {
    "Câmara", "Maturação",    "Data Fechamento", "Data Abertura", "Data do Abate", "Lote",
    "Seq.",   "Banda",        "Sisbov",          "Habilitação",   "Traseiro",      "Dianteiro",
    "P.A.",   "Conforme Para"};
// The tests read the status at index 3 and the total at index 4.
const QStringList summaryHeadings {"Câmara",        "Banda", "Habilitação",
                                   "Conforme Para", "Total", "Desclassificadas Abate"};
const QStringList legendHeadings {"Sigla", "Descrição"};

// A carcass row as the data sets hold it.
struct CarcassRow
{
    QString camara;
    // Dates are day numbers held in a double, so adding 1 means the next day and a fraction is the
    // time of day.
    double dataAbate;
    double lote;
    double sequencia;
    QString status;
    double traseiro, dianteiro, pa;
};

// Numbers printed with the thousands point ("4.214").
double printedNumber(const QString &text)
{
    // Each point is dropped, so "4.214" becomes 4214. This fits whole numbers only: "1.5" would
    // read as 15. The copy is there because remove() changes the string it is called on.
    return QString(text).remove(QLatin1Char('.')).toDouble();
}

// Turns a column index counted from 0 into spreadsheet letters: 0 gives A, 13 gives N, 25 gives Z
// and 26 gives AA.
QString columnName(int column)
{
    QString name;
    // The letters have no zero, hence the minus one in each round. Index 26 starts as 27: 26 % 26
    // gives A and leaves 1, then 0 % 26 gives another A and leaves 0, which ends the loop.
    for (++column; column > 0; column = (column - 1) / 26)
        name.prepend(QChar('A' + (column - 1) % 26));
    return name;
}

} // namespace

// "r120 report --xlsx FILE --csv DIR" on a small demo plant: the files hold
// the rows of the report's data sets, and the totals the PDF prints.
class tst_ReportExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sheetsWithFrozenHeadingsAndFilters_data();
    void sheetsWithFrozenHeadingsAndFilters();
    void carcassRowsAsTheDataSetsAndThePdf();
    void summaryAndLegendAsTheDataSetsAndThePdf();
    void labelNumbersAsText();
    void csvFilesForABrazilianSpreadsheet();
    void cellTexts_data();
    void cellTexts();
    void csvQuotesWhatNeedsIt();
    void csvNeutralisesFormulas_data();
    void csvNeutralisesFormulas();
    void xlsxCellsTheSpreadsheetCanShow();
    void noOutputIsAnError();

private:
    int runCli(const QStringList &args, QString *err = nullptr);

    // Holds the demo database for the whole test; both temporary directories are deleted with the
    // test object.
    QTemporaryDir m_db;
    QTemporaryDir m_out;
    QString m_pdfText;
    // Kept in workbook order: 0 carcasses, 1 summary, 2 legend.
    std::vector<XlsxSheet> m_sheets;
    // Kept in the order the data sets were walked, so entry i is compared with sheet row i + 1,
    // below the headings.
    std::vector<CarcassRow> m_carcasses;
    std::vector<std::pair<QString, double>> m_summary; // status, total
    double m_summaryTotal = 0;
    QStringList m_legend;
};

// Runs the program with fixed database and filter arguments followed by `args`, and returns its
// exit code. A failed start, a timeout of two minutes or a crash gives -1. `err` is filled once
// the process has finished, and stays untouched if the wait fails.
int tst_ReportExport::runCli(const QStringList &args, QString *err)
{
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These variables reach the child process only, so the set-up has to put the role password
    // into its own environment before it connects.
    env.insert("R120_ROLE_PASSWORD", "role-pw");
    env.insert("R120_PASSWORD", "demo-pw");
    proc.setProcessEnvironment(env);
    // The line and the two dates must agree with the filter panel in initTestCase, or the files
    // and the data sets would describe different reports.
    proc.start(R120_CLI,
               QStringList {"report", "--database", "sqlite:" + m_db.path(), "--user", "DEMO",
                            "--line", "1", "--slaughter", "30/11/2026", "--base", "01/12/2026"}
                   + args);
    if (!proc.waitForFinished(120000))
        return -1;
    if (err)
        *err = QString::fromUtf8(proc.readAllStandardError());
    // After a crash the exit code means nothing, so it is not passed on.
    return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
}

// If a check fails here, QtTest runs none of the test functions, so they can index the sheets and
// vectors without checking that they were filled.
void tst_ReportExport::initTestCase()
{
    QVERIFY(m_db.isValid() && m_out.isValid());
    // These sizes keep the run short, but must still yield more than 50 carcass rows, more than 5
    // summary rows and at least two printed lots, as later checks demand.
    devdb::DemoPlantOptions options;
    options.headPerDay = 40;
    options.chambers = 3;
    options.days = 2;
    options.password = "demo-pw";
    options.rolePassword = "role-pw";
    R120_CHECK(devdb::createDemoPlant(m_db.path(), options));

    QString err;
    // A single run writes all three outputs, so differences between them cannot come from separate
    // runs.
    QCOMPARE(runCli({"--pdf", m_out.filePath("r120.pdf"), "--xlsx", m_out.filePath("r120.xlsx"),
                     "--csv", m_out.filePath("csv")},
                    &err),
             0);
    QProcess text;
    // The -layout option keeps the columns of a printed row on one text line, which the patterns
    // for the totals rely on; "-" sends the text to standard output.
    text.start("pdftotext", {"-layout", m_out.filePath("r120.pdf"), "-"});
    QVERIFY(text.waitForFinished(60000));
    m_pdfText = QString::fromUtf8(text.readAllStandardOutput());
    XlsxReader reader(m_out.filePath("r120.xlsx"));
    m_sheets = reader.sheets();
    QVERIFY2(reader.error().isEmpty(), qPrintable(reader.error()));
    QCOMPARE(int(m_sheets.size()), 3);

    // The data sets, walked here as the report walks them.
    qputenv("R120_ROLE_PASSWORD", "role-pw");
    devdb::KorvaServer::install();
    session::TGlobal_Library session;
    db::Connection &connection = session.DBXConnection;
    connection.setDatabase("sqlite:" + m_db.path());
    connection.setUserName("DEMO");
    connection.setPassword("demo-pw");
    connection.setParam("DEFAULT COMPANY", "1");
    quarters::QuartersDataSets ds(connection);
    quarters::QuartersRun run(ds);
    quarters::FilterPanel panel;
    panel.linhaProducao = 1;
    // The same slaughter date as on the command line; the base date is one day later, 01/12/2026.
    panel.dataAbate = db::datetime::fromDate(QDate(2026, 11, 30));
    panel.dataBase = *panel.dataAbate + 1;
    R120_CHECK(run.prepare(panel));
    db::DataSet &chambers = ds.cds_Relatorio;
    // A chamber can appear in several rows of the outer data set. Only its first row opens it,
    // otherwise its carcasses would be collected twice: ids 1, 1, 2 open two chambers.
    QSet<double> seen;
    for (chambers.first(); !chambers.eof(); chambers.next()) {
        if (seen.contains(chambers.fieldByName("ID_CAMARA").asFloat()))
            continue;
        seen.insert(chambers.fieldByName("ID_CAMARA").asFloat());
        R120_CHECK(ds.openChamber(run.filters()));
        db::DataSet &rows = ds.cds_classificado;
        // Chamber name and slaughter date come from the outer row and the other fields from the
        // inner one, so the outer cursor must not move during this loop.
        for (rows.first(); !rows.eof(); rows.next())
            m_carcasses.push_back({chambers.fieldByName("CAMARA").asString(),
                                   chambers.fieldByName("DATA_ABATE").asFloat(),
                                   rows.fieldByName("SEQ_LOTE").asFloat(),
                                   rows.fieldByName("SEQUENCIA_ABATE").asFloat(),
                                   rows.fieldByName("STATUS").asString(),
                                   rows.fieldByName("QTDE_TRASEIRO").asFloat(),
                                   rows.fieldByName("QTDE_DIANTEIRO").asFloat(),
                                   rows.fieldByName("QTDE_PA").asFloat()});
    }
    R120_CHECK(ds.openResumo(run.filters()));
    for (ds.cds_Resumo.first(); !ds.cds_Resumo.eof(); ds.cds_Resumo.next()) {
        m_summary.emplace_back(ds.cds_Resumo.fieldByName("STATUS").asString(),
                               ds.cds_Resumo.fieldByName("TOTAL_CAMARA").asFloat());
        m_summaryTotal += m_summary.back().second;
    }
    R120_CHECK(run.report().CarregarLegenda());
    R120_CHECK(ds.openLegenda());
    for (ds.cds_Legenda.first(); !ds.cds_Legenda.eof(); ds.cds_Legenda.next())
        m_legend << ds.cds_Legenda.fieldByName("SIGLA").asString();
    // The comparisons loop over these lists, so an empty list would let them pass without checking
    // a thing.
    QVERIFY(m_carcasses.size() > 50);
    QVERIFY(m_summary.size() > 5);
    QVERIFY(!m_legend.isEmpty());
}

void tst_ReportExport::sheetsWithFrozenHeadingsAndFilters_data()
{
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("headings");
    QTest::newRow("carcasses") << 0 << "Carcaças" << carcassHeadings;
    QTest::newRow("summary") << 1 << "Resumo" << summaryHeadings;
    QTest::newRow("legend") << 2 << "Legenda" << legendHeadings;
}

void tst_ReportExport::sheetsWithFrozenHeadingsAndFilters()
{
    QFETCH(int, sheet);
    QFETCH(QString, name);
    QFETCH(QStringList, headings);
    const XlsxSheet &s = m_sheets[size_t(sheet)];
    QCOMPARE(s.name, name);
    QVERIFY(!s.rows.empty());
    QStringList read;
    for (const XlsxCell &c : s.rows[0])
        read << c.text;
    QCOMPARE(read, headings);
    QVERIFY(s.frozenHeading);
    // The filter spans the headings and all rows. With 14 headings and 81 rows, the heading row
    // included, the range is A1:N81.
    QCOMPARE(s.autoFilter,
             QStringLiteral("A1:%1%2").arg(columnName(headings.size() - 1)).arg(s.rows.size()));
    // every column at least as wide as its heading and its longest text
    QCOMPARE(int(s.widths.size()), headings.size());
    for (int c = 0; c < headings.size(); ++c) {
        int longest = headings[c].size();
        for (const auto &row : s.rows) {
            // A row may hold fewer cells than there are headings, hence the bounds check. Number
            // cells are left out of the measure.
            if (c < int(row.size()) && !row[size_t(c)].isNumber)
                longest = std::max(longest, int(row[size_t(c)].text.size()));
        }
        QVERIFY2(s.widths[size_t(c)] >= longest,
                 qPrintable(QStringLiteral("%1: %2 < %3")
                                .arg(headings[c])
                                .arg(s.widths[size_t(c)])
                                .arg(longest)));
    }
}

void tst_ReportExport::carcassRowsAsTheDataSetsAndThePdf()
{
    const XlsxSheet &s = m_sheets[0];
    // The heading row is not a carcass, hence the minus one.
    QCOMPARE(int(s.rows.size()) - 1, int(m_carcasses.size()));
    double sums[3] = {0, 0, 0};
    for (size_t i = 0; i < m_carcasses.size(); ++i) {
        const CarcassRow &e = m_carcasses[i];
        const auto &row = s.rows[i + 1];
        QCOMPARE(row.size(), size_t(14));
        QCOMPARE(row[0].text, e.camara);
        // dates and numbers are typed cells
        QVERIFY(row[2].isNumber && row[2].format == "dd/mm/yyyy hh:mm:ss");
        QVERIFY(row[4].isNumber && row[4].format == "dd/mm/yyyy");
        // QCOMPARE on doubles tolerates a tiny relative difference, so this is not a bit-for-bit
        // comparison.
        QCOMPARE(row[4].number, e.dataAbate);
        QVERIFY(row[5].isNumber && row[6].isNumber);
        QCOMPARE(row[5].number, e.lote);
        QCOMPARE(row[6].number, e.sequencia);
        QVERIFY(!row[8].isNumber); // Sisbov is an identifier
        QCOMPARE(row[13].text, e.status);
        for (int k = 0; k < 3; ++k) {
            QVERIFY(row[size_t(10 + k)].isNumber);
            sums[k] += row[size_t(10 + k)].number;
        }
    }
    double expected[3] = {0, 0, 0};
    for (const CarcassRow &e : m_carcasses) {
        expected[0] += e.traseiro;
        expected[1] += e.dianteiro;
        expected[2] += e.pa;
    }
    QCOMPARE(sums[0], expected[0]);
    QCOMPARE(sums[1], expected[1]);
    QCOMPARE(sums[2], expected[2]);

    // The PDF's lot totals: rows, hind quarters, fore quarters, P.A.
    const QRegularExpression total(
        QStringLiteral("TOTAL:\\s+([\\d.]+)\\s+([\\d.]+)\\s+([\\d.]+)\\s+([\\d.]+)"));
    double pdf[4] = {0, 0, 0, 0};
    int lots = 0;
    // Each match is one lot's total line, and the loop step counts it. Lots printed as "1.040" and
    // "20" rows add up to 1060, which must equal the number of carcasses.
    for (auto it = total.globalMatch(m_pdfText); it.hasNext(); ++lots) {
        const auto m = it.next();
        for (int k = 0; k < 4; ++k)
            pdf[k] += printedNumber(m.captured(k + 1));
    }
    // With a single lot, the check would not show that the lots add up to the whole report.
    QVERIFY(lots > 1);
    QCOMPARE(pdf[0], double(m_carcasses.size()));
    QCOMPARE(pdf[1], sums[0]);
    QCOMPARE(pdf[2], sums[1]);
    QCOMPARE(pdf[3], sums[2]);
}

void tst_ReportExport::summaryAndLegendAsTheDataSetsAndThePdf()
{
    const XlsxSheet &summary = m_sheets[1];
    QCOMPARE(int(summary.rows.size()) - 1, int(m_summary.size()));
    double total = 0;
    for (size_t i = 0; i < m_summary.size(); ++i) {
        const auto &row = summary.rows[i + 1];
        QCOMPARE(row[3].text, m_summary[i].first);
        QVERIFY(row[4].isNumber && row[4].format == "#,##0");
        QCOMPARE(row[4].number, m_summary[i].second);
        total += row[4].number;
    }
    QCOMPARE(total, m_summaryTotal);
    // The pattern is case-sensitive and has no colon, so the lots' "TOTAL:" lines do not match.
    // The second number must be present, but only the first is compared.
    const QRegularExpression printed(QStringLiteral("\\n\\s*Total\\s+([\\d.]+)\\s+([\\d.]+)"));
    const auto m = printed.match(m_pdfText);
    QVERIFY2(m.hasMatch(), qPrintable(m_pdfText.right(2000)));
    QCOMPARE(printedNumber(m.captured(1)), total);

    const XlsxSheet &legend = m_sheets[2];
    QStringList codes;
    // Code and description must follow each other in the PDF with nothing but white space between
    // and around them. Both are escaped because they may contain characters with a meaning in a
    // pattern.
    for (size_t i = 1; i < legend.rows.size(); ++i) {
        codes << legend.rows[i][0].text;
        QVERIFY(m_pdfText.contains(QRegularExpression(
            "\\n\\s*" + QRegularExpression::escape(legend.rows[i][0].text) + "\\s+"
            + QRegularExpression::escape(legend.rows[i][1].text) + "\\s*\\n")));
    }
    // Comparing the lists checks the order of the codes as well as their presence.
    QCOMPARE(codes, m_legend);
}

void tst_ReportExport::labelNumbersAsText()
{
    // With --labels the piece columns hold the label numbers the PDF prints.
    const QString file = m_out.filePath("labels.xlsx");
    QString err;
    QCOMPARE(runCli({"--labels", "--xlsx", file}, &err), 0);
    XlsxReader reader(file);
    const auto sheets = reader.sheets();
    QVERIFY2(reader.error().isEmpty(), qPrintable(reader.error()));
    const XlsxSheet &s = sheets.at(0);
    QCOMPARE(int(s.rows.size()) - 1, int(m_carcasses.size()));
    for (size_t i = 0; i < m_carcasses.size(); ++i) {
        const auto &row = s.rows[i + 1];
        // The counts come from the data sets, not from this file, which has labels in their place.
        // A row with 2 hind and 0 fore quarters needs text in column 10 and an empty column 11.
        const double counts[3]
            = {m_carcasses[i].traseiro, m_carcasses[i].dianteiro, m_carcasses[i].pa};
        for (int k = 0; k < 3; ++k) {
            // Trailing empty cells may be absent from a row; a default cell then stands in for
            // them and must pass as empty text.
            const XlsxCell cell = size_t(10 + k) < row.size() ? row[size_t(10 + k)] : XlsxCell();
            QVERIFY(!cell.isNumber);
            // a label where the row has pieces of that type
            QCOMPARE(!cell.text.isEmpty(), counts[k] > 0);
        }
    }
}

void tst_ReportExport::csvFilesForABrazilianSpreadsheet()
{
    const QDir dir(m_out.filePath("csv"));
    // The listing is sorted by name and must match exactly, so a stray extra file fails the test
    // too.
    QCOMPARE(dir.entryList(QDir::Files, QDir::Name),
             QStringList({"carcacas.csv", "legenda.csv", "resumo.csv"}));
    const struct
    {
        const char *file;
        QStringList headings;
        int rows;
    } files[] = {{"carcacas.csv", carcassHeadings, int(m_carcasses.size())},
                 {"resumo.csv", summaryHeadings, int(m_summary.size())},
                 {"legenda.csv", legendHeadings, m_legend.size()}};
    for (const auto &f : files) {
        QFile file(dir.filePath(f.file));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The UTF-8 byte order mark tells a spreadsheet the encoding, so accented headings read
        // correctly. Its three bytes are skipped below with mid(3).
        QVERIFY2(bytes.startsWith("\xEF\xBB\xBF"), f.file);
        QVERIFY(bytes.endsWith("\r\n"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
        // Splitting leaves an empty piece after the final line break: 80 rows and a heading give
        // 82 pieces, and 82 - 1 equals 80 + 1.
        QCOMPARE(lines.size() - 1, f.rows + 1); // the last line break ends the file
        // A plain split works only while no field contains a semicolon, so the demo data must not
        // need quoted ones here.
        QCOMPARE(lines[0].split(';'), f.headings);
        for (int i = 1; i <= f.rows; ++i)
            QCOMPARE(lines[i].split(';').size(), f.headings.size());
    }
    // dates as dd/mm/yyyy, as the spreadsheet reads them
    QFile carcasses(dir.filePath("carcacas.csv"));
    QVERIFY(carcasses.open(QIODevice::ReadOnly));
    const QStringList first = QString::fromUtf8(carcasses.readAll()).split("\r\n")[1].split(';');
    // Only the shape of the closing time is checked; the slaughter date below is known from the
    // filter and is compared in full.
    QVERIFY2(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                 .match(first[2])
                 .hasMatch(),
             qPrintable(first[2]));
    QCOMPARE(first[4], QString("30/11/2026"));
    QCOMPARE(first[13], m_carcasses[0].status);
}

// The column type travels as an int and is cast back in cellTexts, so the value type alone needs a
// metatype. The fractions used, .5 and .125, are exact in binary, so no rounding can blur the
// expected texts.
void tst_ReportExport::cellTexts_data()
{
    QTest::addColumn<db::Value>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole number") << db::Value::fromDouble(1234) << int(ColumnType::Count)
                                  << "1234";
    QTest::newRow("decimal comma")
        << db::Value::fromDouble(1.5) << int(ColumnType::Number) << "1,5";
    QTest::newRow("negative decimal")
        << db::Value::fromDouble(-1234.125) << int(ColumnType::Number) << "-1234,125";
    QTest::newRow("null") << db::Value::null() << int(ColumnType::Number) << "";
    QTest::newRow("date") << db::Value::fromDateTime(db::datetime::fromDate(QDate(2026, 11, 30)))
                          << int(ColumnType::Date) << "30/11/2026";
    // 0.75 of a day is 18 hours, hence 18:00:00.
    QTest::newRow("date-time") << db::Value::fromDateTime(
        db::datetime::fromDate(QDate(2026, 11, 30)) + 0.75)
                               << int(ColumnType::DateTime) << "30/11/2026 18:00:00";
    QTest::newRow("text") << db::Value::fromString("EUA/MI") << int(ColumnType::Text) << "EUA/MI";
}

void tst_ReportExport::cellTexts()
{
    QFETCH(db::Value, value);
    QFETCH(int, type);
    QFETCH(QString, text);
    QCOMPARE(DataTable::text(value, ColumnType(type)), text);
}

void tst_ReportExport::csvQuotesWhatNeedsIt()
{
    DataTable t;
    t.columns = {{"Descrição", ColumnType::Text}, {"Peso", ColumnType::Number}};
    t.rows.push_back({db::Value::fromString("a;b"), db::Value::fromDouble(2.25)});
    // Inner quotes are doubled and the whole field is quoted. The null leaves nothing after the
    // separator, so the line ends in a semicolon.
    t.rows.push_back({db::Value::fromString("diz \"oi\""), db::Value::null()});
    const QByteArray csv = quarters::CsvTables::toCsv(t);
    QCOMPARE(QString::fromUtf8(csv.mid(3)),
             QString("Descrição;Peso\r\n\"a;b\";2,25\r\n\"diz \"\"oi\"\"\";\r\n"));
}

// A text starting with =, +, -, @, a tab or a carriage return gets a leading apostrophe, so a
// spreadsheet shows it instead of evaluating it.
void tst_ReportExport::csvNeutralisesFormulas_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("formula") << "=1+1"
                             << "'=1+1";
    // The apostrophe is added before the quoting, so it ends up inside the outer quotes.
    QTest::newRow("link") << "=HYPERLINK(\"http://x\")"
                          << "\"'=HYPERLINK(\"\"http://x\"\")\"";
    QTest::newRow("command") << "=cmd|' /C calc'!A0"
                             << "'=cmd|' /C calc'!A0";
    QTest::newRow("plus") << "+1+2"
                          << "'+1+2";
    QTest::newRow("minus") << "-2+3"
                           << "'-2+3";
    QTest::newRow("at") << "@SUM(A1)"
                        << "'@SUM(A1)";
    QTest::newRow("tab") << "\t=1"
                         << "'\t=1";
    // A carriage return also forces quotes, since it could be taken for a line break; the tab
    // above does not.
    QTest::newRow("carriage return") << "\r=1"
                                     << "\"'\r=1\"";
    // Only the first character counts: an equals sign further in changes nothing.
    QTest::newRow("inside, harmless") << "EUA=MI"
                                      << "EUA=MI";
}

void tst_ReportExport::csvNeutralisesFormulas()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    DataTable t;
    t.columns = {{"Descrição", ColumnType::Text}, {"Peso", ColumnType::Number}};
    // a negative number is a number: untouched
    t.rows.push_back({db::Value::fromString(text), db::Value::fromDouble(-2.5)});
    const QByteArray csv = quarters::CsvTables::toCsv(t);
    QCOMPARE(QString::fromUtf8(csv.mid(3)), "Descrição;Peso\r\n" + field + ";-2,5\r\n");
}

void tst_ReportExport::xlsxCellsTheSpreadsheetCanShow()
{
    DataTable t;
    t.name = "Teste";
    t.columns = {{"Texto", ColumnType::Text}, {"Data", ColumnType::Date}};
    const double day = db::datetime::fromDate(QDate(2026, 11, 30));
    // The NUL is added as a QChar because a string literal converted to QString would end at it.
    // XML cannot carry the character, so the written text has U+FFFD in its place.
    t.rows.push_back({db::Value::fromString(QString("antes") + QChar(0) + "depois"),
                      db::Value::fromDateTime(day)});
    t.rows.push_back({db::Value::fromString("cedo"),
                      db::Value::fromDateTime(db::datetime::fromDate(QDate(1800, 1, 2)))});
    QByteArray bytes;
    R120_CHECK(bytes = quarters::XlsxTables::toXlsx({t}));
    QTemporaryDir dir;
    QFile file(dir.filePath("t.xlsx"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out the buffered bytes before the reader opens the same path.
    file.close();
    XlsxReader reader(file.fileName());
    const std::vector<XlsxSheet> sheets = reader.sheets();
    QVERIFY2(reader.error().isEmpty(), qPrintable(reader.error()));
    // Row 0 holds the headings, so the two data rows are 1 and 2.
    const auto &rows = sheets.at(0).rows;
    // the text after a NUL stays
    QCOMPARE(rows.at(1).at(0).text, QString("antes") + QChar(0xFFFD) + "depois");
    QVERIFY(rows.at(1).at(1).isNumber);
    QCOMPARE(rows.at(1).at(1).number, day);
    // a date before the spreadsheet's calendar: its text, not a wrong date
    QVERIFY(!rows.at(2).at(1).isNumber);
    QCOMPARE(rows.at(2).at(1).text, QString("02/01/1800"));
}

void tst_ReportExport::noOutputIsAnError()
{
    QString err;
    // Exit code 2 comes from the program itself; a crash or timeout would show as -1.
    QCOMPARE(runCli({}, &err), 2);
    QVERIFY2(err.contains("informe --pdf, --xlsx ou --csv"), qPrintable(err));
}

// This main creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_ReportExport)
#include "tst_reportexport.moc"
