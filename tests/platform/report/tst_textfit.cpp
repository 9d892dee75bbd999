/*
 * Checks how a label's text is shrunk, and if need be cut, to fit its box, first in the laid-out
 * document and then on the devices that draw it. oneLabel generates the document, and firstText
 * and pageTexts look up what the layout decided. widthAt measures a text apart from any label, to
 * show that a larger size or one more character would not have fitted. The device test writes,
 * prints and paints one document and compares the drawn widths with the layout's.
 */
#include "ReportTestSupport.h"

#include "platform/report/Generator.h"
#include "platform/report/Label.h"
#include "platform/report/PainterDevice.h"
#include "platform/report/PdfDevice.h"
#include "platform/report/Report.h"

#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace r120::report;
using namespace r120::report::test;

namespace {

const QString ellipsis = QString(QChar(0x2026));

// One label in a box at the page's top left corner (no margins).
std::shared_ptr<Document> oneLabel(const QString &text, double width, double size, double floor)
{
    Report report;
    PageSetup &s = report.pageSetup();
    s.leftMargin = s.topMargin = s.rightMargin = s.bottomMargin = 0;
    auto &title = report.addBand(Band::Type::Title, "title", 20);
    auto &label = title.add<Label>("cell", text);
    // The box spans 10 to 10 + width mm across and 5 to 10 mm down; the tests compute with this
    // left edge of 10.
    label.setGeometry(10, 5, width, 5);
    label.font().size = size;
    label.setAlignment(HAlign::Center);
    label.setVerticalAlignment(VAlign::Middle);
    // A floor of 0 leaves the option off: the text then keeps its size and is clipped instead.
    label.setShrinkToFit(floor);
    return Generator::generate(report);
}

// The result points into the document, so the caller must keep the document alive while using it.
// Without a text item on the first page it is null.
const DisplayItem *firstText(const Document &doc)
{
    for (const DisplayItem &it : doc.page(0).content().items()) {
        if (it.type == DisplayItem::Type::Text)
            return &it;
    }
    return nullptr;
}

double widthAt(const QString &text, double size)
{
    Font f;
    f.size = size;
    return TextMetrics::instance().width(TextMetrics::face(f), size, TextMetrics::toWinAnsi(text));
}

struct Word
{
    QString text;
    double width = 0; // points
};

// The words pdftotext finds on the first page, with their widths.
QList<Word> pdfWords(const QString &pdf)
{
    const QString html = runTool("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" "
                       "yMax=\"[0-9.]+\">([^<]*)</word>"));
    QList<Word> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.captured(3), m.captured(2).toDouble() - m.captured(1).toDouble()});
    }
    return out;
}

} // namespace

// A text that shrinks to fit its box: every size a half point, never below
// the floor, cut with an ellipsis only past the floor, and drawn alike by
// every device.
class tst_TextFit : public QObject
{
    Q_OBJECT
private slots:
    void fitsItsBox_data();
    void fitsItsBox();
    void withoutTheOptionTheTextIsClipped();
    void devicesDrawTheShrunkenText_data();
    void devicesDrawTheShrunkenText();
};

void tst_TextFit::fitsItsBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("cut");
    QTest::newRow("fits as designed") << "EUA/MI" << 30.0 << 8.0 << false;
    // In Helvetica this text is about 38.1 mm wide at 8 pt. At 7.5 pt it needs 35.7 mm and at 7 pt
    // 33.3 mm, so a box of 33.5 mm gives 7 pt.
    QTest::newRow("a little too wide") << "EUA/CHINA/CHILE/HALAL/MI" << 33.5 << 8.0 << false;
    QTest::newRow("much too wide, above the floor")
        << "EUA/CHINA/CHILE/HALAL/MI" << 26.0 << 8.0 << false;
    QTest::newRow("too wide at the floor")
        << "EUA/CHINA/CHILE/HALAL/MI/UE/HILTON/COREIA/JAPAO" << 33.5 << 8.0 << true;
    // a cut leaves out the spaces before the ellipsis
    QTest::newRow("cut after a space")
        << "AAAA BBBB CCCC DDDD EEEE FFFF GGGG" << 25.0 << 8.0 << true;
    // Size and floor are equal, so there is no room to shrink and the text is cut at once.
    QTest::newRow("designed at the floor") << "EUA/CHINA/CHILE/HALAL/MI" << 20.0 << 5.0 << true;
    QTest::newRow("no room but for the ellipsis") << "WWWW" << 2.0 << 8.0 << true;
}

void tst_TextFit::fitsItsBox()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(double, size);
    QFETCH(bool, cut);
    const double floor = 5;
    const auto doc = oneLabel(text, width, size, floor);
    const DisplayItem *it = firstText(*doc);
    QVERIFY(it);
    const QString printed = pageTexts(*doc, 0).value(0);
    const double printedSize = doc->fonts()[it->font].size;

    QVERIFY2(it->w <= width + 0.011, qPrintable(QString::number(it->w)));
    QCOMPARE(it->clip, -1);
    QVERIFY(printedSize >= floor && printedSize <= size);
    // A half point doubled is a whole number: 7.5 gives 15 with no remainder, while 7.3 would
    // leave 0.6.
    QCOMPARE(std::fmod(printedSize * 2, 1.0), 0.0);
    if (cut) {
        QCOMPARE(printedSize, floor);
        QVERIFY2(printed.endsWith(ellipsis), qPrintable(printed));
        // The ellipsis is one character. When nothing else is left, as for WWWW in 2 mm, kept is
        // empty and the checks below still hold.
        const QString kept = printed.chopped(1);
        QVERIFY(text.startsWith(kept));
        QVERIFY(!kept.endsWith(' '));
        // one character more would not have fitted
        const QString more = text.left(text.indexOf(kept) + kept.size() + 1);
        QVERIFY(widthAt(more.trimmed() + ellipsis, floor) > width || more.endsWith(' '));
    } else {
        QCOMPARE(printed, text);
        // the largest half point that fits
        if (printedSize < size)
            QVERIFY(widthAt(text, printedSize + 0.5) > width);
    }
    // the shrunken text stays centred in its box, on the box's middle line
    QVERIFY(qAbs((it->x - 10) - (10 + width - (it->x + it->w))) < 0.01);
}

void tst_TextFit::withoutTheOptionTheTextIsClipped()
{
    const auto doc = oneLabel("EUA/CHINA/CHILE/HALAL/MI", 26, 8, 0);
    const DisplayItem *it = firstText(*doc);
    QVERIFY(it);
    QCOMPARE(doc->fonts()[it->font].size, 8.0);
    QCOMPARE(pageTexts(*doc, 0).value(0), QString("EUA/CHINA/CHILE/HALAL/MI"));
    QVERIFY(it->w > 26);
    QVERIFY(it->clip >= 0);
}

void tst_TextFit::devicesDrawTheShrunkenText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cut");
    QTest::newRow("shrunken") << "EUA/CHINA/CHILE/HALAL/MI" << false;
    QTest::newRow("cut") << "EUA/CHINA/CHILE/HALAL/MI/UE/HILTON/COREIA/JAPAO" << true;
}

void tst_TextFit::devicesDrawTheShrunkenText()
{
    QFETCH(QString, text);
    QFETCH(bool, cut);
    // Narrow enough that both texts shrink: at 5.5 pt the shorter one still needs 26.2 mm, so it
    // ends at 5 pt, uncut.
    const double width = 26;
    const auto doc = oneLabel(text, width, 8, 5);
    const DisplayItem *it = firstText(*doc);
    QVERIFY(it);
    const QString printed = pageTexts(*doc, 0).value(0);
    QCOMPARE(printed.endsWith(ellipsis), cut);
    QCOMPARE(printed == text, !cut);
    QVERIFY(doc->fonts()[it->font].size < 8);
    const double points = it->w * 72 / 25.4;

    // The PDF file and a printer (Qt's PDF printer stands in for one):
    // the same text, as wide as the layout measured.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("device.pdf");
    PdfDevice::write(*doc, pdf);
    const QString printerPdf = dir.filePath("printer.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printerPdf);
    PainterDevice::print(*doc, printer);
    for (const QString &file : {pdf, printerPdf}) {
        const QList<Word> words = pdfWords(file);
        // Neither text has a space, so pdftotext must find a single word; more than one would mean
        // that glyphs were set too far apart.
        QCOMPARE(words.size(), 1);
        QCOMPARE(words[0].text, printed);
        QVERIFY2(qAbs(words[0].width - points) < 0.03 * points,
                 qPrintable(QStringLiteral("%1: %2 pt, laid out %3 pt")
                                .arg(file)
                                .arg(words[0].width)
                                .arg(points)));
    }

    // The screen: ink within the box, as wide as the layout measured.
    const double scale = 10; // pixels per millimetre
    // 40 by 12 mm, enough for the box at 10 to 36 mm across; its ink must lie in columns 100 to
    // 360.
    QImage img(400, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    PainterDevice::drawPage(painter, *doc, 0, scale);
    painter.end();
    int first = img.width();
    int last = -1;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (qGray(img.pixel(x, y)) < 160) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    QVERIFY2(first >= 100 && last <= 100 + width * scale,
             qPrintable(QStringLiteral("ink from %1 to %2").arg(first).arg(last)));
    // This also catches a blank image: first is then 400 and last -1, which passes the check above
    // but gives a width of -401.
    QVERIFY2(qAbs((last - first) - it->w * scale) < 0.05 * it->w * scale,
             qPrintable(
                 QStringLiteral("ink %1 px, laid out %2 px").arg(last - first).arg(it->w * scale)));
}

QTEST_MAIN(tst_TextFit)
#include "tst_textfit.moc"
