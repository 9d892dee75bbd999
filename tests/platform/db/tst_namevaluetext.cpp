// The one reader of NAME=VALUE settings: the host's connection text, a
// connection's parameters and the deployment file all follow its rules.

#include "platform/db/NameValueText.h"

#include <QtTest>

using r120::db::NameValueText;

// Checks how settings text is cut into lines and how a name is then looked up in them. The lookup
// test chains the two steps: splitLines turns the text into a list, and value and indexOf both
// search that list, so each row also shows that the two agree on whether the name is there. Lines
// are scanned from the top and the first match ends the search. The Names mode decides whether
// blanks around a name count; it is registered as a metatype so that it can be a test column.
Q_DECLARE_METATYPE(r120::db::NameValueText::Names)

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

    // The pair CR LF is one line end, and the one that closes the text opens no further line: two
    // lines here, not three or four.
    QTest::newRow("CR LF") << "A=1\r\nB=2\r\n" << QStringList {"A=1", "B=2"};
    QTest::newRow("LF") << "A=1\nB=2" << QStringList {"A=1", "B=2"};
    QTest::newRow("CR") << "A=1\rB=2\r" << QStringList {"A=1", "B=2"};
    // LF CR is two line ends: an empty line between.
    QTest::newRow("LF CR") << "A=1\n\rB=2" << QStringList {"A=1", "", "B=2"};
    // Empty lines stay in the list, so an index into it still matches the line's place in the
    // text.
    QTest::newRow("empty lines kept") << "\r\n\r\nA=1" << QStringList {"", "", "A=1"};
    QTest::newRow("byte order mark")
        << QString(QChar(0xfeff)) + "A=1\r\nB=2" << QStringList {"A=1", "B=2"};
    // Only a mark that opens the text is one.
    QTest::newRow("mark inside") << "A=1\n" + QString(QChar(0xfeff)) + "B=2"
                                 << QStringList {"A=1", QString(QChar(0xfeff)) + "B=2"};
    // An empty text gives no lines at all, not one empty line; a text that holds only the mark
    // must end the same way once the mark is dropped.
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
    // Kept apart from the value because an empty setting and a missing one both compare equal to
    // an empty string.
    QTest::addColumn<bool>("found");
    QTest::addColumn<NameValueText::Names>("names");

    QTest::newRow("plain") << "SERVER NAME=ORCL"
                           << "SERVER NAME"
                           << "ORCL" << true << NameValueText::Names::AsWritten;
    QTest::newRow("case of the name") << "Server Name=ORCL"
                                      << "SERVER NAME"
                                      << "ORCL" << true << NameValueText::Names::AsWritten;
    // Both Ç and O differ in case from the name asked for, so folding ASCII letters alone would
    // not match this row.
    QTest::newRow("case of an accented name") << "ÇÃO=1"
                                              << "çÃo"
                                              << "1" << true << NameValueText::Names::AsWritten;
    // The host's text takes names as written: a blank makes another name.
    QTest::newRow("blank before =") << "SERVER NAME =ORCL"
                                    << "SERVER NAME"
                                    << "" << false << NameValueText::Names::AsWritten;
    QTest::newRow("leading blank") << " SERVER NAME=ORCL"
                                   << "SERVER NAME"
                                   << "" << false << NameValueText::Names::AsWritten;
    // The name asked for isn't trimmed either: with its trailing blank it equals the text before
    // the equals sign exactly.
    QTest::newRow("blanks in the name asked for")
        << "SERVER NAME =ORCL"
        << "SERVER NAME "
        << "ORCL" << true << NameValueText::Names::AsWritten;
    // A password may start or end with a blank.
    QTest::newRow("blanks of the value kept")
        << "PASSWORD= pa pel "
        << "PASSWORD"
        << " pa pel " << true << NameValueText::Names::AsWritten;
    // The first equals sign ends the name and the rest is value, so PASSWORD=a=b==c yields a=b==c.
    QTest::newRow("= in the value") << "PASSWORD=a=b==c"
                                    << "PASSWORD"
                                    << "a=b==c" << true << NameValueText::Names::AsWritten;
    // A # makes a comment only when it is the first non-blank character of the line.
    QTest::newRow("# in the value") << "PASSWORD=#1"
                                    << "PASSWORD"
                                    << "#1" << true << NameValueText::Names::AsWritten;
    QTest::newRow("empty value") << "PASSWORD="
                                 << "PASSWORD"
                                 << "" << true << NameValueText::Names::AsWritten;
    QTest::newRow("first wins") << "USER=ana\r\nUSER=bia"
                                << "USER"
                                << "ana" << true << NameValueText::Names::AsWritten;
    // The empty first line is a match and ends the search; going on to bia would turn a setting
    // left blank on purpose into another one.
    QTest::newRow("first wins even empty") << "USER=\r\nuser=bia"
                                           << "USER"
                                           << "" << true << NameValueText::Names::AsWritten;
    // Without an equals sign the line has no name, so it is passed over and doesn't count as the
    // first match.
    QTest::newRow("line without =") << "USER\r\nUSER=bia"
                                    << "USER"
                                    << "bia" << true << NameValueText::Names::AsWritten;
    // Asking for the name with its # shows that the comment is really skipped; asking for USER
    // would pass even if it were read as a setting.
    QTest::newRow("comment") << "#USER=ana\nUSER=bia"
                             << "#USER"
                             << "" << false << NameValueText::Names::AsWritten;
    QTest::newRow("comment after blanks") << "  # USER=ana\nUSER=bia"
                                          << "USER"
                                          << "bia" << true << NameValueText::Names::AsWritten;
    QTest::newRow("blank lines") << "\n   \nUSER=bia\n"
                                 << "USER"
                                 << "bia" << true << NameValueText::Names::AsWritten;
    QTest::newRow("underscore is another name") << "SERVER_NAME=ORCL"
                                                << "SERVER NAME"
                                                << "" << false << NameValueText::Names::AsWritten;
    // Lines without a usable name, such as comments, give an empty name, so an empty request must
    // be refused or it would match them.
    QTest::newRow("empty name never matches") << "=x"
                                              << ""
                                              << "" << false << NameValueText::Names::AsWritten;
    QTest::newRow("missing") << "A=1"
                             << "PASSWORD"
                             << "" << false << NameValueText::Names::AsWritten;
    // Depends on splitLines dropping the mark; left in place, it would be part of the first name
    // and USER would not be found.
    QTest::newRow("mark before the first name") << QString(QChar(0xfeff)) + "USER=ana"
                                                << "USER"
                                                << "ana" << true << NameValueText::Names::AsWritten;
    // r120.conf is edited by hand: blanks around a name do not count, the
    // value's still do.
    QTest::newRow("hand-edited: blank before =") << "R120_ROLE_PASSWORD =x"
                                                 << "R120_ROLE_PASSWORD"
                                                 << "x" << true << NameValueText::Names::Trimmed;
    // Trimming stops at the name: the value keeps both its blanks, and case is still ignored in
    // this mode.
    QTest::newRow("hand-edited: indented name") << "  R120_ROLE_PASSWORD= x "
                                                << "r120_role_password"
                                                << " x " << true << NameValueText::Names::Trimmed;
    QTest::newRow("hand-edited: indented comment") << "  #R120_ROLE_PASSWORD=x"
                                                   << "#R120_ROLE_PASSWORD"
                                                   << "" << false << NameValueText::Names::Trimmed;
    // A split at LF alone would leave the CR at the end of ana, where it is hard to see in a
    // failed comparison.
    QTest::newRow("CR LF not in the value") << "USER=ana\r\nX=1"
                                            << "USER"
                                            << "ana" << true << NameValueText::Names::AsWritten;
}

void tst_NameValueText::value()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, found);
    QFETCH(NameValueText::Names, names);
    const QStringList lines = NameValueText::splitLines(text);
    const QString got = NameValueText::value(lines, name, names);
    QCOMPARE(got, value);
    // A null string means not found, while an empty one that isn't null means found with no value.
    // QCOMPARE treats the two as equal, so the line above can't tell them apart.
    QCOMPARE(!got.isNull(), found);
    QCOMPARE(NameValueText::indexOf(lines, name, names) >= 0, found);
}

void tst_NameValueText::indexOfFindsTheFirstLine()
{
    const QStringList lines {"# USER=x", "OTHER=1", "user=ana", "USER=bia"};
    // Index 0 is a comment and 1 has another name, so 2 is the first match, and the later USER=bia
    // is never reached.
    QCOMPARE(NameValueText::indexOf(lines, QStringLiteral("USER")), 2);
    // The name comes back in the case it was written in; case is ignored only when names are
    // compared.
    QCOMPARE(NameValueText::nameOf(lines.at(2)), QStringView(u"user"));
    QVERIFY(NameValueText::nameOf(lines.at(0)).isEmpty());
}

// Only strings and lists are used, so no application object is created.
QTEST_APPLESS_MAIN(tst_NameValueText)
#include "tst_namevaluetext.moc"
