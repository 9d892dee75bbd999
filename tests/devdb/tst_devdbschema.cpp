// The development database's schema files: every table and column the
// report, its pickers and its utilities read, declared with Oracle types
// the type map understands, and the indexes the report's joins need.

#include "devdb/server/Schema.h"
#include "platform/db/DataType.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using namespace r120;

// Specialises a Qt template, so it has to stand at global scope, outside any namespace, and before
// the first use of the type with addColumn and QFETCH. declaredTypes carries its expected DataType
// through the test table by way of the meta-type system.
Q_DECLARE_METATYPE(r120::db::DataType)

namespace {

struct Column
{
    QString name;
    // The type text exactly as CREATE TABLE wrote it. SQLite derives only an affinity from it and
    // keeps the words, so "NUMBER(12,3)" comes back whole and can be handed to
    // columnFromOracleDeclaration.
    QString declared;
};

// Columns of a table of a schema file, as declared.
QList<Column> columnsOf(const QString &folder, const QString &schema, const QString &table)
{
    QList<Column> columns;
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file makes the open fail instead of leaving a new empty
    // database behind. The prepare below then yields no statement, the loop is skipped and the
    // caller gets an empty list.
    sqlite3_open_v2(devdb::Schema::filePath(folder, schema).toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = QStringLiteral("PRAGMA table_info(\"%1\")").arg(table).toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        // In table_info field 0 is the column's position, 1 its name and 2 its declared type. The
        // text pointers hold only until the next step, so fromUtf8 has to copy them here.
        columns << Column {
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))),
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)))};
    }
    // Statements go before the connection, because sqlite3_close refuses to close while one is
    // outstanding. Finalizing a null statement does nothing, so this also serves the failed open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return columns;
}

// Lists the tables from the file itself and not from a list kept here, so a table added to the DDL
// is checked by everyColumnHasAKnownOracleType without a change to the test. A file that can't be
// opened gives an empty list.
QStringList tablesOf(const QString &folder, const QString &schema)
{
    QStringList tables;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(devdb::Schema::filePath(folder, schema).toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                       &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return tables;
}

// Leading columns of every index of a table, each index as "A,B".
QStringList indexesOf(const QString &folder, const QString &schema, const QString &table)
{
    QStringList indexes;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(devdb::Schema::filePath(folder, schema).toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *list = nullptr;
    const QByteArray sql
        = QStringLiteral("SELECT il.name FROM pragma_index_list('%1') il").arg(table).toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &list, nullptr);
    while (list && sqlite3_step(list) == SQLITE_ROW) {
        const QString index
            = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)));
        sqlite3_stmt *info = nullptr;
        // Runs once per index while the outer list is still being stepped, which SQLite allows on
        // one connection. The order by seqno matters: an index on A,B serves other lookups than
        // one on B,A, and the joined text must show which it is.
        const QByteArray infoSql
            = QStringLiteral("SELECT name FROM pragma_index_info('%1') ORDER BY seqno")
                  .arg(index)
                  .toUtf8();
        sqlite3_prepare_v2(db, infoSql.constData(), -1, &info, nullptr);
        QStringList columns;
        while (info && sqlite3_step(info) == SQLITE_ROW)
            columns << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(info, 0)));
        // Each pass prepares its own statement, so it is released inside the loop; one left over
        // would keep the close below from succeeding.
        sqlite3_finalize(info);
        // The entry holds all key columns, not just the first, with no space after the comma: the
        // keys ID_CAMARA and DATA_ABATE become "ID_CAMARA,DATA_ABATE". The rows of indexes_data
        // must be spelled the same way.
        indexes << columns.join(QLatin1Char(','));
    }
    sqlite3_finalize(list);
    sqlite3_close(db);
    return indexes;
}

} // namespace

// Builds one set of schema files in initTestCase and lets the later slots read them back through
// SQLite, independently of the code that wrote them. The slots that read m_dir never write to it,
// so they can run singly or in any order. The test that changes a database makes a directory of
// its own, and the DDL split test works on the SQL text alone.
class tst_DevdbSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fiveSchemaFiles();
    void everyColumnHasAKnownOracleType();
    // Qt Test pairs a slot with its data by name: the _data slot fills the table, then the slot
    // without the suffix runs once for each row.
    void readColumnsExist_data();
    void readColumnsExist();
    void declaredTypes_data();
    void declaredTypes();
    void indexes_data();
    void indexes();
    void createEmptyReplacesTheSchemaFilesOnly();
    void tablesAndIndexesSplitTheDdl();

private:
    // Created with the test object and deleted with it, so the files from initTestCase last for
    // the whole run.
    QTemporaryDir m_dir;
};

// Qt Test runs this before the other slots and skips them if it fails, so none of them has to
// check the directory again.
void tst_DevdbSchema::initTestCase()
{
    QVERIFY(m_dir.isValid());
    devdb::Schema::createEmpty(m_dir.path());
}

void tst_DevdbSchema::fiveSchemaFiles()
{
    // Compares the order as well as the names; a reordered list fails.
    QCOMPARE(devdb::Schema::names(),
             (QStringList {"KORVA_FIS", "KORVA_PCP", "KORVA_PEC", "KORVA_MAT", "KORVA"}));
    for (const QString &schema : devdb::Schema::names())
        QVERIFY2(QFile::exists(devdb::Schema::filePath(m_dir.path(), schema)), qPrintable(schema));
}

void tst_DevdbSchema::everyColumnHasAKnownOracleType()
{
    int checked = 0;
    for (const QString &schema : devdb::Schema::names()) {
        for (const QString &table : tablesOf(m_dir.path(), schema)) {
            for (const Column &c : columnsOf(m_dir.path(), schema, table)) {
                // Uses the same mapping function that declaredTypes checks against exact types;
                // here it is enough that the declaration is recognised at all.
                const db::ColumnInfo info = db::columnFromOracleDeclaration(c.name, c.declared);
                QVERIFY2(
                    info.type != db::DataType::Unknown,
                    qPrintable(
                        QStringLiteral("%1.%2.%3: '%4'").arg(schema, table, c.name, c.declared)));
                ++checked;
            }
        }
    }
    // Keeps the test from passing on nothing. The helpers return empty lists when a file can't be
    // read, and the loops above would then finish without a single check.
    QVERIFY(checked > 100);
}

void tst_DevdbSchema::readColumnsExist_data()
{
    // The values streamed into each row must follow the order and types of these columns, and
    // QFETCH finds them by these names.
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    // What the report's queries, its pickers and the utilities read.
    QTest::newRow("EMPRESA") << "KORVA_FIS"
                             << "EMPRESA"
                             << QStringList {"CODIGO_EMPRESA", "SIF", "CIDADE", "UF", "LOGOTIPO"};
    QTest::newRow("LINHA_PRODUCAO")
        << "KORVA_PCP"
        << "LINHA_PRODUCAO" << QStringList {"ID_LINHA_PRODUCAO", "CODIGO_EMPRESA",
                                            "DESCRICAO",         "ATIVA",
                                            "TIPO_PROCESSO",     "SIF",
                                            "LOCAL_PRODUCAO"};
    QTest::newRow("QUARTEIO") << "KORVA_PCP"
                              << "QUARTEIO"
                              << QStringList {"ID_REGISTRO_ABATE", "ID_LOTE_ENTRADA", "TIPO_PECA",
                                              "BANDA", "DATA_ESTORNO"};
    QTest::newRow("LOTE_ENTRADA") << "KORVA_PCP"
                                  << "LOTE_ENTRADA"
                                  << QStringList {"ID_LOTE_ENTRADA", "QUANTIDADE", "NUMERO_CAIXA",
                                                  "PROCEDENCIA", "DATA_MOVIMENTACAO_SAIDA"};
    QTest::newRow("HISTORICO_ANOMALIA_QUARTOS")
        << "KORVA_PCP"
        << "HISTORICO_ANOMALIA_QUARTOS" << QStringList {"ID_LOTE_ENTRADA"};
    QTest::newRow("ORDEM_COMPRA_GADO")
        << "KORVA_PEC"
        << "ORDEM_COMPRA_GADO"
        << QStringList {"ID_ORDEM_COMPRA_GADO", "ID_LINHA_PRODUCAO", "CODIGO_EMPRESA"};
    QTest::newRow("LOTE_ABATE") << "KORVA_PEC"
                                << "LOTE_ABATE"
                                << QStringList {"ID_LOTE_ABATE", "ID_ORDEM_COMPRA_GADO",
                                                "SEQUENCIA", "DATA", "ID_DESTINO_ABATE"};
    QTest::newRow("REGISTRO_ABATE") << "KORVA_PEC"
                                    << "REGISTRO_ABATE"
                                    << QStringList {"ID_REGISTRO_ABATE",
                                                    "ID_LOTE_ABATE",
                                                    "CODIGO_EMPRESA",
                                                    "SEQUENCIA_ABATE",
                                                    "DATA_ABATE",
                                                    "RESULTADO_CLASSIFICACAO",
                                                    "ID_TIPIFICACAO",
                                                    "ID_TIPIFICACAO_B",
                                                    "ID_DIA",
                                                    "NUMERO_BRINCO",
                                                    "ID_ENDERECO_ALMOXARIFADO",
                                                    "ID_ENDERECO_ALMOXARIFADO_B",
                                                    "PROCEDENCIA_FINAL"};
    QTest::newRow("TIPIFICACAO_GADO")
        << "KORVA_PEC"
        << "TIPIFICACAO_GADO" << QStringList {"ID_TIPIFICACAO_GADO", "GRAXARIA"};
    QTest::newRow("DESTINO_ABATE")
        << "KORVA_PEC"
        << "DESTINO_ABATE" << QStringList {"ID_DESTINO_ABATE", "SIGLA", "DESCRICAO",
                                           "PRIORIDADE",       "ATIVO", "TIPO_DESTINO"};
    QTest::newRow("DIA") << "KORVA_PEC"
                         << "DIA" << QStringList {"ID_DIA", "NUMERO_DIA"};
    QTest::newRow("HISTORICO_ANOMALIA")
        << "KORVA_PEC"
        << "HISTORICO_ANOMALIA" << QStringList {"ID_REGISTRO_ABATE", "BANDA"};
    QTest::newRow("HISTORICO_ABERTURA_CAMARA")
        << "KORVA_PEC"
        << "HISTORICO_ABERTURA_CAMARA"
        << QStringList {
               "ID_HISTORICO_ABERTURA_CAMARA", "ID_CAMARA", "DATA_ABATE", "DATA_ABERTURA_CAMARA",
               "DATA_FECHAMENTO_CAMARA",       "MATURACAO"};
    QTest::newRow("PARAMETROS") << "KORVA_PEC"
                                << "PARAMETROS"
                                << QStringList {"CODIGO_EMPRESA", "DATA_EMISSAO_RELATORIO",
                                                "UTILIZA_DESCLASSIFICACAO_BANDA"};
    QTest::newRow("CAMARA") << "KORVA_MAT"
                            << "CAMARA"
                            << QStringList {"ID_CAMARA", "CODIGO_CAMARA", "NUMERO_CAMARA",
                                            "DESCRICAO", "TIPO_CAMARA",   "ATIVO"};
    QTest::newRow("ENDERECO_ALMOXARIFADO")
        << "KORVA_MAT"
        << "ENDERECO_ALMOXARIFADO"
        << QStringList {"ID_ENDERECO_ALMOXARIFADO", "CODIGO_ALMOXARIFADO", "ID_CAMARA"};
    QTest::newRow("ALMOXARIFADO") << "KORVA_MAT"
                                  << "ALMOXARIFADO"
                                  << QStringList {"CODIGO_ALMOXARIFADO", "CODIGO_EMPRESA"};
}

// The columns of a row are a required subset: a table may have more, but each listed name must be
// there in the same letter case.
void tst_DevdbSchema::readColumnsExist()
{
    QFETCH(QString, schema);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QStringList present;
    for (const Column &c : columnsOf(m_dir.path(), schema, table))
        present << c.name;
    // Checked first so that a missing table is reported as such and not as its first missing
    // column.
    QVERIFY2(!present.isEmpty(), "no such table");
    for (const QString &column : columns)
        QVERIFY2(present.contains(column), qPrintable(column));
}

void tst_DevdbSchema::declaredTypes_data()
{
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("declared");
    // The expected result of the type map, next to the declaration it comes from. In these rows
    // NUMBER with scale 0 gives BCD, whether its precision is 1 or 8, while NUMBER(12,3) gives
    // FmtBCD.
    QTest::addColumn<db::DataType>("type");
    // Whole numbers, decimals, dates, texts and pictures as the server
    // declares them, so the connection's type map treats them alike.
    QTest::newRow("piece type") << "KORVA_PCP"
                                << "QUARTEIO"
                                << "TIPO_PECA"
                                << "NUMBER(1,0)" << db::DataType::BCD;
    QTest::newRow("chamber code") << "KORVA_MAT"
                                  << "CAMARA"
                                  << "CODIGO_CAMARA"
                                  << "NUMBER(8,0)" << db::DataType::BCD;
    QTest::newRow("quantity") << "KORVA_PCP"
                              << "LOTE_ENTRADA"
                              << "QUANTIDADE"
                              << "NUMBER(12,3)" << db::DataType::FmtBCD;
    QTest::newRow("exit time") << "KORVA_PCP"
                               << "LOTE_ENTRADA"
                               << "DATA_MOVIMENTACAO_SAIDA"
                               << "DATE" << db::DataType::DateTime;
    QTest::newRow("label") << "KORVA_PCP"
                           << "LOTE_ENTRADA"
                           << "NUMERO_CAIXA"
                           << "VARCHAR2(30)" << db::DataType::AnsiString;
    QTest::newRow("destination code") << "KORVA_PEC"
                                      << "DESTINO_ABATE"
                                      << "SIGLA"
                                      << "VARCHAR2(10)" << db::DataType::AnsiString;
    QTest::newRow("slaughter date") << "KORVA_PEC"
                                    << "REGISTRO_ABATE"
                                    << "DATA_ABATE"
                                    << "DATE" << db::DataType::DateTime;
    QTest::newRow("logo") << "KORVA_FIS"
                          << "EMPRESA"
                          << "LOGOTIPO"
                          << "BLOB" << db::DataType::Blob;
    QTest::newRow("split flag") << "KORVA_PEC"
                                << "PARAMETROS"
                                << "UTILIZA_DESCLASSIFICACAO_BANDA"
                                << "NUMBER(1,0)" << db::DataType::BCD;
}

// Checks two links in turn: the file declares the expected text, and the map turns that text into
// the expected type.
void tst_DevdbSchema::declaredTypes()
{
    QFETCH(QString, schema);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, declared);
    QFETCH(db::DataType, type);
    for (const Column &c : columnsOf(m_dir.path(), schema, table)) {
        if (c.name == column) {
            // The text is compared before the type, so an altered declaration shows up as itself.
            // The match is exact: "NUMBER(12, 3)" with a space would fail.
            QCOMPARE(c.declared, declared);
            QCOMPARE(db::columnFromOracleDeclaration(c.name, c.declared).type, type);
            // Leaves once the column is found; falling out of the loop means it is absent and ends
            // in the QFAIL.
            return;
        }
    }
    QFAIL("no such column");
}

void tst_DevdbSchema::indexes_data()
{
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    // Needs an index of its own beside the address and date one below, whose key starts with the
    // address and so can't be searched by date alone.
    QTest::newRow("carcasses by slaughter date") << "KORVA_PEC"
                                                 << "REGISTRO_ABATE"
                                                 << "DATA_ABATE";
    QTest::newRow("carcasses by lot") << "KORVA_PEC"
                                      << "REGISTRO_ABATE"
                                      << "ID_LOTE_ABATE";
    // a chamber's carcasses of one day
    QTest::newRow("carcasses by address and date") << "KORVA_PEC"
                                                   << "REGISTRO_ABATE"
                                                   << "ID_ENDERECO_ALMOXARIFADO,DATA_ABATE";
    QTest::newRow("lots by date") << "KORVA_PEC"
                                  << "LOTE_ABATE"
                                  << "DATA";
    // with the columns the reports test, so that the index alone answers
    QTest::newRow("quarters by carcass")
        << "KORVA_PCP"
        << "QUARTEIO"
        << "ID_REGISTRO_ABATE,DATA_ESTORNO,BANDA,TIPO_PECA,ID_LOTE_ENTRADA";
    // The index above also holds ID_LOTE_ENTRADA, but as its last key column, which doesn't help a
    // search by lot.
    QTest::newRow("quarters by entry lot") << "KORVA_PCP"
                                           << "QUARTEIO"
                                           << "ID_LOTE_ENTRADA";
    QTest::newRow("entry lots") << "KORVA_PCP"
                                << "LOTE_ENTRADA"
                                << "ID_LOTE_ENTRADA";
    QTest::newRow("addresses by chamber") << "KORVA_MAT"
                                          << "ENDERECO_ALMOXARIFADO"
                                          << "ID_CAMARA";
    QTest::newRow("openings by chamber and date") << "KORVA_PEC"
                                                  << "HISTORICO_ABERTURA_CAMARA"
                                                  << "ID_CAMARA,DATA_ABATE";
    QTest::newRow("anomalies by carcass and side") << "KORVA_PEC"
                                                   << "HISTORICO_ANOMALIA"
                                                   << "ID_REGISTRO_ABATE,BANDA";
    QTest::newRow("quarter anomalies by entry lot") << "KORVA_PCP"
                                                    << "HISTORICO_ANOMALIA_QUARTOS"
                                                    << "ID_LOTE_ENTRADA";
    QTest::newRow("chambers by code") << "KORVA_MAT"
                                      << "CAMARA"
                                      << "CODIGO_CAMARA";
}

void tst_DevdbSchema::indexes()
{
    QFETCH(QString, schema);
    QFETCH(QString, table);
    QFETCH(QString, columns);
    const QStringList found = indexesOf(m_dir.path(), schema, table);
    // QStringList::contains compares whole entries, so "DATA_ABATE" is not satisfied by
    // "ID_ENDERECO_ALMOXARIFADO,DATA_ABATE". On failure the message lists the indexes that were
    // found.
    QVERIFY2(found.contains(columns), qPrintable(found.join(QStringLiteral(" | "))));
}

// Calls createEmpty twice on one directory, with a marker row and an unrelated file added in
// between: the row must be gone afterwards and the file must remain.
void tst_DevdbSchema::createEmptyReplacesTheSchemaFilesOnly()
{
    QTemporaryDir dir;
    devdb::Schema::createEmpty(dir.path());
    const QString pec = devdb::Schema::filePath(dir.path(), QStringLiteral("KORVA_PEC"));
    sqlite3 *db = nullptr;
    sqlite3_open(pec.toUtf8().constData(), &db);
    QCOMPARE(sqlite3_exec(db, "INSERT INTO ANOMALIA VALUES (1, 'X', 1)", nullptr, nullptr, nullptr),
             SQLITE_OK);
    // Closed before the second createEmpty, so the test holds no handle on the file being
    // replaced.
    sqlite3_close(db);
    QFile other(QDir(dir.path()).filePath(QStringLiteral("notes.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("keep");
    other.close();

    devdb::Schema::createEmpty(dir.path());
    db = nullptr;
    sqlite3_open(pec.toUtf8().constData(), &db);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM ANOMALIA", -1, &stmt, nullptr);
    // Also covers a missing table: the prepare would leave stmt null, and stepping null returns
    // SQLITE_MISUSE instead of a row.
    QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
    // COUNT(*) gives a row even for an empty table, so the value decides: 0 for a fresh file, 1 if
    // the inserted row survived.
    QCOMPARE(sqlite3_column_int(stmt, 0), 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    QVERIFY(QFile::exists(other.fileName()));
}

void tst_DevdbSchema::tablesAndIndexesSplitTheDdl()
{
    for (const QString &schema : devdb::Schema::names()) {
        const QString tables = devdb::Schema::tablesSql(schema);
        const QString indexes = devdb::Schema::indexesSql(schema);
        QVERIFY(tables.contains(QLatin1String("CREATE TABLE")));
        QVERIFY(!tables.contains(QLatin1String("CREATE INDEX")));
        QVERIFY(!indexes.contains(QLatin1String("CREATE TABLE")));
        // Joined in this order the two parts must give the full script, character for character,
        // so no statement can be lost or doubled by the split.
        QCOMPARE(tables + indexes, devdb::Schema::sql(schema));
    }
    // The loop would accept a split that left everything in the tables part if no index existed,
    // since an empty string passes its checks. This asserts that at least one schema really has
    // indexes.
    QVERIFY(devdb::Schema::indexesSql(QStringLiteral("KORVA_PEC"))
                .contains(QLatin1String("CREATE INDEX")));
}

QTEST_GUILESS_MAIN(tst_DevdbSchema)
#include "tst_devdbschema.moc"
