// The one reader of NAME=VALUE settings: the host's connection text, a
// connection's parameters and the deployment file all follow its rules.

#include "platform/db/NameValueText.h"

#include <QtTest>

using r120::db::NameValueText;

class tst_NameValueText : public QObject
{
    Q_OBJECT
private slots:
    void splitLines_data();
    void splitLines();
    void value_data();
    void value();
    void indexOfFindsTheFirstLine();
};

void tst_NameValueText::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("CR LF") << "A=1\r\nB=2\r\n" << QStringList {"A=1", "B=2"};
    QTest::newRow("LF") << "A=1\nB=2" << QStringList {"A=1", "B=2"};
    QTest::newRow("CR") << "A=1\rB=2\r" << QStringList {"A=1", "B=2"};
    // LF CR is two line ends: an empty line between.
    QTest::newRow("LF CR") << "A=1\n\rB=2" << QStringList {"A=1", "", "B=2"};
    QTest::newRow("empty lines kept") << "\r\n\r\nA=1" << QStringList {"", "", "A=1"};
    QTest::newRow("byte order mark")
        << QString(QChar(0xfeff)) + "A=1\r\nB=2" << QStringList {"A=1", "B=2"};
    // Only a mark that opens the text is one.
    QTest::newRow("mark inside") << "A=1\n" + QString(QChar(0xfeff)) + "B=2"
                                 << QStringList {"A=1", QString(QChar(0xfeff)) + "B=2"};
    QTest::newRow("empty text") << "" << QStringList {};
    QTest::newRow("only a mark") << QString(QChar(0xfeff)) << QStringList {};
}

void tst_NameValueText::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(NameValueText::splitLines(text), lines);
}

void tst_NameValueText::value_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("found");

    QTest::newRow("plain") << "SERVER NAME=ORCL"
                           << "SERVER NAME"
                           << "ORCL" << true;
    QTest::newRow("case of the name") << "Server Name=ORCL"
                                      << "SERVER NAME"
                                      << "ORCL" << true;
    QTest::newRow("case of an accented name") << "ÇÃO=1"
                                              << "çÃo"
                                              << "1" << true;
    // The host's text takes names as written: a blank makes another name.
    QTest::newRow("blank before =") << "SERVER NAME =ORCL"
                                    << "SERVER NAME"
                                    << "" << false;
    QTest::newRow("leading blank") << " SERVER NAME=ORCL"
                                   << "SERVER NAME"
                                   << "" << false;
    QTest::newRow("blanks in the name asked for") << "SERVER NAME =ORCL"
                                                  << "SERVER NAME "
                                                  << "ORCL" << true;
    // A password may start or end with a blank.
    QTest::newRow("blanks of the value kept") << "PASSWORD= pa pel "
                                              << "PASSWORD"
                                              << " pa pel " << true;
    QTest::newRow("= in the value") << "PASSWORD=a=b==c"
                                    << "PASSWORD"
                                    << "a=b==c" << true;
    QTest::newRow("# in the value") << "PASSWORD=#1"
                                    << "PASSWORD"
                                    << "#1" << true;
    QTest::newRow("empty value") << "PASSWORD="
                                 << "PASSWORD"
                                 << "" << true;
    QTest::newRow("first wins") << "USER=ana\r\nUSER=bia"
                                << "USER"
                                << "ana" << true;
    QTest::newRow("first wins even empty") << "USER=\r\nuser=bia"
                                           << "USER"
                                           << "" << true;
    QTest::newRow("line without =") << "USER\r\nUSER=bia"
                                    << "USER"
                                    << "bia" << true;
    QTest::newRow("comment") << "#USER=ana\nUSER=bia"
                             << "#USER"
                             << "" << false;
    QTest::newRow("comment after blanks") << "  # USER=ana\nUSER=bia"
                                          << "USER"
                                          << "bia" << true;
    QTest::newRow("blank lines") << "\n   \nUSER=bia\n"
                                 << "USER"
                                 << "bia" << true;
    QTest::newRow("underscore is another name") << "SERVER_NAME=ORCL"
                                                << "SERVER NAME"
                                                << "" << false;
    QTest::newRow("empty name never matches") << "=x"
                                              << ""
                                              << "" << false;
    QTest::newRow("missing") << "A=1"
                             << "PASSWORD"
                             << "" << false;
    QTest::newRow("mark before the first name") << QString(QChar(0xfeff)) + "USER=ana"
                                                << "USER"
                                                << "ana" << true;
    QTest::newRow("CR LF not in the value") << "USER=ana\r\nX=1"
                                            << "USER"
                                            << "ana" << true;
}

void tst_NameValueText::value()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, found);
    const QStringList lines = NameValueText::splitLines(text);
    const QString got = NameValueText::value(lines, name);
    QCOMPARE(got, value);
    QCOMPARE(!got.isNull(), found);
    QCOMPARE(NameValueText::indexOf(lines, name) >= 0, found);
}

void tst_NameValueText::indexOfFindsTheFirstLine()
{
    const QStringList lines {"# USER=x", "OTHER=1", "user=ana", "USER=bia"};
    QCOMPARE(NameValueText::indexOf(lines, QStringLiteral("USER")), 2);
    QCOMPARE(NameValueText::nameOf(lines.at(2)), QStringView(u"user"));
    QVERIFY(NameValueText::nameOf(lines.at(0)).isEmpty());
}

QTEST_APPLESS_MAIN(tst_NameValueText)
#include "tst_namevaluetext.moc"
