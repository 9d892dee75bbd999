/*
 * Checks that AnsiCodePage turns Windows-1252 bytes into text and back without loss, and that it
 * replaces a character the code page lacks.
 */
#include "platform/ui/AnsiCodePage.h"

#include <QtTest>

using r120::ui::AnsiCodePage;

class tst_AnsiCodePage : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("SERVER NAME=ORCL")
                               << QStringLiteral("SERVER NAME=ORCL");
        // A \x escape takes in all hex digits that follow, so the blank also ends the first one.
        QTest::newRow("latin letters") << QByteArray("Jos\xe9 \xc7") << QStringLiteral("José Ç");
        // 0x80 to 0x9f are where Windows-1252 differs from Latin-1.
        QTest::newRow("euro and quotes") << QByteArray("\x80\x93x\x94") << QStringLiteral("€“x”");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(AnsiCodePage::decode(bytes), text);
        QCOMPARE(AnsiCodePage::encode(text), bytes);
    }

    void missingCharactersBecomeQuestionMarks()
    {
        QCOMPARE(AnsiCodePage::encode(QStringLiteral("a\u4e2db")), QByteArray("a?b"));
    }
};

QTEST_APPLESS_MAIN(tst_AnsiCodePage)
#include "tst_ansicodepage.moc"
