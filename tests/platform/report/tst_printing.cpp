/*
 * Checks the output that PainterDevice draws from a generated document. One test prints a
 * four-page report through Qt's PDF printer with different page ranges and reads the file back
 * with pdfinfo and pdftotext; the other draws a page into an image and measures where the ink
 * falls. QPrinter and text painting need a GUI application, hence QTEST_MAIN at the end.
 */
#include "ReportTestSupport.h"

#include "platform/report/DataText.h"
#include "platform/report/Generator.h"
#include "platform/report/Label.h"
#include "platform/report/PainterDevice.h"
#include "platform/report/Report.h"
#include "platform/report/Shape.h"
#include "platform/report/SystemVariable.h"
#include "platform/report/TablePipeline.h"

#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace r120::report;
using namespace r120::report::test;
using r120::db::Value;

namespace {

// Four pages, each naming itself.
std::shared_ptr<Document> fourPages()
{
    // rows and report are gone once the function returns, so the document must not depend on them.
    TablePipeline rows({"T"});
    for (int i = 0; i < 4; ++i)
        rows.addRow({Value::fromString(QStringLiteral("Conteúdo %1").arg(i + 1))});
    Report report;
    report.setPipeline(&rows);
    auto &detail = report.addBand(Band::Type::Detail, "detail", 20);
    // One page per row. The first row takes page 1 without a blank page ahead of it, so four rows
    // give exactly four pages.
    detail.setStartsNewPage(true);
    detail.add<DataText>("text", "T").setGeometry(0, 0, 80, 10);
    auto &footer = report.addBand(Band::Type::PageFooter, "footer", 5);
    footer.add<SystemVariable>("page").setGeometry(100, 0, 90, 5);
    return Generator::generate(report);
}

// Columns of a page image that hold ink (darker than mid grey).
QPair<int, int> inkColumns(const QImage &img, int top, int bottom)
{
    // Start values for a strip without ink: the result is then {width, -1}, which fails the range
    // checks of the caller. Row top is included, row bottom is not.
    int first = img.width();
    int last = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (qGray(img.pixel(x, y)) < 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

} // namespace

class tst_Printing : public QObject
{
    Q_OBJECT
private slots:
    void pageRange_data();
    void pageRange();
    void drawsAtItsPlace();
};

void tst_Printing::pageRange_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("pages 2 to 3") << 2 << 3 << QStringList {"Conteúdo 2", "Conteúdo 3"};
    // 0 to 0 stands for no range: the test then leaves the printer's range unset.
    QTest::newRow("every page") << 0 << 0
                                << QStringList {"Conteúdo 1", "Conteúdo 2", "Conteúdo 3",
                                                "Conteúdo 4"};
    // The range is cut at the last page: 4 to 9 prints page 4 alone, with no blank pages.
    QTest::newRow("past the end") << 4 << 9 << QStringList {"Conteúdo 4"};
}

void tst_Printing::pageRange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, printed);
    const auto doc = fourPages();
    QCOMPARE(doc->pageCount(), 4);
    QTemporaryDir dir;
    const QString path = dir.filePath("printed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    if (from > 0) {
        // As the print dialog leaves a chosen range.
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
    }
    PainterDevice::print(*doc, printer);

    const QString info = runTool("pdfinfo", {path});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages: +%1\\n").arg(printed.size()))),
             qPrintable(info));
    QVERIFY(info.contains(QStringLiteral("A4")));
    const QString text = runTool("pdftotext", {path, "-"});
    QStringList found;
    // Looks for all four texts, so a page outside the range shows up in found and fails the
    // comparison.
    for (int i = 1; i <= 4; ++i) {
        if (text.contains(QStringLiteral("Conteúdo %1").arg(i)))
            found << QStringLiteral("Conteúdo %1").arg(i);
    }
    QCOMPARE(found, printed);
    // Page numbers are those of the report, not of the printout.
    QVERIFY(text.contains(QStringLiteral("Página %1 de 4").arg(printed.first().right(1))));
}

void tst_Printing::drawsAtItsPlace()
{
    Report report;
    PageSetup &s = report.pageSetup();
    // Without margins, report millimetres are page millimetres, and at 10 pixels each the box
    // covers columns 200 to 600 and rows 300 to 400.
    s.leftMargin = s.topMargin = s.rightMargin = s.bottomMargin = 0;
    auto &title = report.addBand(Band::Type::Title, "title", 60);
    auto &box = title.add<Shape>("box");
    box.setGeometry(20, 30, 40, 10);
    box.setFillColor(Qt::black);
    box.setPenWidth(0);
    auto &right = title.add<Label>("right", "8888");
    right.setGeometry(100, 0, 50, 10);
    right.setAlignment(HAlign::Right);
    right.font().size = 20;
    auto &left = title.add<Label>("left", "8888");
    left.setGeometry(100, 12, 50, 10);
    left.font().size = 20;
    const auto doc = Generator::generate(report);

    const double scale = 10; // pixels per millimetre
    QImage img(2100, 700, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    PainterDevice::drawPage(painter, *doc, 0, scale);
    painter.end();

    QCOMPARE(qGray(img.pixel(250, 350)), 0); // inside the box
    QCOMPARE(qGray(img.pixel(195, 350)), 255); // left of it
    QCOMPARE(qGray(img.pixel(250, 405)), 255); // below it
    // The right-aligned text ends at its box's edge (150 mm), the
    // left-aligned one starts at 100 mm; each glyph keeps a small side
    // bearing.
    const auto rightInk = inkColumns(img, 0, 100);
    QVERIFY2(rightInk.second <= 1500 && rightInk.second >= 1490,
             qPrintable(QString::number(rightInk.second)));
    // The labels lie at 0 to 10 mm and 12 to 22 mm from the top, so the two strips do not overlap
    // and each holds the ink of one label.
    const auto leftInk = inkColumns(img, 120, 220);
    QVERIFY2(leftInk.first >= 1000 && leftInk.first <= 1010,
             qPrintable(QString::number(leftInk.first)));
    // Both are as wide as the layout measured.
    const DisplayItem &text = doc->page(0).content().items()[1];
    QVERIFY(qAbs((rightInk.second - rightInk.first) - (leftInk.second - leftInk.first)) <= 2);
    // The ink is a little narrower than the measured width, which includes the side bearings. Four
    // Helvetica digits of 0.556 em at 20 pt are 15.7 mm, or 157 pixels, so some 15 pixels may be
    // missing.
    QVERIFY(qAbs((leftInk.second - leftInk.first) - text.w * scale) < 0.1 * text.w * scale);
}

QTEST_MAIN(tst_Printing)
#include "tst_printing.moc"
