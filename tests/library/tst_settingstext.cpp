/*
 * Checks how SettingsText cuts a settings text into lines and finds a value by its name. Two
 * table-driven pairs feed lines() and value(): Qt Test runs the slot ending in _data first, then
 * the slot of the same name once per row, where QFETCH reads the columns by name. The other slots
 * enter through fromAnsi() with 8-bit text and look at decoding, a null pointer, an embedded NUL
 * and a large input. No state passes between tests, as each builds its own SettingsText.
 */
#include "library/SettingsText.h"

#include <QtTest>

using r120::library::SettingsText;

class tst_SettingsText : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // The last break closes the line before it and opens no new one: two breaks, two lines.
        // The LF row has no final break and gives the same list.
        QTest::newRow("CR LF") << "A=1\r\nB=2\r\n" << QStringList {"A=1", "B=2"};
        QTest::newRow("LF") << "A=1\nB=2" << QStringList {"A=1", "B=2"};
        QTest::newRow("CR") << "A=1\rB=2\r" << QStringList {"A=1", "B=2"};
        QTest::newRow("mixed") << "A=1\rB=2\nC=3\r\nD=4"
                               << QStringList {"A=1", "B=2", "C=3", "D=4"};
        // LF CR is two breaks: an empty line between.
        QTest::newRow("LF CR") << "A=1\n\rB=2" << QStringList {"A=1", "", "B=2"};
        // Each break with nothing before it still ends a line, so two CR LF pairs in front of A=1
        // give two empty strings.
        QTest::newRow("empty lines kept") << "\r\n\r\nA=1" << QStringList {"", "", "A=1"};
        // Empty text has no lines at all, where QString::split would give a list holding one empty
        // string.
        QTest::newRow("empty text") << "" << QStringList {};
    }
    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(SettingsText(text).lines(), lines);
    }

    void values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "SERVER NAME=ORCL"
                               << "SERVER NAME"
                               << "ORCL";
        // Names match whatever their case, and the value keeps its own.
        QTest::newRow("lower-case name") << "server name=ORCL"
                                         << "SERVER NAME"
                                         << "ORCL";
        QTest::newRow("mixed-case name") << "Server Name=ORCL"
                                         << "SERVER NAME"
                                         << "ORCL";
        // Blanks are part of the name and of the value.
        QTest::newRow("blank before =") << "SERVER NAME =ORCL"
                                        << "SERVER NAME"
                                        << "";
        QTest::newRow("blank after =") << "SERVER NAME= ORCL "
                                       << "SERVER NAME"
                                       << " ORCL ";
        QTest::newRow("leading blank") << " SERVER NAME=ORCL"
                                       << "SERVER NAME"
                                       << "";
        // value() answers a name it cannot find with an empty string, so "" in this table can mean
        // that no line matched.
        QTest::newRow("underscore is another name") << "SERVER_NAME=ORCL"
                                                    << "SERVER NAME"
                                                    << "";
        // Only the first = divides name from value; the later ones belong to the value.
        QTest::newRow("= in value") << "PASSWORD=a=b==c"
                                    << "PASSWORD"
                                    << "a=b==c";
        QTest::newRow("empty value") << "PASSWORD="
                                     << "PASSWORD"
                                     << "";
        QTest::newRow("first wins") << "USER NAME=ana\r\nUSER NAME=bia"
                                    << "USER NAME"
                                    << "ana";
        // The first line with the name ends the search even when its value is empty; bia is not
        // used as a fallback.
        QTest::newRow("first wins even empty") << "USER NAME=\r\nUSER NAME=bia"
                                               << "USER NAME"
                                               << "";
        // A line without = has no name to match, so the search goes on to the second line.
        QTest::newRow("line without =") << "USER NAME\r\nUSER NAME=bia"
                                        << "USER NAME"
                                        << "bia";
        QTest::newRow("missing") << "A=1"
                                 << "PASSWORD"
                                 << "";
        QTest::newRow("accented name") << "ÇÃO=1"
                                       << "çÃo"
                                       << "1";
    }
    void values()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QCOMPARE(SettingsText(text).value(name), value);
    }

    void fromAnsi()
    {
        QCOMPARE(SettingsText::fromAnsi(nullptr).lines(), QStringList());
        QCOMPARE(SettingsText::fromAnsi("").lines(), QStringList());
        // Windows-1252: 0xE9 is é, 0x80 the euro sign.
        const SettingsText s = SettingsText::fromAnsi("USER NAME=Jos\xe9\r\nPASSWORD=\x80uro");
        QCOMPARE(s.value(QStringLiteral("USER NAME")), QStringLiteral("José"));
        QCOMPARE(s.value(QStringLiteral("PASSWORD")), QStringLiteral("€uro"));
    }

    void nulEndsTheText()
    {
        // The array holds the bytes after the NUL too, but fromAnsi() gets only a pointer and
        // stops at ana.
        const char text[] = "USER NAME=ana\0\r\nPASSWORD=x";
        const SettingsText s = SettingsText::fromAnsi(text);
        QCOMPARE(s.lines(), QStringList {QStringLiteral("USER NAME=ana")});
        // QCOMPARE treats a null and an empty QString as equal, so this does not tell the two
        // apart.
        QCOMPARE(s.value(QStringLiteral("PASSWORD")), QString());
    }

    void largeText()
    {
        QByteArray text;
        for (int i = 0; i < 100000; ++i)
            text += "FILLER" + QByteArray::number(i) + "=xxxxxxxxxxxxxxxxxxxx\r\n";
        // 100000 filler lines and this one make 100001; the final LF adds none. The value is
        // 1048576 characters long and must come back uncut.
        text += "PASSWORD=" + QByteArray(1 << 20, 'p') + "\n";
        const SettingsText s = SettingsText::fromAnsi(text.constData());
        QCOMPARE(s.lines().size(), 100001);
        QCOMPARE(s.value(QStringLiteral("PASSWORD")).size(), 1 << 20);
    }
};

QTEST_APPLESS_MAIN(tst_SettingsText)
#include "tst_settingstext.moc"
