/*
 * Reads a folder of SQLite schema files back into one summary and renders it as Portuguese text.
 * read() has attachReadOnly() put the files behind a single connection, runs one query after
 * another on it and copies the rows into plain lists. The chamber counts are added to companies
 * already in the list, so the company query has to run first. toText() touches no database: it
 * works from those lists alone and relies on the order in which the queries filled them, above all
 * for the days.
 */
#include "devdb/demo/DemoPlantSummary.h"

#include "devdb/server/Schema.h"
#include "devdb/server/SqliteUtil.h"
#include "platform/db/DatabaseError.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QUrl>
#include <cmath>

namespace r120::devdb {

namespace {

QDate dateOf(double days)
{
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days)));
}

detail::DbHandle attachReadOnly(const QString &folder)
{
    // The main database is an empty one in memory; the data come in through ATTACH.
    // SQLITE_OPEN_URI is needed for the attached names too: without it SQLite could take
    // "file:...?mode=ro" for a literal file name.
    detail::DbHandle db
        = detail::openFile(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI);
    for (const QString &schema : Schema::names()) {
        const QString path = Schema::filePath(folder, schema);
        // Checked before attaching so that the error names the missing path.
        if (!QFileInfo(path).isFile()) {
            throw db::DatabaseError(
                db::ErrorCategory::Connection, 0,
                QStringLiteral("[R120][devdb] schema file '%1' is missing").arg(path));
        }
        detail::Statement attach(db.get(),
                                 QStringLiteral("ATTACH DATABASE ? AS %1").arg(schema).toUtf8());
        // mode=ro keeps the summary from changing or creating a schema file. The path is
        // percent-encoded because a '?', '#' or '%' in a folder name would otherwise be read as
        // URI syntax; slashes stay as they are.
        attach.run(QStringLiteral("file:%1?mode=ro")
                       .arg(QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))));
    }
    return db;
}

} // namespace

DemoPlantSummary DemoPlantSummary::read(const QString &folder)
{
    // The handle owns the connection and `db` only borrows it. The statements below are declared
    // later and so are destroyed first, before the connection closes.
    detail::DbHandle handle = attachReadOnly(folder);
    sqlite3 *db = handle.get();
    DemoPlantSummary s;

    // LOGOTIPO IS NOT NULL yields 0 or 1, so the logo itself is never fetched.
    detail::Statement companies(db,
                                "SELECT CODIGO_EMPRESA, NOME_FANTASIA, CIDADE, UF, SIF, "
                                "LOGOTIPO IS NOT NULL FROM KORVA_FIS.EMPRESA "
                                "ORDER BY CODIGO_EMPRESA");
    while (companies.step()) {
        Company c;
        c.code = static_cast<int>(companies.int64(0));
        c.name = companies.text(1);
        c.city = companies.text(2);
        c.uf = companies.text(3);
        c.sif = companies.text(4);
        c.hasLogo = companies.int64(5) != 0;
        s.companies << c;
    }

    // A chamber belongs to the company whose warehouse holds its addresses.
    detail::Statement chambers(
        db,
        "SELECT A.CODIGO_EMPRESA,"
        " SUM(C.ATIVO = 1 AND C.TIPO_CAMARA = 'C'), SUM(NOT (C.ATIVO = 1 AND C.TIPO_CAMARA = 'C'))"
        " FROM KORVA_MAT.CAMARA C"
        " JOIN (SELECT DISTINCT E.ID_CAMARA, AL.CODIGO_EMPRESA"
        "         FROM KORVA_MAT.ENDERECO_ALMOXARIFADO E"
        "         JOIN KORVA_MAT.ALMOXARIFADO AL ON AL.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO"
        "        WHERE E.ID_CAMARA IS NOT NULL) A ON A.ID_CAMARA = C.ID_CAMARA"
        " GROUP BY A.CODIGO_EMPRESA");
    // DISTINCT leaves one row per chamber and company, so a chamber with 40 addresses counts once,
    // not 40 times. A chamber with no address in a warehouse is not counted, and one with
    // addresses in two companies' warehouses counts for both.
    while (chambers.step()) {
        // A company without a row here keeps its zero counts; a row for a company not in the list
        // is passed over.
        for (Company &c : s.companies) {
            if (c.code == chambers.int64(0)) {
                c.activeChambers = static_cast<int>(chambers.int64(1));
                c.otherChambers = static_cast<int>(chambers.int64(2));
            }
        }
    }

    detail::Statement lines(db,
                            "SELECT ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, ATIVA, "
                            "TIPO_PROCESSO FROM KORVA_PCP.LINHA_PRODUCAO "
                            "ORDER BY ID_LINHA_PRODUCAO");
    while (lines.step()) {
        Line l;
        l.id = static_cast<int>(lines.int64(0));
        l.company = static_cast<int>(lines.int64(1));
        l.description = lines.text(2);
        l.active = lines.int64(3) == 1;
        l.processType = lines.text(4);
        s.lines << l;
    }

    // The inner joins leave out slaughter records whose lot or purchase order is not found, so the
    // heads listed here can add up to less than the total in `carcasses`.
    detail::Statement days(db,
                           "SELECT R.DATA_ABATE, OC.ID_LINHA_PRODUCAO, COUNT(*),"
                           " COUNT(DISTINCT R.ID_LOTE_ABATE)"
                           " FROM KORVA_PEC.REGISTRO_ABATE R"
                           " JOIN KORVA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE"
                           " JOIN KORVA_PEC.ORDEM_COMPRA_GADO OC"
                           "   ON OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO"
                           " GROUP BY R.DATA_ABATE, OC.ID_LINHA_PRODUCAO"
                           " ORDER BY R.DATA_ABATE, OC.ID_LINHA_PRODUCAO");
    while (days.step()) {
        Day d;
        d.date = dateOf(days.real(0));
        d.line = static_cast<int>(days.int64(1));
        d.head = static_cast<int>(days.int64(2));
        d.lots = static_cast<int>(days.int64(3));
        s.days << d;
    }

    // The left join keeps users without a company, as a row with a NULL code. Sorting by name puts
    // a user's rows next to each other, which the loop below needs.
    detail::Statement users(db,
                            "SELECT U.NOME_USUARIO, P.CODIGO_EMPRESA FROM KORVA.USUARIO U"
                            " LEFT JOIN KORVA.USUARIO_EMPRESA P ON P.NOME_USUARIO = U.NOME_USUARIO"
                            " ORDER BY U.NOME_USUARIO, P.CODIGO_EMPRESA");
    while (users.step()) {
        const QString name = users.text(0);
        // A new entry starts when the name changes: rows (X, 1), (X, 2), (Y, NULL) give X with
        // companies 1 and 2, and Y with none. The isEmpty() test must come first, as last() needs
        // a non-empty list.
        if (s.users.isEmpty() || s.users.last().name != name)
            s.users << User {name, {}};
        if (!users.isNull(1))
            s.users.last().companies << static_cast<int>(users.int64(1));
    }

    // Both totals are counted over the whole tables, not summed from the days.
    detail::Statement counts(db,
                             "SELECT (SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE),"
                             " (SELECT COUNT(*) FROM KORVA_PCP.QUARTEIO)");
    if (counts.step()) {
        s.carcasses = counts.int64(0);
        s.quarters = counts.int64(1);
    }
    return s;
}

QString DemoPlantSummary::toText() const
{
    // Used for the counts that may be large, which get Brazilian digit grouping: 12345 prints as
    // 12.345.
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    QStringList out;
    out << QStringLiteral("Empresas:");
    for (const Company &c : companies) {
        // Each arg() call fills the lowest-numbered markers still left, so the calls must follow
        // the order of the markers: the code takes %1, the four strings %2 to %5, the two counts
        // %6 and %7, and the logo note %8.
        out << QStringLiteral("  %1  %2 - %3-%4, SIF %5; %6 câmaras de carcaças ativas "
                              "(+%7 outras)%8")
                   .arg(c.code)
                   .arg(c.name, c.city, c.uf, c.sif)
                   .arg(c.activeChambers)
                   .arg(c.otherChambers)
                   .arg(c.hasLogo ? QString() : QStringLiteral("; sem logotipo"));
    }
    out << QStringLiteral("Linhas de produção:");
    for (const Line &l : lines) {
        out << QStringLiteral("  %1  %2 (empresa %3, processo %4, %5)")
                   .arg(l.id)
                   .arg(l.description)
                   .arg(l.company)
                   .arg(l.processType,
                        l.active ? QStringLiteral("ativa") : QStringLiteral("inativa"));
    }
    out << QStringLiteral("Usuários:");
    for (const User &u : users) {
        QStringList codes;
        for (int code : u.companies)
            codes << QString::number(code);
        out << QStringLiteral("  %1: empresas %2")
                   .arg(u.name,
                        codes.isEmpty() ? QStringLiteral("nenhuma")
                                        : codes.join(QStringLiteral(", ")));
    }
    out << QStringLiteral("Abates (cabeças por dia e linha):");
    QString row;
    // Starts as a null date, which differs from any valid one, so the first day opens a row.
    QDate current;
    for (const Day &d : days) {
        // Consecutive entries of one date share a text row, with one "linha" part each. This works
        // only because `days` is sorted by date; unsorted entries would repeat a date on several
        // rows.
        if (d.date != current) {
            if (!row.isEmpty())
                out << row;
            current = d.date;
            row = QStringLiteral("  %1").arg(d.date.toString(QStringLiteral("dd/MM/yyyy")));
        }
        row += QStringLiteral("  linha %1: %2 cabeças em %3 lotes")
                   .arg(d.line)
                   .arg(br.toString(d.head))
                   .arg(d.lots);
    }
    // The loop stores a row only when the next date begins, so the last one is added here. Without
    // any days, `row` is still empty and nothing is added.
    if (!row.isEmpty())
        out << row;
    out << QStringLiteral("Total: %1 carcaças, %2 quartos")
               .arg(br.toString(carcasses), br.toString(quarters));
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace r120::devdb
