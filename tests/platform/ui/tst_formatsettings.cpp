/*
 * Checks the number and date settings that FormatSettings keeps for the whole program: their start
 * from the system, their setters, and the strict reading of numbers by textToFloat() under the
 * decimal separator in force. The settings are static, so a change made by one test would reach
 * the next; cleanup() undoes it after each test and each data row.
 */
#include "platform/ui/FormatSettings.h"

#include <QLocale>
#include <QtTest>

using r120::ui::FormatSettings;

class tst_FormatSettings : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { FormatSettings::resetToSystem(); }

    void startsFromTheSystem()
    {
        FormatSettings::resetToSystem();
        QCOMPARE(FormatSettings::decimalSeparator(), QLocale::system().decimalPoint());
        QCOMPARE(FormatSettings::thousandSeparator(), QLocale::system().groupSeparator());
        // The actual separator depends on the machine, so only its kind is checked.
        QVERIFY(!FormatSettings::dateSeparator().isLetterOrNumber());
        QVERIFY(!FormatSettings::timeSeparator().isLetterOrNumber());
        QVERIFY(!FormatSettings::shortDateFormat().isEmpty());
    }

    void thousandSeparator()
    {
        FormatSettings::setThousandSeparator(QLatin1Char('.'));
        QCOMPARE(FormatSettings::thousandSeparator(), QLatin1Char('.'));
        FormatSettings::resetToSystem();
        QCOMPARE(FormatSettings::thousandSeparator(), QLocale::system().groupSeparator());
    }

    void shortDateFormat()
    {
        // The text must come back exactly as set. In Qt's own date formats a lower-case mm would
        // mean minutes.
        FormatSettings::setShortDateFormat(QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(FormatSettings::shortDateFormat(), QStringLiteral("dd/mm/yyyy"));
    }

    void textToFloat_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << QChar('.') << "42" << true << 42.0;
        QTest::newRow("point") << QChar('.') << "4.25" << true << 4.25;
        QTest::newRow("comma") << QChar(',') << "4,25" << true << 4.25;
        // The point is no fallback: once the comma is the separator, "4.25" is refused rather than
        // read as 4.25 or 425.
        QTest::newRow("point under comma") << QChar(',') << "4.25" << false << 0.0;
        QTest::newRow("comma under point") << QChar('.') << "4,25" << false << 0.0;
        QTest::newRow("leading separator") << QChar(',') << ",5" << true << 0.5;
        QTest::newRow("trailing separator") << QChar('.') << "5." << true << 5.0;
        QTest::newRow("signs") << QChar('.') << "-1.5" << true << -1.5;
        QTest::newRow("plus") << QChar('.') << "+3" << true << 3.0;
        QTest::newRow("exponent") << QChar(',') << "2,5e3" << true << 2500.0;
        QTest::newRow("blanks") << QChar('.') << "  8  " << true << 8.0;
        QTest::newRow("inner blank") << QChar('.') << "1 000" << false << 0.0;
        // Group separators are not skipped, so this fails instead of giving 1000.5.
        QTest::newRow("group separator") << QChar(',') << "1.000,5" << false << 0.0;
        QTest::newRow("empty") << QChar('.') << "" << false << 0.0;
        QTest::newRow("separator only") << QChar('.') << "." << false << 0.0;
        QTest::newRow("words") << QChar('.') << "doze" << false << 0.0;
        // Some number parsers accept nan and inf as words; here both are refused.
        QTest::newRow("nan") << QChar('.') << "nan" << false << 0.0;
        QTest::newRow("inf") << QChar('.') << "inf" << false << 0.0;
        // 1e400 is above the largest double, about 1.8e308, and is refused instead of becoming
        // infinity.
        QTest::newRow("overflow") << QChar('.') << "1e400" << false << 0.0;
    }
    void textToFloat()
    {
        QFETCH(QChar, separator);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        FormatSettings::setDecimalSeparator(separator);
        // No valid row expects -1, so finding it afterwards shows that a refused text left the
        // result alone.
        double result = -1;
        QCOMPARE(FormatSettings::textToFloat(text, &result), ok);
        if (ok)
            QCOMPARE(result, value);
        else
            QCOMPARE(result, -1.0); // untouched
    }
};

QTEST_APPLESS_MAIN(tst_FormatSettings)
#include "tst_formatsettings.moc"
