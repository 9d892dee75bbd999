/*
 * Writes an 80-row list as a PDF and checks the result from outside, mostly by reading it back
 * with tools such as pdftotext and pdffonts. ListReport builds the report, Generator lays it out
 * into a document and PdfDevice writes that document to a file or a byte array. Qt Test runs
 * initTestCase first, which the text, alignment, font and bookmark tests need because they share
 * the list it writes, through m_listPdf. The remaining tests generate their own documents.
 */
#include "ReportTestSupport.h"

#include "platform/report/DataText.h"
#include "platform/report/Generator.h"
#include "platform/report/Image.h"
#include "platform/report/Label.h"
#include "platform/report/PdfDevice.h"
#include "platform/report/Report.h"
#include "platform/report/SystemVariable.h"
#include "platform/report/TablePipeline.h"
#include "platform/report/Units.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

using namespace r120::report;
using namespace r120::report::test;
using r120::db::Value;

namespace {

// A two-page list: a centred heading, rows of a name and a right-aligned
// count, a group per region and "Página N de M" in the footer.
struct ListReport
{
    // Declared before report, which is handed its address in setPipeline: members are destroyed in
    // reverse order, so the rows outlive the report that points to them.
    TablePipeline rows {QStringList {"REGIAO", "NOME", "QTDE"}};
    Report report;

    ListReport()
    {
        // Rows 0 to 49 are Norte and 50 to 79 Sul, already sorted, so a region forms one unbroken
        // group. The counts run from 0 to 79 * 1234 = 97486, with and without a thousands
        // separator.
        for (int i = 0; i < 80; ++i)
            rows.addRow(
                {Value::fromString(i < 50 ? QStringLiteral("Norte") : QStringLiteral("Sul")),
                 Value::fromString(QStringLiteral("Câmara %1").arg(i, 2, 10, QLatin1Char('0'))),
                 Value::fromInt32(i * 1234)});
        report.setPipeline(&rows);
        auto &header = report.addBand(Band::Type::PageHeader, "header", 10);
        auto &title = header.add<Label>("title", QStringLiteral("Disponibilidade de Quartos"));
        title.setGeometry(0, 0, 197, 8);
        title.setAlignment(HAlign::Center);
        title.font().size = 14;
        title.font().bold = true;
        auto &group = report.addGroup("group", "REGIAO");
        group.header().setHeight(7);
        group.header().add<DataText>("region", "REGIAO").setGeometry(0, 0, 60, 7);
        auto &detail = report.addBand(Band::Type::Detail, "detail", 5);
        detail.add<DataText>("name", "NOME").setGeometry(0, 0, 60, 5);
        auto &count = detail.add<DataText>("count", "QTDE");
        count.setGeometry(100, 0, 40, 5);
        count.setAlignment(HAlign::Right);
        count.setDisplayFormat("#,0;-#,0");
        count.frame().sides = Frame::All;
        auto &footer = report.addBand(Band::Type::PageFooter, "footer", 5);
        auto &page
            = footer.add<SystemVariable>("page", SystemVariable::Variable::PageSetDescription);
        page.setGeometry(150, 0, 47, 5);
        page.setAlignment(HAlign::Right);
    }
};

} // namespace

class tst_PdfDevice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void textInReadingOrder();
    void numbersAlignAsLaidOut();
    void standardFontsNotEmbedded();
    void compressedWithBookmarks();
    void images();
    void pageRange();
    void unwritableFile();
    void releasingPagesWritesTheSameFile();

private:
    QTemporaryDir m_dir;
    QString m_listPdf;
};

void tst_PdfDevice::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ListReport list;
    const auto doc = Generator::generate(list.report);
    QCOMPARE(doc->pageCount(), 2);
    m_listPdf = m_dir.filePath("list.pdf");
    PdfDevice::write(*doc, m_listPdf);
}

void tst_PdfDevice::textInReadingOrder()
{
    const QString text = runTool("pdftotext", {"-layout", m_listPdf, "-"});
    const QStringList pages = text.split(QLatin1Char('\f'));
    // pdftotext ends a page with a form feed, so two pages split into three parts, the last one
    // empty; hence at least two rather than exactly two.
    QVERIFY2(pages.size() >= 2, qPrintable(text));
    QStringList first;
    for (const QString &line : pages[0].split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            first << line.simplified();
    }
    QCOMPARE(first.value(0), QStringLiteral("Disponibilidade de Quartos"));
    QCOMPARE(first.value(1), QStringLiteral("Norte"));
    QCOMPARE(first.value(2), QStringLiteral("Câmara 00 0"));
    QCOMPARE(first.value(3), QStringLiteral("Câmara 01 1.234"));
    // Title and region take the first two lines, so row i is at index i + 2: index 12 is row 10,
    // whose 12340 prints as 12.340.
    QCOMPARE(first.value(12), QStringLiteral("Câmara 10 12.340"));
    QCOMPARE(first.last(), QStringLiteral("Página 1 de 2"));
    // Every row once, in order, over both pages.
    const QRegularExpression row(QStringLiteral("Câmara (\\d\\d) +([\\d.]+)"));
    int expected = 0;
    auto it = row.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        QCOMPARE(m.captured(1).toInt(), expected);
        // A dot goes after a digit when a whole number of three-digit groups follows it up to the
        // end: 97486 becomes 97.486, and 0 stays as it is.
        QCOMPARE(m.captured(2),
                 QString::number(expected * 1234)
                     .replace(QRegularExpression("(\\d)(?=(\\d{3})+$)"), "\\1."));
        ++expected;
    }
    QCOMPARE(expected, 80);
    QVERIFY(pages[1].contains(QStringLiteral("Página 2 de 2")));
    QVERIFY(pages[1].contains(QStringLiteral("Sul")));
}

void tst_PdfDevice::numbersAlignAsLaidOut()
{
    // The reader measures the standard font as the layout did, so the
    // right-aligned counts end exactly at the box's right edge.
    const QString html = runTool("pdftotext", {"-bbox", "-f", "1", "-l", "1", m_listPdf, "-"});
    const QRegularExpression word(QStringLiteral("xMax=\"([\\d.]+)\"[^>]*>([\\d.]+)</word>"));
    // Left margin, box offset and box width in millimetres: 146.35 mm is about 414.85 pt, the unit
    // of the -bbox coordinates.
    const double rightEdge = units::mmToPt(6.35 + 100 + 40);
    int counted = 0;
    auto it = word.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        // Only the count column: the footer's page number lies far to the right.
        if (qAbs(m.captured(1).toDouble() - rightEdge) > 30)
            continue;
        QVERIFY2(qAbs(m.captured(1).toDouble() - rightEdge) < 0.05, qPrintable(m.captured(0)));
        ++counted;
    }
    QVERIFY(counted > 40);
}

void tst_PdfDevice::standardFontsNotEmbedded()
{
    const QString fonts = runTool("pdffonts", {m_listPdf});
    // The first two lines of pdffonts are the column titles and a rule. Two fonts remain: the
    // regular one and the bold one of the heading.
    QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QCOMPARE(rows.size(), 2);
    for (const QString &row : rows) {
        // The font type "Type 1" splits into two fields, so the encoding is field 3 and the
        // embedded flag field 4.
        const QStringList cols = row.simplified().split(QLatin1Char(' '));
        QVERIFY2(cols.value(0) == QLatin1String("Helvetica")
                     || cols.value(0) == QLatin1String("Helvetica-Bold"),
                 qPrintable(row));
        QCOMPARE(cols.value(3), QStringLiteral("WinAnsi"));
        QCOMPARE(cols.value(4), QStringLiteral("no")); // not embedded
    }
}

void tst_PdfDevice::compressedWithBookmarks()
{
    QFile file(m_listPdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains("/FlateDecode"));
    QVERIFY(!bytes.contains(" Tj")); // no page content in the clear
    QVERIFY(bytes.contains("/Outlines"));
    // Bookmark titles are UTF-16: the two groups and their pages.
    auto utf16 = [](const QString &s) {
        QByteArray hex = "FEFF";
        for (const QChar c : s)
            hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
        return hex;
    };
    QVERIFY(bytes.contains(utf16("Norte")));
    QVERIFY(bytes.contains(utf16("Sul")));
    QVERIFY(bytes.contains(utf16(QStringLiteral("Página 2"))));
    QVERIFY(bytes.contains("/PageMode /UseOutlines"));
}

void tst_PdfDevice::images()
{
    Report report;
    auto &title = report.addBand(Band::Type::Title, "title", 30);
    auto &opaque = title.add<Image>("opaque");
    opaque.setGeometry(0, 0, 40, 20);
    QImage picture(24, 12, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    opaque.setImage(picture);
    auto &translucent = title.add<Image>("translucent");
    translucent.setGeometry(50, 0, 20, 20);
    // Half-transparent pixels need a soft mask, so this picture gives two entries below: the
    // colours and an 8x8 smask.
    QImage alpha(8, 8, QImage::Format_ARGB32);
    alpha.fill(QColor(255, 0, 0, 128));
    translucent.setImage(alpha);
    const auto doc = Generator::generate(report);
    const QString path = m_dir.filePath("images.pdf");
    PdfDevice::write(*doc, path);
    const QStringList list
        = runTool("pdfimages", {"-list", path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QCOMPARE(list.size(), 3);
    QStringList kinds;
    for (const QString &row : list) {
        const QStringList cols = row.simplified().split(QLatin1Char(' '));
        // Fields 2 to 4 are type, width and height. The sizes are in pixels, so the 24x12 picture
        // keeps its own although its box is 40 by 20 mm.
        kinds << QStringLiteral("%1 %2x%3").arg(cols.value(2), cols.value(3), cols.value(4));
    }
    QCOMPARE(kinds, (QStringList {"image 24x12", "image 8x8", "smask 8x8"}));
}

void tst_PdfDevice::pageRange()
{
    ListReport list;
    const auto doc = Generator::generate(list.report);
    // Page indexes count from 0, so this asks for the second page alone. Its footer still reads
    // page 2 of 2, as in the whole document.
    const QByteArray pdf = PdfDevice::toByteArray(*doc, 1, 1);
    QVERIFY(pdf.startsWith("%PDF-"));
    const QString path = m_dir.filePath("second.pdf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    QVERIFY(runTool("pdfinfo", {path}).contains(QRegularExpression("Pages: +1\\n")));
    QVERIFY(runTool("pdftotext", {path, "-"}).contains(QStringLiteral("Página 2 de 2")));
}

void tst_PdfDevice::unwritableFile()
{
    ListReport list;
    const auto doc = Generator::generate(list.report);
    QVERIFY_EXCEPTION_THROWN(PdfDevice::write(*doc, m_dir.filePath("no/such/folder/x.pdf")),
                             std::runtime_error);
}

// The tool's way for a long report: each page's drawing goes once written,
// and the file is the one the kept document gives.
void tst_PdfDevice::releasingPagesWritesTheSameFile()
{
    ListReport list;
    const auto doc = Generator::generate(list.report);
    // Must come before the releasing call, which empties the pages; afterwards there would be no
    // drawings left to write for the comparison.
    const QByteArray kept = PdfDevice::toByteArray(*doc);
    QVERIFY(!doc->page(0).content().isEmpty());
    const size_t outline = doc->outline().size();

    const QByteArray released = PdfDevice::toByteArrayReleasingPages(*doc);
    // Compares byte for byte, so the output must not contain anything that changes between two
    // writes of one document, such as a fresh timestamp.
    QCOMPARE(released, kept);
    QCOMPARE(doc->pageCount(), 2);
    for (int i = 0; i < doc->pageCount(); ++i) {
        QVERIFY(doc->page(i).content().isEmpty());
        QCOMPARE(doc->page(i).content().textPoolSize(), 0);
    }
    QCOMPARE(doc->outline().size(), outline);
}

QTEST_GUILESS_MAIN(tst_PdfDevice)
#include "tst_pdfdevice.moc"
