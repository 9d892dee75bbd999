/*
 * Checks the text measuring that the layout rests on: glyph widths, the choice of a standard PDF
 * face, conversion to and from WinAnsi, and line wrapping. Each test takes its rows from its _data
 * function, which Qt Test runs first. The expected widths are entered by hand, while most wrap
 * limits come from width() itself, so a wrong width can upset the wrap tests too. A core
 * application without a GUI is enough to run them.
 */
#include "platform/report/TextMetrics.h"
#include "platform/report/Units.h"

#include <QtTest>

using namespace r120::report;

// QTest columns carry their values as Qt meta types, so Face has to be declared as one before the
// _data functions use it.
Q_DECLARE_METATYPE(r120::report::TextMetrics::Face)

class tst_TextMetrics : public QObject
{
    Q_OBJECT
private slots:
    void widths_data();
    void widths();
    void faces_data();
    void faces();
    void encoding_data();
    void encoding();
    void wrap_data();
    void wrap();
};

void tst_TextMetrics::widths_data()
{
    QTest::addColumn<TextMetrics::Face>("face");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("units"); // thousandths of the font size, from the fonts' AFM files

    QTest::newRow("Helvetica") << TextMetrics::Helvetica << QByteArray("Hello")
                               << 722 + 556 + 222 + 222 + 556;
    QTest::newRow("Helvetica digits")
        << TextMetrics::Helvetica << QByteArray("1.234") << 4 * 556 + 278;
    QTest::newRow("Helvetica-Bold")
        << TextMetrics::HelveticaBold << QByteArray("Hello") << 722 + 556 + 278 + 278 + 611;
    QTest::newRow("Times-Roman") << TextMetrics::Times << QByteArray("A") << 722;
    QTest::newRow("Courier") << TextMetrics::Courier << QByteArray("iW") << 1200;
    // WinAnsi c-cedilla and the euro sign.
    QTest::newRow("accented") << TextMetrics::Helvetica << QByteArray("\xE7\x80") << 500 + 556;
}

void tst_TextMetrics::widths()
{
    QFETCH(TextMetrics::Face, face);
    QFETCH(QByteArray, text);
    QFETCH(int, units);
    const double size = 8;
    // For Hello in Helvetica, 2278 units at 8 pt are 18.224 pt, about 6.43 mm. QCOMPARE allows for
    // rounding in the last digits of a double.
    const double expected = units / 1000.0 * units::ptToMm(size);
    QCOMPARE(TextMetrics::instance().width(face, size, text), expected);
}

void tst_TextMetrics::faces_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<TextMetrics::Face>("face");
    QTest::addColumn<bool>("known");

    QTest::newRow("Arial") << "Arial" << false << false << TextMetrics::Helvetica << true;
    QTest::newRow("Arial bold") << "arial" << true << false << TextMetrics::HelveticaBold << true;
    QTest::newRow("Liberation Sans italic")
        << "Liberation Sans" << false << true << TextMetrics::HelveticaOblique << true;
    QTest::newRow("Times New Roman")
        << "Times New Roman" << true << true << TextMetrics::TimesBoldItalic << true;
    QTest::newRow("Courier New") << "Courier New" << false << false << TextMetrics::Courier << true;
    // An unknown family falls back to Helvetica but keeps the bold flag, and is reported as
    // unknown.
    QTest::newRow("unknown family")
        << "Comic Sans MS" << true << false << TextMetrics::HelveticaBold << false;
}

void tst_TextMetrics::faces()
{
    QFETCH(QString, family);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(TextMetrics::Face, face);
    QFETCH(bool, known);
    Font font;
    font.family = family;
    font.bold = bold;
    font.italic = italic;
    // Starts as the wrong answer, so a face() that does not write the flag fails the test.
    bool isKnown = !known;
    QCOMPARE(TextMetrics::face(font, &isKnown), face);
    QCOMPARE(isKnown, known);
}

void tst_TextMetrics::encoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lost");
    QTest::addColumn<QString>("back");

    QTest::newRow("ascii") << "Lote 12" << QByteArray("Lote 12") << 0 << "Lote 12";
    QTest::newRow("Portuguese") << QStringLiteral("Câmara Expedição")
                                << QByteArray("C\xE2mara Expedi\xE7\xE3o") << 0
                                << QStringLiteral("Câmara Expedição");
    QTest::newRow("WinAnsi specials")
        << QStringLiteral("€ – ™") << QByteArray("\x80 \x96 \x99") << 0 << QStringLiteral("€ – ™");
    // A character without a WinAnsi code becomes a question mark and counts as lost, so decoding
    // gives back the question mark, not the arrow.
    QTest::newRow("arrow") << QStringLiteral("a→b") << QByteArray("a?b") << 1 << "a?b";
    // One character outside the basic plane: one question mark.
    QTest::newRow("emoji") << QString::fromUtf8("x\xF0\x9F\x90\x82y") << QByteArray("x?y") << 1
                           << "x?y";
    // The tab becomes a space and the control character vanishes; neither counts as lost.
    QTest::newRow("tab and controls")
        << QStringLiteral("a\tb\x01") << QByteArray("a b") << 0 << "a b";
    QTest::newRow("line feed kept") << "a\nb" << QByteArray("a\nb") << 0 << "a\nb";
}

void tst_TextMetrics::encoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(int, lost);
    QFETCH(QString, back);
    int missing = -1;
    const QByteArray encoded = TextMetrics::toWinAnsi(text, &missing);
    QCOMPARE(encoded, bytes);
    QCOMPARE(missing, lost);
    QCOMPARE(TextMetrics::fromWinAnsi(encoded.constData(), encoded.size()), back);
}

void tst_TextMetrics::wrap_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("maxWidth");
    QTest::addColumn<QStringList>("lines");

    const TextMetrics &m = TextMetrics::instance();
    const double w = [&](const char *s) {
        return m.width(TextMetrics::Helvetica, 10, QByteArray(s));
    }("quick brown");
    QTest::newRow("fits") << QByteArray("quick brown") << w << QStringList {"quick brown"};
    QTest::newRow("break at a space")
        << QByteArray("quick brown fox") << w << QStringList {"quick brown", "fox"};
    QTest::newRow("trailing spaces dropped")
        << QByteArray("quick brown    fox") << w << QStringList {"quick brown", "fox"};
    // Digits are equally wide in Helvetica, so a limit of ten digits cuts 25 of them into 10, 10
    // and 5.
    QTest::newRow("word wider than the line")
        << QByteArray("0123456789987654321055555")
        << m.width(TextMetrics::Helvetica, 10, QByteArray("0123456789"))
        << QStringList {"0123456789", "9876543210", "55555"};
    // Lists of codes break after a separator rather than inside a code.
    const double list = m.width(TextMetrics::Helvetica, 10, QByteArray("HILTON/UE/EUA/CH"));
    // HILTON/UE/EUA/CH fits the limit, but the break goes back to the slash after EUA. On the next
    // line CHINA/CHILE/HALA would fit and HALAL would not, so it breaks after CHILE/. The
    // separator stays at the end of its line.
    QTest::newRow("word wider than the line, after its last slash")
        << QByteArray("HILTON/UE/EUA/CHINA/CHILE/HALAL/MI") << list
        << QStringList {"HILTON/UE/EUA/", "CHINA/CHILE/", "HALAL/MI"};
    QTest::newRow("word wider than the line, after its last comma")
        << QByteArray("101,102,103,104,105") << m.width(TextMetrics::Helvetica, 10, "101,102,10")
        << QStringList {"101,102,", "103,104,", "105"};
    // UE would fit behind Destinos:, but UE/MI fits on a line of its own, so it moves down whole
    // instead of breaking at its slash.
    QTest::newRow("a space still comes first")
        << QByteArray("Destinos: UE/MI") << m.width(TextMetrics::Helvetica, 10, "Destinos: UE")
        << QStringList {"Destinos:", "UE/MI"};
    // Two line feeds in a row keep an empty line between them.
    QTest::newRow("line feeds") << QByteArray("a\n\nb") << 100.0 << QStringList {"a", "", "b"};
}

void tst_TextMetrics::wrap()
{
    QFETCH(QByteArray, text);
    QFETCH(double, maxWidth);
    QFETCH(QStringList, lines);
    std::vector<std::pair<int, int>> out;
    // The pairs are offset and length into text, not copies of it. The tiny margin keeps rounding
    // from breaking a line that is exactly as wide as the limit.
    TextMetrics::instance().wrap(TextMetrics::Helvetica, 10, text, maxWidth + 1e-9, out);
    QStringList got;
    for (const auto &l : out)
        got << QString::fromLatin1(text.mid(l.first, l.second));
    QCOMPARE(got, lines);
}

QTEST_GUILESS_MAIN(tst_TextMetrics)
#include "tst_textmetrics.moc"
