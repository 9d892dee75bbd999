/*
 * Checks the rules that turn a search operator, a typed word and a column into a WHERE line with a
 * bound value, and that put this line into a statement. The calls are static and work on texts
 * alone, so no database is opened. Most rules have a table: the slot ending in _data fills the
 * rows, and Qt Test then runs the slot of the same name once per row, fetching the values by
 * column name. Input that the rules refuse has to raise r120::ui::Error.
 */
#include "search/SearchRules.h"

#include "platform/ui/Error.h"

#include <QtTest>

using r120::search::CaseMode;
using r120::search::SearchRules;

// Lets CaseMode travel inside a QVariant, which addColumn<CaseMode> and QFETCH rely on. The macro
// has to stand outside any namespace or class and before the first use of the type as a column.
Q_DECLARE_METATYPE(CaseMode)

class tst_SearchRules : public QObject
{
    Q_OBJECT

private slots:
    // The pattern signs belong to the value, not to the comparison. With the word ab the three
    // text operators all compare with LIKE and differ just in where the % goes: ab%, %ab or %ab%.
    void predicado_data()
    {
        // Each row streams its values in the order and with the types of these columns; a missing
        // or mistyped value stops the test at run time, not at compile time.
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("comparison");
        QTest::addColumn<QString>("value");
        QTest::newRow("Iniciado") << "Iniciado"
                                  << "ab"
                                  << "LIKE"
                                  << "ab%";
        QTest::newRow("Finalizado") << "Finalizado"
                                    << "ab"
                                    << "LIKE"
                                    << "%ab";
        QTest::newRow("Contendo") << "Contendo"
                                  << "ab"
                                  << "LIKE"
                                  << "%ab%";
        // An empty word is accepted and not turned into an error. The result %% is a LIKE pattern
        // that fits any text that is not null.
        QTest::newRow("Contendo, empty") << "Contendo"
                                         << ""
                                         << "LIKE"
                                         << "%%";
        // From here on the operator is already an SQL comparison: it comes back unchanged, and the
        // word gets no % around it.
        QTest::newRow("=") << "="
                           << "ab"
                           << "="
                           << "ab";
        QTest::newRow("<") << "<"
                           << "5"
                           << "<"
                           << "5";
        QTest::newRow("<=") << "<="
                            << "5"
                            << "<="
                            << "5";
        QTest::newRow(">") << ">"
                           << "5"
                           << ">"
                           << "5";
        QTest::newRow(">=") << ">="
                            << "5"
                            << ">="
                            << "5";
        QTest::newRow("<>") << "<>"
                            << "5"
                            << "<>"
                            << "5";
        // Blanks and control characters at either end go; inner ones stay.
        QTest::newRow("trimmed") << "="
                                 << " \t a b\r\n"
                                 << "="
                                 << "a b";
        // LIKE's own signs keep their meaning.
        QTest::newRow("wildcards kept") << "Iniciado"
                                        << "5%_"
                                        << "LIKE"
                                        << "5%_%";
    }
    void predicado()
    {
        QFETCH(QString, operador);
        QFETCH(QString, word);
        QFETCH(QString, comparison);
        QFETCH(QString, value);
        const r120::search::TPredicado p = SearchRules::Predicado(operador, word);
        QCOMPARE(p.comparacao, comparison);
        QCOMPARE(p.valor, value);
    }

    // LIKE is a comparison that Predicado returns, yet it is refused as an operator name. A null
    // text is refused too, so there is no default operator for a caller that passes nothing.
    void unknownOperatorIsAnError()
    {
        QVERIFY_EXCEPTION_THROWN(
            SearchRules::Predicado(QStringLiteral("LIKE"), QStringLiteral("x")), r120::ui::Error);
        QVERIFY_EXCEPTION_THROWN(SearchRules::Predicado(QString(), QStringLiteral("x")),
                                 r120::ui::Error);
    }

    // Conversion touches only the letters A to Z. The accented rows would fail with
    // QString::toUpper or toLower, which also change é, ç and ã.
    void converterPalavra_data()
    {
        QTest::addColumn<CaseMode>("mode");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper") << CaseMode::Maiusculas << "abc XyZ 1"
                               << "ABC XYZ 1";
        QTest::newRow("lower") << CaseMode::Minusculas << "ABC xYz 1"
                               << "abc xyz 1";
        QTest::newRow("identical") << CaseMode::Identico << "aBc"
                                   << "aBc";
        // Accented letters keep their case on the dialog's side.
        QTest::newRow("upper, accents") << CaseMode::Maiusculas << "café ção"
                                        << "CAFé çãO";
        QTest::newRow("lower, accents") << CaseMode::Minusculas << "CAFÉ ÇÃO"
                                        << "cafÉ ÇÃo";
    }
    void converterPalavra()
    {
        QFETCH(CaseMode, mode);
        QFETCH(QString, word);
        QFETCH(QString, expected);
        QCOMPARE(SearchRules::converterPalavra(word, mode), expected);
    }

    // Each row pairs the expected SQL line with the value to bind, kept apart because the word is
    // sent as a parameter. The column goes in double quotes, which preserves names such as
    // Descrição exactly as given.
    void condicao_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<CaseMode>("mode");
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("value");
        // Both sides are brought to the same case: UPPER wraps the column and the word sul becomes
        // SUL. The % signs of Contendo are then around the converted word, giving %SUL%.
        QTest::newRow("upper") << "Descrição" << CaseMode::Maiusculas << "Contendo"
                               << "sul"
                               << "SELECT 1 FROM DUAL"
                               << "WHERE UPPER(\"Descrição\") LIKE :PALAVRA_PESQUISA"
                               << "%SUL%";
        QTest::newRow("lower") << "NOME" << CaseMode::Minusculas << "="
                               << "Sul"
                               << "SELECT 1 FROM DUAL"
                               << "WHERE LOWER(\"NOME\") = :PALAVRA_PESQUISA"
                               << "sul";
        // Two kinds of quote meet here. The double quote in the column name is doubled, because
        // the name is part of the SQL text; the single quote in the word stays single, because a
        // bound value needs no escaping.
        QTest::newRow("identical, quote in the name") << "A\"B" << CaseMode::Identico << "Iniciado"
                                                      << "x'y"
                                                      << "SELECT 1 FROM DUAL"
                                                      << "WHERE \"A\"\"B\" LIKE :PALAVRA_PESQUISA"
                                                      << "x'y%";
        // The caller's parameters keep their names; ours steps aside.
        QTest::newRow("caller uses the name")
            << "N" << CaseMode::Identico << "="
            << "1"
            << "SELECT * FROM T WHERE A = :palavra_pesquisa AND B = :PALAVRA_PESQUISA_1"
            << "WHERE \"N\" = :PALAVRA_PESQUISA_2"
            << "1";
        // A name inside a literal or a comment is no parameter.
        QTest::newRow("name in a literal")
            << "N" << CaseMode::Identico << "="
            << "1"
            << "SELECT ':PALAVRA_PESQUISA' FROM T /* :PALAVRA_PESQUISA */"
            << "WHERE \"N\" = :PALAVRA_PESQUISA"
            << "1";
        // The word never reaches the text.
        QTest::newRow("word with a parameter") << "N" << CaseMode::Identico << "="
                                               << ":N' --"
                                               << "SELECT * FROM T"
                                               << "WHERE \"N\" = :PALAVRA_PESQUISA"
                                               << ":N' --";
    }
    void condicao()
    {
        QFETCH(QString, column);
        QFETCH(CaseMode, mode);
        QFETCH(QString, operador);
        QFETCH(QString, word);
        QFETCH(QString, statement);
        QFETCH(QString, line);
        QFETCH(QString, value);
        // The braces make a list of one text. The statement is passed only so that a parameter
        // name it does not use can be chosen: when it holds :palavra_pesquisa and
        // :PALAVRA_PESQUISA_1, letter case is ignored and the first free name ends in _2.
        const r120::search::TCondicaoPesquisa c
            = SearchRules::condicao(column, mode, operador, word, {statement});
        QCOMPARE(c.linha, line);
        QCOMPARE(c.valor, value);
        // The returned name carries no colon, but it must be the one at the end of the line. A
        // caller that binds by parametro would otherwise miss the placeholder.
        QVERIFY(line.endsWith(QLatin1Char(':') + c.parametro));
    }

    // The other arguments are valid, so the empty column name alone causes the error.
    void noColumnIsAnError()
    {
        QVERIFY_EXCEPTION_THROWN(SearchRules::condicao(QString(), CaseMode::Identico,
                                                       QStringLiteral("="), QStringLiteral("1"),
                                                       {QStringLiteral("SELECT 1 FROM DUAL")}),
                                 r120::ui::Error);
    }

    void substituirCondicao_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("expected");
        // The markers are read from SearchRules and not typed again here, so a change of their
        // text does not break the rows. As QString they can also be joined into the longer line of
        // the last row.
        const QString w = SearchRules::MarcadorWhere;
        const QString o = SearchRules::MarcadorOrderBy;
        QTest::newRow("no condition yet")
            << QStringList {"SELECT", w, o} << QStringList {"SELECT", w, "WHERE X", o};
        // Everything between the two markers is dropped, however many lines it has: WHERE OLD and
        // AND MORE give way to the single WHERE X. The markers stay for the next replacement, and
        // the lines after the second one are untouched.
        QTest::newRow("replaces the old one, keeps the order")
            << QStringList {"SELECT", w, "WHERE OLD", "AND MORE", o, "ORDER BY \"A\""}
            << QStringList {"SELECT", w, "WHERE X", o, "ORDER BY \"A\""};
        // The caller's statement may hold the marker's text itself: the last one counts.
        QTest::newRow("last markers")
            << QStringList {"SELECT '" + w + "' FROM (", ")", w, o}
            << QStringList {"SELECT '" + w + "' FROM (", ")", w, "WHERE X", o};
    }
    void substituirCondicao()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, expected);
        // The list is changed in place. QFETCH made a local copy, so the row's own data stays as
        // it was.
        SearchRules::substituirCondicao(lines, QStringLiteral("WHERE X"));
        QCOMPARE(lines, expected);
    }

    // Without markers there is no place for the condition. The call raises instead of adding the
    // line at the end.
    void missingMarkersAreAnError()
    {
        QStringList lines {QStringLiteral("SELECT 1 FROM DUAL")};
        QVERIFY_EXCEPTION_THROWN(SearchRules::substituirCondicao(lines, QStringLiteral("WHERE X")),
                                 r120::ui::Error);
    }
};

// No application object is created, as nothing here needs an event loop. The moc output is
// included below the class because Q_OBJECT stands in a .cpp file.
QTEST_APPLESS_MAIN(tst_SearchRules)
#include "tst_searchrules.moc"
