#include "platform/report/ReportTestSupport.h"
#include "support/Checks.h"

#include "devdb/demo/DemoPlant.h"
#include "devdb/server/KorvaServer.h"
#include "platform/db/DateTime.h"
#include "platform/report/Document.h"
#include "platform/report/PdfDevice.h"
#include "reports/quarters/run/QuartersRun.h"
#include "session/U_Global_Library.h"

#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

using namespace r120;
using namespace r120::report;
using namespace r120::report::test;

namespace {

constexpr double margin = 6.35; // page margins; band positions start there
constexpr double headerBottom = margin + 45; // the page header's band
const QString ellipsis = QString(QChar(0x2026));

// A status cell's text box on the page (the cell less its insets) and its
// text's designed size.
struct Cell
{
    double left;
    double width;
    double size;
};
const Cell carcassStatus {margin + 142.9 + 0.6, 54.5 - 1.2, 7};
const Cell summaryStatus {margin + 92.6 + 0.6, 34.7 - 1.2, 8};

} // namespace

// The report of the demo plant's busiest day, as scripts/demo.sh writes it:
// long statuses, a summary of several pages.
class tst_BusiestDay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyStatusPrintsWhole();
    void summaryHeadingsOnEverySummaryPage();

private:
    // Texts of a status column on the given pages: regular texts no larger
    // than the cell's that start in the cell, below the page header.
    std::vector<CellText> statusTexts(const Cell &cell, int from, int to) const;

    QTemporaryDir m_dir;
    devdb::DemoPlantOptions m_options;
    std::unique_ptr<session::TGlobal_Library> m_session;
    std::unique_ptr<quarters::QuartersDataSets> m_ds;
    std::unique_ptr<quarters::QuartersRun> m_run;
    std::shared_ptr<Document> m_doc;
    QStringList m_carcassStatuses; // every carcass row's, chamber by chamber
    QStringList m_summaryStatuses;
    int m_summaryPage = -1;
    QString m_pdfText;
};

void tst_BusiestDay::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // the demo's own plant (r120 demo-db's defaults)
    m_options.password = QStringLiteral("busy");
    m_options.rolePassword = QStringLiteral("busy-role");
    R120_CHECK(devdb::createDemoPlant(m_dir.path(), m_options));
    qputenv("R120_ROLE_PASSWORD", m_options.rolePassword.toUtf8());
    devdb::KorvaServer::install();

    m_session = std::make_unique<session::TGlobal_Library>();
    db::Connection &connection = m_session->DBXConnection;
    connection.setDatabase(QStringLiteral("sqlite:") + m_dir.path());
    connection.setUserName(m_options.userName);
    connection.setPassword(m_options.password);
    connection.setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
    R120_CHECK(connection.open());
    m_ds = std::make_unique<quarters::QuartersDataSets>(connection);
    m_run = std::make_unique<quarters::QuartersRun>(*m_ds);
    quarters::FilterPanel panel;
    panel.linhaProducao = 1;
    panel.dataAbate = db::datetime::fromDate(QDate(2026, 11, 30));
    panel.dataBase = *panel.dataAbate + 2;
    R120_CHECK(m_ds->openLinhaProducao());
    R120_CHECK(m_run->readPrintOption(1));
    R120_CHECK(m_run->prepare(panel));
    R120_CHECK(m_doc = m_run->generate());
    QVERIFY(m_doc->isComplete());

    // The data sets' rows, as the report walked them.
    db::DataSet &chambers = m_ds->cds_Relatorio;
    for (chambers.first(); !chambers.eof(); chambers.next()) {
        R120_CHECK(m_ds->openChamber(m_run->filters()));
        db::DataSet &rows = m_ds->cds_classificado;
        for (rows.first(); !rows.eof(); rows.next())
            m_carcassStatuses << rows.fieldByName(QStringLiteral("STATUS")).asString();
    }
    db::DataSet &summary = m_ds->cds_Resumo;
    for (summary.first(); !summary.eof(); summary.next())
        m_summaryStatuses << summary.fieldByName(QStringLiteral("STATUS")).asString();
    m_carcassStatuses.removeAll(QString());
    m_summaryStatuses.removeAll(QString());
    QVERIFY(m_carcassStatuses.size() > 1000);
    QVERIFY(m_summaryStatuses.size() > 100);

    m_summaryPage = pageOf(*m_doc, QStringLiteral("Desclassificadas Abate"));
    QVERIFY(m_summaryPage > 0);
    const QString pdf = m_dir.filePath("R120.pdf");
    R120_CHECK(PdfDevice::write(*m_doc, pdf));
    m_pdfText = runTool("pdftotext", {pdf, "-"});
    QVERIFY2(!m_pdfText.startsWith('<'), qPrintable(m_pdfText));
}

std::vector<CellText> tst_BusiestDay::statusTexts(const Cell &cell, int from, int to) const
{
    std::vector<CellText> out = columnTexts(*m_doc, from, to, cell.left, cell.width, headerBottom);
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&cell](const CellText &t) { return t.bold || t.size > cell.size; }),
              out.end());
    return out;
}

// Every status prints whole, in its column's one size, on as many lines as
// it needs; the PDF file carries each of its lines and no ellipsis.
void tst_BusiestDay::everyStatusPrintsWhole()
{
    struct Column
    {
        const char *name;
        Cell cell;
        int from;
        int to;
        const QStringList &statuses;
    };
    const Column columns[] = {
        {"carcass list", carcassStatus, 0, m_summaryPage, m_carcassStatuses},
        {"summary", summaryStatus, m_summaryPage, m_doc->pageCount(), m_summaryStatuses},
    };
    QVERIFY(!m_pdfText.contains(ellipsis));
    for (const Column &c : columns) {
        const std::vector<CellText> printed = statusTexts(c.cell, c.from, c.to);
        // one printed status per row of the data sets, in their order
        QCOMPARE(int(printed.size()), c.statuses.size());
        int wrapped = 0;
        for (size_t i = 0; i < printed.size(); ++i) {
            const CellText &t = printed[i];
            const QString &status = c.statuses[int(i)];
            const QString where = QStringLiteral("%1, page %2: \"%3\" for \"%4\"")
                                      .arg(QLatin1String(c.name))
                                      .arg(t.page + 1)
                                      .arg(t.lines.join('|'), status);
            QVERIFY2(t.text() == status, qPrintable(where));
            QVERIFY2(!t.clipped && t.right <= c.cell.left + c.cell.width + 0.011,
                     qPrintable(where));
            QVERIFY2(t.size == c.cell.size, qPrintable(where));
            wrapped += t.lines.size() > 1;
            for (const QString &line : t.lines)
                QVERIFY2(m_pdfText.contains(line), qPrintable(where));
        }
        qInfo("%s: %d statuses, %d on more than one line", c.name, int(printed.size()), wrapped);
    }
}

void tst_BusiestDay::summaryHeadingsOnEverySummaryPage()
{
    const QStringList headings {"Câmara",        "Banda", "Habilitação",
                                "Conforme Para", "Total", "Desclassificadas Abate"};
    const std::vector<CellText> rows
        = statusTexts(summaryStatus, m_summaryPage, m_doc->pageCount());
    int pagesWithRows = 0;
    for (int p = m_summaryPage; p < m_doc->pageCount(); ++p) {
        double firstRow = 1e9;
        for (const CellText &t : rows) {
            if (t.page == p)
                firstRow = std::min(firstRow, t.baseline);
        }
        if (firstRow == 1e9)
            continue; // the legend's end
        ++pagesWithRows;
        const auto printed = printedTexts(*m_doc, p);
        for (const QString &heading : headings) {
            // below the page header, above the page's first row
            bool found = false;
            for (const PrintedText &t : printed)
                found = found
                    || (t.text == heading && t.baseline > headerBottom && t.baseline < firstRow);
            QVERIFY2(found,
                     qPrintable(QStringLiteral("\"%1\" on page %2").arg(heading).arg(p + 1)));
        }
    }
    // the busiest day's summary runs over several pages
    QVERIFY2(pagesWithRows >= 3, qPrintable(QString::number(pagesWithRows)));
}

QTEST_GUILESS_MAIN(tst_BusiestDay)
#include "tst_busiestday.moc"
