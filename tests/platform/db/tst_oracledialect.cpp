/*
 * Checks how adaptOracleSql() turns Oracle SQL into text for SQLite, purely as text: no database
 * is opened and no statement is run. Each call gets a fresh DialectContext from context(), which
 * names the known routines and one redirected table, so tests share no state. Data-driven slots
 * take their rows from the function of the same name ending in _data, and the column names there
 * must match the QFETCH names. The results checked are the exact output text, the sensitive flag,
 * or the category, code and message of a DatabaseError.
 */
#include "platform/db/DatabaseError.h"
#include "platform/db/sqlite/OracleDialect.h"

#include <QtTest>

using namespace r120::db;
using namespace r120::db::sqlite;

class TestOracleDialect : public QObject
{
    Q_OBJECT

private slots:
    void rewrites_data();
    void rewrites();
    void untouchedText_data();
    void untouchedText();
    void sensitiveOnlyForRoles_data();
    void sensitiveOnlyForRoles();
    void unterminated_data();
    void unterminated();
    void refusedBlocks_data();
    void refusedBlocks();
    void refusedSetRoleKeepsSecret();
    void sqlFunctionNames();
    void comparedDateText_data();
    void comparedDateText();

private:
    // Returns a new context by value, so a test may change its copy, as comparedDateText() does,
    // without touching the others.
    static DialectContext context();
};

DialectContext TestOracleDialect::context()
{
    DialectContext c;
    // Full dotted names in upper case. The list lets a bare name such as
    // KORVA.PKG_KORVA.GET_EMPRESA be taken for a call and not a column. Procedures called in a
    // BEGIN block need no entry: KORVA.SET_NLS_PARAMETERS is not listed and is still rewritten.
    c.routines
        = {QStringLiteral("KORVA.PKG_KORVA.GET_EMPRESA"),
           QStringLiteral("KORVA.PKG_KORVA.SET_EMPRESA"), QStringLiteral("KORVA.PERMISSAO_EMPRESA"),
           QStringLiteral("KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO")};
    // The key is matched without regard to case, and the value goes into the output exactly as
    // given here: korva.clausula_in becomes temp.CLAUSULA_IN.
    c.tableRedirects.insert(QStringLiteral("KORVA.CLAUSULA_IN"),
                            QStringLiteral("temp.CLAUSULA_IN"));
    return c;
}

void TestOracleDialect::rewrites_data()
{
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<QString>("expected");

    // Pseudo-columns.
    QTest::newRow("sysdate") << R"(SELECT SYSDATE "Data" FROM DUAL)"
                             << R"(SELECT SYSDATE() "Data" FROM DUAL)";
    // The word keeps the case it was written in; only the parentheses are added.
    QTest::newRow("sysdate lower case") << "select sysdate from dual"
                                        << "select sysdate() from dual";
    QTest::newRow("sysdate in nvl") << "NVL(H.DATA_FECHAMENTO_CAMARA, SYSDATE) AS DATA"
                                    << "NVL(H.DATA_FECHAMENTO_CAMARA, SYSDATE()) AS DATA";
    QTest::newRow("user in trim") << "SELECT TRIM(USER) AS USUARIO FROM DUAL"
                                  << "SELECT TRIM(USER()) AS USUARIO FROM DUAL";
    // No token follows the word here, so looking ahead for a dot or a parenthesis must cope with
    // the end of the text.
    QTest::newRow("user at end of text") << "SELECT 1 FROM DUAL WHERE NOME = USER"
                                         << "SELECT 1 FROM DUAL WHERE NOME = USER()";
    // An alias, a column of a table and a call are not the pseudo-column.
    QTest::newRow("user as alias") << "SELECT NOME AS USER, 2 AS sysdate FROM T"
                                   << "SELECT NOME AS USER, 2 AS sysdate FROM T";
    // A dot on either side makes the word part of a qualified name, so both T.USER and USER.NOME
    // stay.
    QTest::newRow("user as column") << "SELECT T.USER, USER.NOME, T.SYSDATE FROM T"
                                    << "SELECT T.USER, USER.NOME, T.SYSDATE FROM T";
    // An opening parenthesis already follows, so adding another pair would give USER()(1).
    QTest::newRow("user called") << "SELECT USER(1), SYSDATE() FROM T"
                                 << "SELECT USER(1), SYSDATE() FROM T";

    // Package routines.
    QTest::newRow("routine with arguments")
        << "WHERE l.Ativa = 1 AND KORVA.PERMISSAO_EMPRESA(e.codigo_empresa) = 1"
        << "WHERE l.Ativa = 1 AND KORVA__PERMISSAO_EMPRESA(e.codigo_empresa) = 1";
    // SQLite calls a function only with parentheses, so a routine written without them gets an
    // empty pair.
    QTest::newRow("routine without parentheses")
        << "SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = "
           "KORVA.PKG_KORVA.GET_EMPRESA"
        << "SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = "
           "KORVA__PKG_KORVA__GET_EMPRESA()";
    // Unquoted names ignore case in Oracle, so the name is matched and written out in upper case.
    QTest::newRow("routine in mixed case")
        << "DECODE(l.codigo_empresa, KORVA.PKG_KORVA.Get_Empresa, 1, 2) campo_ordem"
        << "DECODE(l.codigo_empresa, KORVA__PKG_KORVA__GET_EMPRESA(), 1, 2) campo_ordem";
    // The search for arguments looks past the blank. Otherwise the result would be
    // KORVA__PERMISSAO_EMPRESA() (1). The blank itself is kept.
    QTest::newRow("routine with space before arguments") << "korva.permissao_empresa (1)"
                                                         << "KORVA__PERMISSAO_EMPRESA (1)";
    // Only the dotted name is replaced; the arguments, with their own commas and dots, stay inside
    // the outer SUBSTR unchanged.
    QTest::newRow("routine with nested call")
        << "SUBSTR(KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(R.ID_REGISTRO_ABATE, 'A', "
           "LE.ID_LOTE_ENTRADA), 1, 100) STATUS"
        << "SUBSTR(KORVA_PEC__PKG_DESTINO_ABATE__CONCATENA_DESTINO(R.ID_REGISTRO_ABATE, 'A', "
           "LE.ID_LOTE_ENTRADA), 1, 100) STATUS";
    // Quoted parts that equal the listed name exactly still match, and the quotes are dropped
    // because the parts merge into one plain name.
    QTest::newRow("quoted routine parts") << R"(SELECT "KORVA".PKG_KORVA."GET_EMPRESA" FROM DUAL)"
                                          << "SELECT KORVA__PKG_KORVA__GET_EMPRESA() FROM DUAL";
    // Quoted names keep their case: "korva" is not KORVA.
    QTest::newRow("quoted lower-case schema")
        << R"(SELECT "korva".PKG_KORVA.GET_EMPRESA FROM DUAL)"
        << R"(SELECT "korva".PKG_KORVA.GET_EMPRESA FROM DUAL)";

    // Redirected tables; other schema tables stay (the schemas are attached).
    QTest::newRow("redirect with alias")
        << "SELECT CI.NUMERO FROM KORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1"
        << "SELECT CI.NUMERO FROM temp.CLAUSULA_IN CI WHERE CI.CHAVE = 1";
    // Matching ignores the case of the unquoted name, also inside parentheses.
    QTest::newRow("redirect in sub-select")
        << "AND DA.SIGLA IN (SELECT CARACTER FROM korva.clausula_in WHERE CHAVE = 3)"
        << "AND DA.SIGLA IN (SELECT CARACTER FROM temp.CLAUSULA_IN WHERE CHAVE = 3)";
    QTest::newRow("insert into redirect")
        << "INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , \nNUMERO ) \nVALUES ( :CHAVE , :DADOS )"
        << "INSERT INTO temp.CLAUSULA_IN ( CHAVE , \nNUMERO ) \nVALUES ( :CHAVE , :DADOS )";

    // DELETE without FROM.
    QTest::newRow("delete without from") << "DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave"
                                         << "DELETE FROM temp.CLAUSULA_IN WHERE CHAVE = :Chave";
    // The leading comment is kept and skipped when looking for the first word. KORVA_PEC.X has no
    // redirect, so only FROM is added.
    QTest::newRow("delete after comment") << "/* limpa */ delete KORVA_PEC.X where A = 1"
                                          << "/* limpa */ delete FROM KORVA_PEC.X where A = 1";
    // An existing FROM must not be doubled.
    QTest::newRow("delete with from") << "DELETE FROM KORVA_PEC.X WHERE A = 1"
                                      << "DELETE FROM KORVA_PEC.X WHERE A = 1";

    // Anonymous blocks calling procedures.
    QTest::newRow("block without arguments") << "BEGIN KORVA.SET_NLS_PARAMETERS; END;"
                                             << "SELECT KORVA__SET_NLS_PARAMETERS()";
    // The block becomes a SELECT that calls the procedure as a function. The parameter keeps its
    // name, so values set by name still find their place.
    QTest::newRow("block with parameter") << "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"
                                          << "SELECT KORVA__PKG_KORVA__SET_EMPRESA(:empresa)";
    // Each call becomes one column of a single SELECT, in the order written. The arguments go
    // through the usual rewrites, here a concatenation and SYSDATE, and the line breaks and
    // semicolons of the block disappear.
    QTest::newRow("block of two calls")
        << "begin\n  korva.a;\n  korva.b(1, 'x' || :p, SYSDATE);\nend;\n"
        << "SELECT KORVA__A(), KORVA__B(1, ORA_CONCAT('x', :p), SYSDATE())";
    // END may close the text without a semicolon, and parentheses already present are not added
    // twice.
    QTest::newRow("block without final semicolon") << "BEGIN KORVA.A(); END"
                                                   << "SELECT KORVA__A()";

    // Role with its password.
    QTest::newRow("set role") << "SET ROLE KORVA_USER IDENTIFIED BY s3cr3t"
                              << "SELECT SET_ROLE('KORVA_USER', 's3cr3t')";
    // The unquoted role name is put in upper case, while the quoted password keeps its case and
    // blank. It turns into a text literal, so its apostrophe is doubled, and the closing semicolon
    // is dropped.
    QTest::newRow("set role quoted password") << R"(set role korva_user identified by "it's Ok";)"
                                              << "SELECT SET_ROLE('KORVA_USER', 'it''s Ok')";
    // The function still gets two arguments; NULL marks that no password was given, as distinct
    // from some text.
    QTest::newRow("set role without password") << "SET ROLE KORVA_USER"
                                               << "SELECT SET_ROLE('KORVA_USER', NULL)";

    // Concatenation with Oracle's null rule.
    QTest::newRow("concat chain") << "SELECT A || B || C FROM T"
                                  << "SELECT ORA_CONCAT(A, B, C) FROM T";
    // The keyword LIKE ends the search for the left operand, so the call begins at '%' and not at
    // NOME.
    QTest::newRow("concat in like") << "WHERE NOME LIKE '%' || :texto || '%'"
                                    << "WHERE NOME LIKE ORA_CONCAT('%', :texto, '%')";
    // A dotted name is one operand, and a routine without parentheses gets them inside the new
    // call.
    QTest::newRow("concat of dotted names and routine")
        << "LP.SIF || ' - ' || KORVA.PKG_KORVA.GET_EMPRESA AS SIF"
        << "ORA_CONCAT(LP.SIF, ' - ', KORVA__PKG_KORVA__GET_EMPRESA()) AS SIF";
    // The inner chain is an argument of SUBSTR and gets its own call; the outer chain then takes
    // the whole SUBSTR(...) as its first operand.
    QTest::newRow("concat inside function argument")
        << "SELECT SUBSTR(A || B, 1, 3) || C FROM T"
        << "SELECT ORA_CONCAT(SUBSTR(ORA_CONCAT(A, B), 1, 3), C) FROM T";
    // A parenthesised chain is not merged into the outer one: it keeps its parentheses and its own
    // call.
    QTest::newRow("concat of group") << "SELECT (A || B) || C FROM T"
                                     << "SELECT ORA_CONCAT((ORA_CONCAT(A, B)), C) FROM T";
    // From CASE to its END is one operand, although it holds keywords and a chain of its own.
    QTest::newRow("concat with case")
        << "'x' || CASE WHEN A = 1 THEN 'a' || B ELSE 'c' END || 'y'"
        << "ORA_CONCAT('x', CASE WHEN A = 1 THEN ORA_CONCAT('a', B) ELSE 'c' END, 'y')";
    // The first END closes the inner CASE, so CASE and END must be counted in pairs. Stopping at
    // the first one would cut the operand in half.
    QTest::newRow("concat of nested case")
        << "CASE WHEN A = 1 THEN CASE WHEN B = 2 THEN 'b' END END || C"
        << "ORA_CONCAT(CASE WHEN A = 1 THEN CASE WHEN B = 2 THEN 'b' END END, C)";
    // The parentheses make the sub-select one operand; the FROM inside does not end the chain.
    QTest::newRow("concat with sub-select")
        << "SELECT 'n: ' || (SELECT MAX(N) FROM T) FROM DUAL"
        << "SELECT ORA_CONCAT('n: ', (SELECT MAX(N) FROM T)) FROM DUAL";
    // + - and || share one precedence, left to right; * and / bind tighter.
    QTest::newRow("sum before concat") << "SELECT A + B || C * D FROM T"
                                       << "SELECT ORA_CONCAT(A + B, C * D) FROM T";
    // Read from the left this is (A || B) + 1, so the sum stays outside the call. Taking B + 1 as
    // an operand would change the result.
    QTest::newRow("sum after concat") << "SELECT A || B + 1 FROM T"
                                      << "SELECT ORA_CONCAT(A, B) + 1 FROM T";
    // A minus with nothing before it is a sign and belongs to the first operand.
    QTest::newRow("unary minus operand") << "SELECT -A || B FROM T"
                                         << "SELECT ORA_CONCAT(-A, B) FROM T";
    // DISTINCT is not an operand, so the minus after it is a sign and not a subtraction, even with
    // a blank before the number.
    QTest::newRow("concat after keyword and sign") << "SELECT DISTINCT - 1 || 'x' FROM T"
                                                   << "SELECT DISTINCT ORA_CONCAT(- 1, 'x') FROM T";
    // Each operator is replaced by a comma where it stands, so line breaks and indentation before
    // it survive. A plain blank before the operator goes, as in A || B giving A, B.
    QTest::newRow("concat across lines")
        << "SELECT A\n       || ' - '\n       || B FROM T"
        << "SELECT ORA_CONCAT(A\n       , ' - '\n       , B) FROM T";
    // A comment between operator and operand is kept and does not count as an operand.
    QTest::newRow("concat with comment") << "SELECT A || /* sep */ B FROM T"
                                         << "SELECT ORA_CONCAT(A, /* sep */ B) FROM T";
    // The quoted name after the dot belongs to the operand, while the one after 'x' is an alias
    // and stays outside the call.
    QTest::newRow("concat with quoted names")
        << R"(SELECT T."Nome" || 'x' "Rotulo" FROM T)"
        << R"(SELECT ORA_CONCAT(T."Nome", 'x') "Rotulo" FROM T)";
    QTest::newRow("concat of pseudo-columns")
        << "SELECT USER || '@' || SYSDATE FROM DUAL"
        << "SELECT ORA_CONCAT(USER(), '@', SYSDATE()) FROM DUAL";
    // Comparison binds looser than concatenation, so each side gets a call of its own.
    QTest::newRow("concat compared") << "WHERE A || B = C || D"
                                     << "WHERE ORA_CONCAT(A, B) = ORA_CONCAT(C, D)";

    // Oracle's empty text is null.
    QTest::newRow("empty literal") << "WHERE A = '' OR B IN ('', 'x')"
                                   << "WHERE A = NULL OR B IN (NULL, 'x')";
    // The empty text still fills a place as an operand, now NULL, so the number of arguments stays
    // three.
    QTest::newRow("empty literal in concat") << "SELECT A || '' || B FROM T"
                                             << "SELECT ORA_CONCAT(A, NULL, B) FROM T";

    // Oracle's alternative quoting becomes a plain literal with the same text.
    QTest::newRow("q literal") << "SELECT q'[it's || SYSDATE]' FROM DUAL"
                               << "SELECT 'it''s || SYSDATE' FROM DUAL";
    // An opening brace is closed by its counterpart, as with square brackets, and the letter Q may
    // have either case.
    QTest::newRow("q literal braces") << "SELECT Q'{a}' || B FROM T"
                                      << "SELECT ORA_CONCAT('a', B) FROM T";
    // The empty-text rule applies after the quoting is resolved, so the result is NULL and not ''.
    QTest::newRow("empty q literal") << "SELECT q'[]' FROM DUAL"
                                     << "SELECT NULL FROM DUAL";
}

void TestOracleDialect::rewrites()
{
    QFETCH(QString, oracle);
    QFETCH(QString, expected);
    const AdaptedSql adapted = adaptOracleSql(oracle, context());
    // The comparison is exact, so blanks, line breaks and the case of words left alone are part of
    // each expected text.
    QCOMPARE(adapted.sql, expected);
}

void TestOracleDialect::untouchedText_data()
{
    QTest::addColumn<QString>("oracle");

    QTest::newRow("words in literals") << "SELECT 'SYSDATE USER a || b', 'it''s' FROM DUAL";
    // Four quotes are a text holding one quote. Reading its first or last two as an empty literal
    // would put a NULL in the middle.
    QTest::newRow("quoted literal of a quote") << "SELECT '''' FROM DUAL";
    // A quoted name with dots inside is one identifier, not three parts, so it does not match the
    // listed routine.
    QTest::newRow("words in quoted identifiers")
        << R"(SELECT "SYSDATE", "USER", "KORVA.PKG_KORVA.GET_EMPRESA" FROM T)";
    // Comments are copied whole: the operator, the empty literal and the redirected table's name
    // inside them all stay.
    QTest::newRow("words in comments")
        << "SELECT 1 -- SYSDATE || USER ''\nFROM /* KORVA.CLAUSULA_IN || '' */ T";
    // A word after a colon is a parameter name. Adding parentheses to :USER would break the link
    // to its value.
    QTest::newRow("parameters") << "WHERE A = :USER AND B = :sysdate AND C = :1";
    QTest::newRow("unredirected schema table")
        << "SELECT * FROM KORVA_PCP.LINHA_PRODUCAO l JOIN KORVA_FIS.EMPRESA e "
           "ON l.codigo_empresa = e.codigo_empresa";
    // Oracle's functions pass through under their own names, so the database that runs the text
    // has to know them.
    QTest::newRow("oracle functions")
        << "SELECT NVL(T.GRAXARIA, 0), DECODE(Q.BANDA, 1, 'A', 2, 'B', 'AB') BANDA,\n"
           "       TRUNC(:DATA_BASE) + 0.99999, WM_CONCAT(CI.NUMERO), count(1) over() "
           "TOTAL_CAMARA\n"
           "  FROM KORVA_PCP.QUARTEIO Q\n"
           "  LEFT JOIN KORVA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA\n"
           " WHERE LE.DATA_MOVIMENTACAO_SAIDA > TRUNC(:DATA_BASE) + 0.99999\n"
           "    OR LE.DATA_MOVIMENTACAO_SAIDA IS NULL\n"
           " ORDER BY 1";
    QTest::newRow("double-quoted alias") << R"(SELECT 1 "Data", 2 AS "USER" FROM DUAL)";
    // Sums, signs and products are looked at only to find the operands of ||; without one, the
    // text stays.
    QTest::newRow("arithmetic without concat") << "SELECT -A + B * (C - 1) / 2 FROM T";
    // The plus sign in Oracle's outer join mark is not an operator with operands.
    QTest::newRow("outer join mark") << "WHERE PR.CODIGO_EMPRESA(+) = OC.CODIGO_EMPRESA";
    // Text without any statement comes back as it was, without an error, and the same goes for the
    // empty text below.
    QTest::newRow("comment only") << "-- nothing to run\n";
    QTest::newRow("empty") << "";
}

void TestOracleDialect::untouchedText()
{
    QFETCH(QString, oracle);
    const AdaptedSql adapted = adaptOracleSql(oracle, context());
    QCOMPARE(adapted.sql, oracle);
    // None of these texts sets a role, so the flag has to stay off as well.
    QVERIFY(!adapted.sensitive);
}

void TestOracleDialect::sensitiveOnlyForRoles_data()
{
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<bool>("sensitive");

    QTest::newRow("role") << "SET ROLE KORVA_USER IDENTIFIED BY pw" << true;
    // The flag must not depend on SET being the first characters of the text.
    QTest::newRow("role after comment") << "/* login */ SET ROLE R IDENTIFIED BY \"x y\"" << true;
    // The words of the password clause inside a literal are data and do not set the flag.
    QTest::newRow("query") << "SELECT 'IDENTIFIED BY pw' FROM DUAL" << false;
    QTest::newRow("block") << "BEGIN KORVA.SET_NLS_PARAMETERS; END;" << false;
}

void TestOracleDialect::sensitiveOnlyForRoles()
{
    QFETCH(QString, oracle);
    QFETCH(bool, sensitive);
    QCOMPARE(adaptOracleSql(oracle, context()).sensitive, sensitive);
}

void TestOracleDialect::unterminated_data()
{
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("where");

    // Line and column count from 1 and the offset from 0, and all three point at the opening
    // quote. Seven characters stand before it here, hence column 8 and offset 7.
    QTest::newRow("literal") << "SELECT 'abc FROM T" << 1756 << "line 1, column 8, offset 7";
    // The offset runs over the whole text, line breaks included: 9 characters for the first line,
    // 7 for the second and 10 before the quote make 26, while the column starts again at each
    // line.
    QTest::newRow("literal on third line")
        << "SELECT 1\nFROM T\nWHERE A = 'x || y" << 1756 << "line 3, column 11, offset 26";
    // The position is that of the letter q. The bracket alone does not end the literal: the quote
    // must follow it directly.
    QTest::newRow("q literal") << "SELECT q'[abc]  FROM T" << 1756 << "line 1, column 8";
    QTest::newRow("quoted identifier")
        << "SELECT \"abc FROM T" << 1740 << "line 1, column 8, offset 7";
    QTest::newRow("block comment")
        << "SELECT 1\n  /* open" << 1742 << "line 2, column 3, offset 11";
    // The open literal swallows the END: still a literal error, not a block one.
    QTest::newRow("literal in block") << "BEGIN KORVA.A('x); END;" << 1756 << "line 1, column 15";
}

void TestOracleDialect::unterminated()
{
    QFETCH(QString, oracle);
    QFETCH(int, code);
    QFETCH(QString, where);
    try {
        adaptOracleSql(oracle, context());
        // Reached only when adaptOracleSql() returns normally; an exception of another type is not
        // caught below.
        QFAIL("no error raised");
    } catch (const DatabaseError &e) {
        QCOMPARE(e.category(), ErrorCategory::Syntax);
        QCOMPARE(e.code(), code);
        // The number is padded to five digits, so code 1756 must open the message as "ORA-01756:
        // ".
        QVERIFY2(
            e.message().startsWith(QStringLiteral("ORA-%1: ").arg(code, 5, 10, QLatin1Char('0'))),
            qPrintable(e.message()));
        QVERIFY2(e.message().contains(where), qPrintable(e.message()));
    }
}

void TestOracleDialect::refusedBlocks_data()
{
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<QString>("reason");

    // Only blocks made of plain procedure calls can become a SELECT. Each row holds something
    // else, and the second column is the part of the message that names it.
    QTest::newRow("assignment") << "BEGIN v_total := KORVA.CONTA(1); END;"
                                << "an assignment";
    QTest::newRow("if") << "BEGIN IF :a = 1 THEN KORVA.A; END IF; END;"
                        << "a statement starting with IF";
    QTest::newRow("null statement") << "BEGIN NULL; END;"
                                    << "a statement starting with NULL";
    QTest::newRow("insert") << "BEGIN INSERT INTO T VALUES (1); END;"
                            << "a statement starting with INSERT";
    QTest::newRow("literal") << "BEGIN 'abc'; END;"
                             << "not a procedure call";
    QTest::newRow("empty") << "BEGIN END;"
                           << "an empty block";
    QTest::newRow("no end") << "BEGIN KORVA.A;"
                            << "no END";
    // A block must be the whole text; a statement after it is refused rather than dropped.
    QTest::newRow("text after end") << "BEGIN KORVA.A; END; SELECT 1 FROM DUAL"
                                    << "text after the END";
    // Two names without a semicolon between them must not be read as a call with an alias or as
    // two calls.
    QTest::newRow("missing semicolon") << "BEGIN KORVA.A KORVA.B; END;"
                                       << "not a procedure call";
}

// The last check takes a sample of the block to look for in the message: mid(6, 12) skips "BEGIN "
// and gives "v_total := K" for the assignment row. New rows should therefore start with BEGIN and
// one blank.
void TestOracleDialect::refusedBlocks()
{
    QFETCH(QString, oracle);
    QFETCH(QString, reason);
    try {
        adaptOracleSql(oracle, context());
        QFAIL("no error raised");
    } catch (const DatabaseError &e) {
        QCOMPARE(e.category(), ErrorCategory::Syntax);
        // The refusal is the adapter's own and has no Oracle number, unlike the unterminated texts
        // above.
        QCOMPARE(e.code(), 0);
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        // The message says what is unsupported without repeating the text.
        QVERIFY2(!e.message().contains(oracle.mid(6, 12)), qPrintable(e.message()));
    }
}

void TestOracleDialect::refusedSetRoleKeepsSecret()
{
    // The first three carry a password and fail in different places: an unquoted @ in the
    // password, a missing BY and a second role. The last has no password, but ALL is not accepted
    // as a role.
    const QStringList texts = {QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY p@ssw0rd"),
                               QStringLiteral("SET ROLE KORVA_USER IDENTIFIED p@ssw0rd"),
                               QStringLiteral("SET ROLE KORVA_USER, OTHER IDENTIFIED BY p@ssw0rd"),
                               QStringLiteral("SET ROLE ALL")};
    for (const QString &text : texts) {
        try {
            adaptOracleSql(text, context());
            // The loop has no data rows to name the failing case, so the message carries the text
            // itself.
            QFAIL(qPrintable(QStringLiteral("no error raised for: ") + text));
        } catch (const DatabaseError &e) {
            QCOMPARE(e.category(), ErrorCategory::Syntax);
            QVERIFY2(e.message().contains(QLatin1String("SET ROLE")), qPrintable(e.message()));
            // Searches for the part after the @, so a message that repeats only the rest of the
            // password from where reading stopped is caught too.
            QVERIFY2(!e.message().contains(QLatin1String("ssw0rd")), qPrintable(e.message()));
        }
    }
}

void TestOracleDialect::sqlFunctionNames()
{
    // Dots become double underscores and letters upper case. The single underscore in PKG_KORVA
    // stays, which keeps it apart from a separator. These are the names rewrites() expects in the
    // SQL, so both must change together.
    QCOMPARE(sqlFunctionName(QStringLiteral("KORVA.PKG_KORVA.GET_EMPRESA")),
             QStringLiteral("KORVA__PKG_KORVA__GET_EMPRESA"));
    QCOMPARE(sqlFunctionName(QStringLiteral("korva.Permissao_Empresa")),
             QStringLiteral("KORVA__PERMISSAO_EMPRESA"));
    // A name without a dot is returned as it is, matching the SET_ROLE call that the role
    // statement turns into.
    QCOMPARE(sqlFunctionName(QStringLiteral("SET_ROLE")), QStringLiteral("SET_ROLE"));
}

void TestOracleDialect::comparedDateText_data()
{
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<QString>("expected");
    // The date text is wrapped in the configured function, with the column it is compared with as
    // second argument, copied with its table prefix.
    QTest::newRow("column = date text")
        << "SELECT 1 FROM H WHERE H.DATA_ABATE = '15/12/2026'"
        << "SELECT 1 FROM H WHERE H.DATA_ABATE = F('15/12/2026', H.DATA_ABATE)";
    // The column may stand on the right, and the missing blanks around the operator must not hide
    // it.
    QTest::newRow("date text <= column, no blanks") << "WHERE '01/12/2026'<=DATA"
                                                    << "WHERE F('01/12/2026', DATA)<=DATA";
    // The quotes are copied with the name; without them, the second argument would no longer be
    // written as the same quoted identifier.
    QTest::newRow("quoted column") << "WHERE \"Data\" >= '01/12/2026'"
                                   << "WHERE \"Data\" >= F('01/12/2026', \"Data\")";
    // Only a date-shaped text next to a column name changes.
    QTest::newRow("other text") << "WHERE C.TIPO_CAMARA = 'C'"
                                << "WHERE C.TIPO_CAMARA = 'C'";
    // The shape alone is not enough: without a comparison there is no column to pass along.
    QTest::newRow("not compared") << "SELECT '15/12/2026' FROM DUAL"
                                  << "SELECT '15/12/2026' FROM DUAL";
    // Before the operator stands a closing parenthesis, not a column name, so the text stays.
    QTest::newRow("compared with a call") << "WHERE TRUNC(D) = '15/12/2026'"
                                          << "WHERE TRUNC(D) = '15/12/2026'";
    // TRUNC looks like a column until the parenthesis after it is seen, so the check has to read
    // one token further.
    QTest::newRow("call on the right") << "WHERE '15/12/2026' = TRUNC(D)"
                                       << "WHERE '15/12/2026' = TRUNC(D)";
    // Empty text follows the null rule and is not handed to the function.
    QTest::newRow("empty date text is null") << "WHERE D = ''"
                                             << "WHERE D = NULL";
}

void TestOracleDialect::comparedDateText()
{
    QFETCH(QString, oracle);
    QFETCH(QString, expected);
    DialectContext c = context();
    // F is only a name written into the output. The last check below searches for "F(", so the
    // Oracle text of a new row must not contain it, as NULLIF( would.
    c.comparedTextFunction = QStringLiteral("F");
    QCOMPARE(adaptOracleSql(oracle, c).sql, expected);
    // without the function every text stays as written
    QCOMPARE(adaptOracleSql(oracle, context()).sql.contains(QLatin1String("F(")), false);
}

// Runs the slots with a QCoreApplication, which is enough because only text is handled. The moc
// output is included after it since the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestOracleDialect)
#include "tst_oracledialect.moc"
