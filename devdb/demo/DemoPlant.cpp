/*
 * Fills a new set of schema files with a simulated meat plant and swaps them in for the old ones.
 * createDemoPlant checks the options, lets replaceDemoPlantFolder run a Generator in a build
 * folder, and reads the summary from the finished folder. The Generator writes the master data
 * first, because the slaughter days need the lot weights and chambers it leaves in memory. Each
 * day is then split into lots, grouped into purchase orders, and followed down to carcasses and
 * quarters. The random choices come from one seeded generator, so adding or removing a draw shifts
 * the ones after it.
 */
#include "devdb/demo/DemoPlant.h"

#include "devdb/demo/Accounts.h"
#include "devdb/demo/DemoCatalogue_p.h"
#include "devdb/demo/DemoFolder_p.h"
#include "devdb/demo/DemoRandom_p.h"
#include "devdb/demo/LogoBitmap_p.h"
#include "devdb/server/PasswordDigest.h"
#include "devdb/server/Schema.h"
#include "devdb/server/SqliteUtil.h"
#include "platform/db/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace r120::devdb {

namespace {

// The catalogue's names read as the generator's own.
using namespace catalogue;
using detail::DemoRandom;
using detail::Null;
using detail::Statement;
using Moment = std::int64_t; // seconds since 1899-12-30 00:00

constexpr int SecondsPerDay = 86400;
constexpr int Hour = 3600;

// Day numbers as the suite stores dates: days since 1899-12-30, the time of
// day as the fraction. One division, so the value is the same everywhere.
double dateValue(Moment m)
{
    // 108000 seconds, one day and six hours, gives 1.25.
    return static_cast<double>(m) / SecondsPerDay;
}

Moment midnight(const QDate &date)
{
    // 1 January 1900 is two days after the base date, so it gives 172800.
    return static_cast<Moment>(QDate(1899, 12, 30).daysTo(date)) * SecondsPerDay;
}

double grams(int g)
{
    // Weights are drawn and divided as whole grams and turned into kilograms only when stored:
    // 72000 becomes 72.0.
    return static_cast<double>(g) / 1000.0;
}

template<typename T, size_t N> const T &anyOf(DemoRandom &rng, const std::array<T, N> &items)
{
    // The upper bound is N - 1, the last valid index, so the array must not be empty.
    return items[static_cast<size_t>(rng.between(0, static_cast<int>(N) - 1))];
}

// Runs before the folder is touched, so refused options leave an existing database as it was.
void validate(const DemoPlantOptions &o)
{
    auto refuse = [](const QString &what) {
        throw std::invalid_argument(QStringLiteral("demo plant: %1").arg(what).toStdString());
    };
    // 15 is also the smallest lot that lotSizes makes and the least head a slaughter line gets.
    if (o.headPerDay < 15 || o.headPerDay > 100000)
        refuse(QStringLiteral("head per day must be between 15 and 100000"));
    // Chamber codes are company * 100 + number. With 90 carcass chambers and the four extra ones
    // the numbers reach 94, so codes of different companies cannot meet and two digits are enough.
    if (o.chambers < 1 || o.chambers > 90)
        refuse(QStringLiteral("chambers must be between 1 and 90"));
    if (o.days < 1 || o.days > 366)
        refuse(QStringLiteral("days must be between 1 and 366"));
    if (!o.firstDay.isValid())
        refuse(QStringLiteral("the first day is not a valid date"));
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,29}$"));
    if (!name.match(o.userName).hasMatch())
        refuse(QStringLiteral("the user name must be a letter followed by up to 29 letters, "
                              "digits or '_'"));
    if (o.password.isEmpty())
        refuse(QStringLiteral("a password is required"));
    if (o.rolePassword.isEmpty())
        refuse(QStringLiteral("a role password is required"));
    // Comes after the empty check, because isValidRolePassword also returns false for an empty
    // password.
    if (!Accounts::isValidRolePassword(o.rolePassword))
        refuse(QStringLiteral("the role password cannot hold a double quote or a control "
                              "character"));
}

// ---- The generator -----------------------------------------------------

struct Chamber
{
    int id = 0;
    int company = 0;
    // Counts from 1 within the company, while id runs on across companies.
    int numero = 0;
    bool maturation = false;
    // In carcasses. It is at least 7, so it can be used as a divisor when a rail is chosen.
    int capacity = 0;
    std::vector<int> rails; // storage address ids, in order
};

// Where a slaughter line puts its carcasses on the current day.
struct ChamberCursor
{
    // -1 means that no chamber is open, as at the start of a day and after closeChamber.
    int chamber = -1; // index into the company's carcass chambers
    int fill = 0;
    // Set when the first carcass of the chamber is placed, to a moment shortly before that carcass
    // was killed.
    Moment opened = 0;
    // Gives closeChamber its base for the closing time.
    Moment lastCarcass = 0;
};

// Meant for one run on an empty folder: run() ends by releasing the statements and closing the
// files.
class Generator
{
public:
    Generator(const QString &folder, const DemoPlantOptions &options,
              const DemoPlantProgress &progress)
        : m_folder(folder)
        , m_options(options)
        , m_progress(progress)
        , m_rng(options.seed)
    {
    }

    // The order of the steps matters. Statements can be prepared only once the tables exist, and
    // the slaughter loop needs m_lotWeights from writeDestinations and m_chambers from
    // writeChambers.
    void run()
    {
        report(0, QStringLiteral("Criando os esquemas"));
        openFiles();
        prepareStatements();
        report(2, QStringLiteral("Cadastros"));
        writeAccounts();
        writeCompanies();
        writeDestinations();
        writeChambers();

        QDate date = m_options.firstDay;
        for (int day = 0; day < m_options.days; ++day) {
            // A Sunday moves on to Monday without using up a day, so the option counts slaughter
            // days: two days from a Saturday give Saturday and Monday.
            if (date.dayOfWeek() == Qt::Sunday)
                date = date.addDays(1);
            // The days share the range from 5 up to 90 percent. With 10 days, day index 4 reports
            // 5 + 340 / 10 = 39.
            report(5 + 85 * day / m_options.days,
                   QStringLiteral("Abate de %1").arg(date.toString(QStringLiteral("dd/MM/yyyy"))));
            for (const LineDef &line : lines) {
                // The last argument is true on the final day, which leaves the chamber in use
                // without a closing time.
                if (line.headDivisor > 0)
                    slaughterDay(line, date, day + 1 == m_options.days);
            }
            date = date.addDays(1);
        }
        report(90, QStringLiteral("Índices"));
        finishFiles();
    }

private:
    void report(int percent, const QString &step)
    {
        // The progress callback is optional.
        if (m_progress)
            m_progress(percent, step);
    }

    void openFiles()
    {
        // m_files takes the order of Schema::names(), which file() and finishFiles rely on to pair
        // a name with its connection.
        for (const QString &schema : Schema::names()) {
            const QString path = Schema::filePath(m_folder, schema);
            detail::DbHandle db
                = detail::openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            // A fresh file that is thrown away on failure needs no journal.
            detail::exec(db.get(),
                         QStringLiteral("PRAGMA journal_mode = OFF;"
                                        "PRAGMA synchronous = OFF;"
                                        "PRAGMA cache_size = -65536;"
                                        "PRAGMA locking_mode = EXCLUSIVE;"));
            detail::exec(db.get(), Schema::tablesSql(schema));
            detail::exec(db.get(), QStringLiteral("BEGIN"));
            m_files.push_back(std::move(db));
        }
    }

    // The schema must be one of Schema::names(): indexOf returns -1 for another name, and the
    // result is used as an index directly. The connection stays owned by m_files.
    sqlite3 *file(const char *schema) const
    {
        const int index = static_cast<int>(Schema::names().indexOf(QLatin1String(schema)));
        return m_files[static_cast<size_t>(index)].get();
    }

    void finishFiles()
    {
        // Prepared statements must be finalized before their connections close, because
        // sqlite3_close refuses a connection that still has some.
        m_statements = {};
        const QStringList names = Schema::names();
        for (int i = 0; i < names.size(); ++i) {
            sqlite3 *db = m_files[static_cast<size_t>(i)].get();
            // Building the indexes after the rows are in spares SQLite from updating them at each
            // insert.
            detail::exec(db, Schema::indexesSql(names.at(i)));
            // ANALYZE follows the indexes because it gathers statistics about them for the query
            // planner. The limit bounds the rows it examines per index, and COMMIT ends the
            // transaction begun in openFiles.
            detail::exec(db, QStringLiteral("PRAGMA analysis_limit = 1000; ANALYZE; COMMIT;"));
        }
        // Closes the connections, which frees the exclusive locks before the caller moves the
        // files into place.
        m_files.clear();
    }

    // Inserts that the daily simulation repeats, compiled once and run again with new values.
    // Master data uses local statements instead, since those tables are filled in one pass.
    struct Statements
    {
        std::unique_ptr<Statement> ordem, lote, dia, tipificacao, registro, anomalia, abertura;
        std::unique_ptr<Statement> quarteio, loteEntrada, anomaliaQuartos;
    };

    // Values are bound by position, so each column list here must keep the order of the matching
    // run() call in slaughterDay, carcass or closeChamber.
    void prepareStatements()
    {
        sqlite3 *pec = file("KORVA_PEC");
        sqlite3 *pcp = file("KORVA_PCP");
        m_statements.ordem = std::make_unique<Statement>(
            pec,
            "INSERT INTO ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, "
            "ID_LINHA_PRODUCAO, NUMERO_ORDEM, DATA_COMPRA, PECUARISTA, FAZENDA, MUNICIPIO, "
            "UF, QUANTIDADE_CABECAS) VALUES (?,?,?,?,?,?,?,?,?,?)");
        m_statements.lote = std::make_unique<Statement>(
            pec,
            "INSERT INTO LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, SEQUENCIA, DATA, "
            "ID_DESTINO_ABATE, QUANTIDADE_CABECAS, CURRAL) VALUES (?,?,?,?,?,?,?)");
        m_statements.dia = std::make_unique<Statement>(
            pec, "INSERT INTO DIA (ID_DIA, NUMERO_DIA, DATA_EMISSAO, UF_ORIGEM) VALUES (?,?,?,?)");
        m_statements.tipificacao = std::make_unique<Statement>(
            pec,
            "INSERT INTO TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, SEXO, MATURIDADE, "
            "ACABAMENTO, PESO, GRAXARIA, DATA_TIPIFICACAO) VALUES (?,?,?,?,?,?,?)");
        m_statements.registro = std::make_unique<Statement>(
            pec,
            "INSERT INTO REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, "
            "SEQUENCIA_ABATE, DATA_ABATE, DATA_HORA_ABATE, RESULTADO_CLASSIFICACAO, "
            "ID_TIPIFICACAO, ID_TIPIFICACAO_B, ID_DIA, NUMERO_BRINCO, "
            "ID_ENDERECO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO_B, PROCEDENCIA_FINAL, "
            "PESO_CARCACA) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        m_statements.anomalia = std::make_unique<Statement>(
            pec,
            "INSERT INTO HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, "
            "BANDA, ID_ANOMALIA, DATA_REGISTRO, OBSERVACAO) VALUES (?,?,?,?,?,?)");
        m_statements.abertura = std::make_unique<Statement>(
            pec,
            "INSERT INTO HISTORICO_ABERTURA_CAMARA (ID_HISTORICO_ABERTURA_CAMARA, ID_CAMARA, "
            "DATA_ABATE, DATA_ABERTURA_CAMARA, DATA_FECHAMENTO_CAMARA, MATURACAO, USUARIO) "
            "VALUES (?,?,?,?,?,?,?)");
        m_statements.quarteio = std::make_unique<Statement>(
            pcp,
            "INSERT INTO QUARTEIO (ID_QUARTEIO, ID_REGISTRO_ABATE, TIPO_PECA, BANDA, "
            "ID_LOTE_ENTRADA, PESO, DATA_CADASTRO, DATA_ESTORNO) VALUES (?,?,?,?,?,?,?,?)");
        m_statements.loteEntrada = std::make_unique<Statement>(
            pcp,
            "INSERT INTO LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_EMPRESA, NUMERO_CAIXA, "
            "QUANTIDADE, PESO, PH, PROCEDENCIA, ID_ENDERECO_ALMOXARIFADO, "
            "DATA_MOVIMENTACAO_ENTRADA, DATA_MOVIMENTACAO_SAIDA) VALUES (?,?,?,?,?,?,?,?,?,?)");
        m_statements.anomaliaQuartos = std::make_unique<Statement>(
            pcp,
            "INSERT INTO HISTORICO_ANOMALIA_QUARTOS (ID_HISTORICO_ANOMALIA_QUARTOS, "
            "ID_LOTE_ENTRADA, ID_ANOMALIA, DATA_REGISTRO, OBSERVACAO) VALUES (?,?,?,?,?)");
    }

    void writeAccounts()
    {
        sqlite3 *korva = file("KORVA");
        // Two 64-bit draws give 16 bytes. They come from the seeded generator, so the salts follow
        // the seed. Shifting takes the lowest byte first whatever the byte order of the machine:
        // 0x0102 yields 02, then 01.
        auto salt = [this] {
            QByteArray bytes;
            for (int i = 0; i < 2; ++i) {
                const std::uint64_t v = m_rng.next();
                for (int b = 0; b < 8; ++b)
                    bytes.append(static_cast<char>((v >> (8 * b)) & 0xff));
            }
            return bytes;
        };
        const QString user = m_options.userName.toUpper();
        Accounts::setUser(korva, user, QStringLiteral("USUÁRIO DE DEMONSTRAÇÃO"),
                          PasswordDigest::make(m_options.password, salt()));
        Accounts::setRole(korva, QStringLiteral("KORVA_USER"),
                          PasswordDigest::make(m_options.rolePassword, salt()));
        for (const CompanyDef &c : companies) {
            // Companies 1 and 2 are granted and company 3 is not, so the demo data holds a company
            // outside the user's list.
            if (c.userMayWork)
                Accounts::grantCompany(korva, user, c.code);
        }
    }

    void writeCompanies()
    {
        Statement empresa(file("KORVA_FIS"),
                          "INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, "
                          "INSCRICAO_ESTADUAL, ENDERECO, CIDADE, UF, SIF, LOGOTIPO) "
                          "VALUES (?,?,?,?,?,?,?,?,?,?)");
        Statement parametros(file("KORVA_PEC"),
                             "INSERT INTO PARAMETROS (CODIGO_EMPRESA, DATA_EMISSAO_RELATORIO, "
                             "UTILIZA_DESCLASSIFICACAO_BANDA, DIAS_MATURACAO) VALUES (?,?,?,?)");
        for (const CompanyDef &c : companies) {
            // A company without a logo title passes a null byte array, and its colours are not
            // read.
            const QByteArray logo = c.logoTitle
                ? detail::makeLogoBitmap(QString::fromUtf8(c.logoTitle),
                                         QString::fromUtf8(c.logoSubtitle), c.logoBackground,
                                         c.logoForeground)
                : QByteArray();
            empresa.run(c.code, c.razaoSocial, c.fantasia, c.cnpj, c.inscricao, c.endereco,
                        c.cidade, c.uf, c.sif, logo);
            // A negative emissionTime leaves the company without a parameters row, as for company
            // 3.
            if (c.emissionTime >= 0)
                parametros.run(c.code, c.emissionTime, c.splitSides, c.maturationDays);
        }
        Statement linha(file("KORVA_PCP"),
                        "INSERT INTO LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, "
                        "DESCRICAO, ATIVA, TIPO_PROCESSO, SIF, LOCAL_PRODUCAO) "
                        "VALUES (?,?,?,?,?,?,?)");
        for (const LineDef &l : lines)
            linha.run(l.id, l.company, l.descricao, l.ativa, l.tipoProcesso, l.sif,
                      l.localProducao);
    }

    void writeDestinations()
    {
        Statement destino(file("KORVA_PEC"),
                          "INSERT INTO DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, "
                          "PRIORIDADE, ATIVO, TIPO_DESTINO, MATURIDADE_MAXIMA, ACABAMENTO_MINIMO, "
                          "ACABAMENTO_MAXIMO, SEXO, EXIGE_RASTREABILIDADE, PH_MAXIMO, "
                          "TOLERANCIA_ANOMALIA) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
        // Turns the -1 marks of the catalogue into empty optionals. Zero is kept as a real limit.
        auto limit = [](int v) { return v < 0 ? std::nullopt : std::optional<int>(v); };
        for (const DestinationDef &d : destinations) {
            destino.run(d.id, d.sigla, d.descricao, d.prioridade, d.ativo, d.tipo,
                        limit(d.maturidadeMaxima), limit(d.acabamentoMinimo),
                        limit(d.acabamentoMaximo), d.sexo, d.exigeRastreabilidade,
                        d.phMaximoCentesimos < 0
                            ? std::nullopt
                            : std::optional<double>(d.phMaximoCentesimos / 100.0),
                        d.toleranciaAnomalia);
            // Filled in the order of the destinations table, so an index picked from these weights
            // is also an index into that table.
            m_lotWeights.push_back(d.lotWeight);
        }
        Statement anomalia(
            file("KORVA_PEC"),
            "INSERT INTO ANOMALIA (ID_ANOMALIA, DESCRICAO, GRAVIDADE) VALUES (?,?,?)");
        for (const AnomalyDef &a : anomalies)
            anomalia.run(a.id, a.descricao, a.gravidade);
    }

    // The divisor must be above zero, which the callers check first. With 90 head per day, a
    // divisor of 4 gives 22; with 50 it gives 12, which is raised to 15.
    int headOf(const LineDef &line) const
    {
        return std::max(15, m_options.headPerDay / line.headDivisor);
    }

    // Warehouses, chambers and their rails for each company. Carcass
    // chambers are sized so that one day's slaughter fills about half of
    // them; every fifth one (3, 8, 13, ...) matures its carcasses.
    void writeChambers()
    {
        sqlite3 *mat = file("KORVA_MAT");
        Statement almoxarifado(mat,
                               "INSERT INTO ALMOXARIFADO (CODIGO_ALMOXARIFADO, "
                               "CODIGO_EMPRESA, DESCRICAO, ATIVO) VALUES (?,?,?,?)");
        Statement camara(mat,
                         "INSERT INTO CAMARA (ID_CAMARA, CODIGO_CAMARA, NUMERO_CAMARA, "
                         "DESCRICAO, TIPO_CAMARA, ATIVO, CAPACIDADE) VALUES (?,?,?,?,?,?,?)");
        Statement endereco(mat,
                           "INSERT INTO ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, "
                           "CODIGO_ALMOXARIFADO, ID_CAMARA, DESCRICAO, ATIVO) "
                           "VALUES (?,?,?,?,?)");
        // Both counters run on across companies, so chamber and address ids are unique in the
        // whole plant.
        int idCamara = 0;
        int idEndereco = 0;
        for (const CompanyDef &c : companies) {
            // Adds up the slaughter lines of this company. The sum sets the size of its chambers
            // below.
            int head = 0;
            for (const LineDef &l : lines) {
                if (l.company == c.code && l.headDivisor > 0)
                    head += headOf(l);
            }
            // The first company gets the number from the options, the others a quarter and a fifth
            // of it, rounded up and never below two. An option of 10 gives 10, 3 and 2.
            const int carcassChambers = c.code == 1 ? m_options.chambers
                : c.code == 2                       ? std::max(2, (m_options.chambers + 3) / 4)
                                                    : std::max(2, (m_options.chambers + 4) / 5);
            // Each company gets two warehouse codes of its own: 11 and 12, 21 and 22, 31 and 32.
            const int coldStore = c.code * 10 + 1;
            const int shipping = c.code * 10 + 2;
            const QString city = QString::fromUtf8(c.cidade).toUpper();
            almoxarifado.run(coldStore, c.code, QStringLiteral("CÂMARAS FRIAS - %1").arg(city), 1);
            almoxarifado.run(shipping, c.code, QStringLiteral("EXPEDIÇÃO - %1").arg(city), 1);
            // Loading docks belong to the shipping warehouse and to no chamber.
            for (int doca = 1; doca <= 4; ++doca)
                endereco.run(++idEndereco, shipping, Null {},
                             QStringLiteral("DOCA %1").arg(doca, 2, 10, QLatin1Char('0')), 1);

            // Twice the day's head divided by the chambers, rounded up, and at least 10. With 200
            // head and 8 chambers, (400 + 7) / 8 = 50 places each, which is 400 in all.
            const int base = std::max(10, (2 * head + carcassChambers - 1) / carcassChambers);
            std::vector<Chamber> &list = m_chambers[static_cast<size_t>(c.code - 1)];
            struct Extra
            {
                const char *description;
                const char *type;
                int active;
            };
            // Chambers the report never shows: inactive ones and other types.
            static const Extra mainPlantExtras[] = {{"RESFRIAMENTO %1 (DESATIVADA)", "C", 0},
                                                    {"RESFRIAMENTO %1 (DESATIVADA)", "C", 0},
                                                    {"ESTOCAGEM DE CAIXAS", "E", 1},
                                                    {"TÚNEL DE CONGELAMENTO", "T", 1}};
            static const Extra branchExtras[] = {{"ESTOCAGEM DE CAIXAS", "E", 1}};
            const Extra *extras = c.code == 1 ? mainPlantExtras : branchExtras;
            // The count must match the array chosen above. Company 3 also points at branchExtras
            // but takes none of it.
            const int extraCount = c.code == 1 ? 4 : c.code == 2 ? 1 : 0;
            const int total = carcassChambers + extraCount;
            for (int numero = 1; numero <= total; ++numero) {
                const bool carcass = numero <= carcassChambers;
                const QString number = QStringLiteral("%1").arg(numero, 2, 10, QLatin1Char('0'));
                Chamber ch;
                ch.id = ++idCamara;
                ch.company = c.code;
                ch.numero = numero;
                ch.maturation = carcass && numero % 5 == 3;
                // Varies the size by 30 percent either way: a base of 50 gives 35 to 65, and the
                // smallest base of 10 gives at least 7.
                ch.capacity = base * m_rng.between(70, 130) / 100;
                QString description;
                const char *type = "C";
                int active = 1;
                if (carcass) {
                    description = (ch.maturation ? QStringLiteral("MATURAÇÃO %1")
                                                 : QStringLiteral("RESFRIAMENTO %1"))
                                      .arg(number);
                } else {
                    // Numbers above carcassChambers walk through the extras from index 0.
                    const Extra &e = extras[numero - carcassChambers - 1];
                    description = QString::fromUtf8(e.description);
                    // QString::arg warns when the text has no marker to fill, so it is called only
                    // for descriptions that have one.
                    if (description.contains(QLatin1String("%1")))
                        description = description.arg(number);
                    type = e.type;
                    active = e.active;
                }
                camara.run(ch.id, c.code * 100 + numero, numero, description, type, active,
                           ch.capacity);
                // About one rail for 12 carcasses: 50 places give 4. The lower bound of 2 means a
                // carcass always has a different neighbouring rail for its second side.
                const int rails = std::clamp(ch.capacity / 12, 2, 40);
                for (int r = 1; r <= rails; ++r) {
                    endereco.run(++idEndereco, coldStore, ch.id,
                                 QStringLiteral("CÂM %1 - TRILHO %2")
                                     .arg(number)
                                     .arg(r, 2, 10, QLatin1Char('0')),
                                 1);
                    ch.rails.push_back(idEndereco);
                }
                // Other chambers exist only as rows. Leaving them out of the list keeps the
                // slaughter from placing carcasses there.
                if (carcass)
                    list.push_back(ch);
            }
        }
    }

    // Splits a day's head into lots of 15 to 60.
    std::vector<int> lotSizes(int head)
    {
        std::vector<int> sizes;
        int rest = head;
        while (rest > 60) {
            // Taking at most rest - 15 leaves enough for a valid last lot. With 61 head left, the
            // draw is 15 to 46 and leaves 46 to 15. The head must be at least 15 to begin with,
            // which headOf ensures.
            const int size = m_rng.between(15, std::min(60, rest - 15));
            sizes.push_back(size);
            rest -= size;
        }
        sizes.push_back(rest);
        return sizes;
    }

    void closeChamber(ChamberCursor &cursor, Moment day, const Chamber &chamber, bool stillOpen)
    {
        // Nothing to record when no chamber is open.
        if (cursor.chamber < 0)
            return;
        std::optional<double> closed;
        // The chamber closes 15 to 45 minutes after its last carcass. A chamber still being filled
        // keeps an empty closing time.
        if (!stillOpen)
            closed = dateValue(cursor.lastCarcass + m_rng.between(15, 45) * 60);
        // The opening is recorded only when the chamber is left, because the row holds both the
        // opening and the closing time.
        m_statements.abertura->run(++m_ids.abertura, chamber.id, dateValue(day),
                                   dateValue(cursor.opened), closed, chamber.maturation ? 1 : 0,
                                   anyOf(m_rng, operators));
        cursor.chamber = -1;
    }

    // Runs one line for one day. The lot sizes are fixed first, then the lots are grouped into
    // orders, and each carcass is given a time and a rail as it is written.
    void slaughterDay(const LineDef &line, const QDate &date, bool lastDay)
    {
        const Moment day = midnight(date);
        const int head = headOf(line);
        const std::vector<int> sizes = lotSizes(head);
        std::vector<Chamber> &chambers = m_chambers[static_cast<size_t>(line.company - 1)];
        // A reference, so the rotation through the company's chambers carries on from one day to
        // the next instead of restarting at the first.
        int &nextChamber = m_nextChamber[static_cast<size_t>(line.company - 1)];
        ChamberCursor cursor;
        const Moment start = day + 6 * Hour;
        // Spreads the head over 16 hours from 06:00: 200 head give 57600 / 200 = 288 seconds. The
        // lower bound of one second keeps the times moving when there are more head than seconds.
        const int interval = std::max(1, 16 * Hour / head);
        const QString labelPrefix
            = date.toString(QStringLiteral("yyMMdd")) + QString::number(line.id);
        // Carcass and lot numbers run on through the day across orders, and restart for each line
        // and day.
        int sequence = 0;
        int lotSequence = 0;

        size_t next = 0;
        while (next < sizes.size()) {
            // One to three lots, most often one, but never more than are left. At least one is
            // taken, so the loop always ends.
            const size_t lotsInOrder
                = std::min<size_t>(1 + m_rng.pick({60, 30, 10}), sizes.size() - next);
            // The order row carries the total of its lots and is written before them, so the total
            // is summed ahead.
            int orderHead = 0;
            for (size_t k = 0; k < lotsInOrder; ++k)
                orderHead += sizes[next + k];
            const Town &town = anyOf(m_rng, towns);
            const std::int64_t orderId = ++m_ids.ordem;
            m_statements.ordem->run(
                orderId, line.company, line.id,
                ++m_orderNumber[static_cast<size_t>(line.company - 1)],
                dateValue(day - m_rng.between(2, 15) * SecondsPerDay),
                QStringLiteral("%1 %2").arg(QString::fromUtf8(anyOf(m_rng, firstNames)),
                                            QString::fromUtf8(anyOf(m_rng, surnames))),
                QStringLiteral("FAZENDA %1").arg(QString::fromUtf8(anyOf(m_rng, farms))), town.name,
                town.uf, orderHead);

            // next advances together with k, which moves the outer loop past the lots of this
            // order.
            for (size_t k = 0; k < lotsInOrder; ++k, ++next) {
                const int lotHead = sizes[next];
                const DestinationDef &destination
                    = destinations[static_cast<size_t>(m_rng.pickFrom(m_lotWeights))];
                const std::int64_t lotId = ++m_ids.lote;
                m_statements.lote->run(
                    lotId, orderId, ++lotSequence, dateValue(day), destination.id, lotHead,
                    QStringLiteral("C-%1").arg(m_rng.between(1, 40), 2, 10, QLatin1Char('0')));
                const int sexMode = m_rng.pick({55, 35, 10}); // males, females, mixed
                // Lots for destinations that demand traceability are always traced, others in
                // about 15 percent of cases. carcass gives each animal of a traced lot an
                // identification document.
                const bool tracedLot = destination.exigeRastreabilidade == 1 || m_rng.chance(0.15);
                for (int animal = 0; animal < lotHead; ++animal) {
                    // Uses the sequence before it is raised, so the first carcass falls at 06:00
                    // while its stored number is 1. At 288 seconds apart, the third comes at
                    // 06:09:36.
                    const Moment killed = start + static_cast<Moment>(sequence) * interval;
                    ++sequence;
                    // Place the carcass: fill the current chamber, then the next one.
                    if (cursor.chamber < 0
                        || cursor.fill >= chambers[static_cast<size_t>(cursor.chamber)].capacity) {
                        if (cursor.chamber >= 0)
                            closeChamber(cursor, day, chambers[static_cast<size_t>(cursor.chamber)],
                                         false);
                        cursor.chamber = nextChamber;
                        // Wraps round after the last chamber, so chambers are reused in turn over
                        // the days.
                        nextChamber = (nextChamber + 1) % static_cast<int>(chambers.size());
                        cursor.fill = 0;
                        // The chamber opens 20 to 60 minutes before its first carcass.
                        cursor.opened = killed - m_rng.between(20, 60) * 60;
                    }
                    const Chamber &chamber = chambers[static_cast<size_t>(cursor.chamber)];
                    // Fills the rails in order and evenly. With 50 places and 4 rails, places 0 to
                    // 12 go to rail 0, place 13 gives 52 / 50 = 1, and place 49 gives 196 / 50 =
                    // 3.
                    const size_t rail = static_cast<size_t>(cursor.fill) * chamber.rails.size()
                        / static_cast<size_t>(chamber.capacity);
                    ++cursor.fill;
                    cursor.lastCarcass = killed;
                    carcass(line, lotId, sequence, day, killed, sexMode, tracedLot, chamber,
                            std::min(rail, chamber.rails.size() - 1), labelPrefix);
                }
            }
        }
        // The last chamber of the last day is still being filled.
        if (cursor.chamber >= 0)
            closeChamber(cursor, day, chambers[static_cast<size_t>(cursor.chamber)], lastDay);
        // The next day starts on a fresh chamber.
    }

    // Writes one animal: its identification document and typings first, then the carcass row that
    // refers to their ids, then its anomalies and quarters. The rail must be a valid index into
    // chamber.rails.
    void carcass(const LineDef &line, std::int64_t lotId, int sequence, Moment day, Moment killed,
                 int sexMode, bool tracedLot, const Chamber &chamber, size_t rail,
                 const QString &labelPrefix)
    {
        DemoRandom &rng = m_rng;
        const bool male = sexMode == 0 || (sexMode == 2 && rng.chance(0.5));
        // The picked index is doubled, so maturity is 0, 2, 4, 6 or 8. The weights make females
        // older on the whole.
        const int maturity
            = 2 * (male ? rng.pick({25, 35, 25, 10, 5}) : rng.pick({10, 20, 25, 20, 25}));
        const int finishA = 1 + rng.pick({4, 18, 48, 25, 5});
        int finishB = finishA;
        // In about 12 percent of carcasses side B is moved one grade. The clamp can undo the move
        // at the ends, as when grade 1 is lowered.
        if (rng.chance(0.12))
            finishB = std::clamp(finishA + (rng.chance(0.5) ? 1 : -1), 1, 5);
        const int weight = (male ? rng.between(260000, 340000) : rng.between(200000, 280000));
        const bool rendering = rng.chance(0.004);
        // About 2 percent have no typing for side B, and their carcass row refers to none.
        const bool typedB = !rng.chance(0.02);

        std::optional<std::int64_t> diaId;
        // An animal of a traced lot is always identified, others in about 80 percent of cases.
        // Without identification no DIA row is written and the result below is never EX.
        const bool identified = tracedLot || rng.chance(0.8);
        if (identified) {
            diaId = ++m_ids.dia;
            m_statements.dia->run(*diaId,
                                  QStringLiteral("105%1%2")
                                      .arg(rng.between(0, 999999), 6, 10, QLatin1Char('0'))
                                      .arg(rng.between(0, 999999), 6, 10, QLatin1Char('0')),
                                  dateValue(day - rng.between(30, 400) * SecondsPerDay),
                                  anyOf(rng, towns).uf);
        }
        QString result;
        // One draw from 0 to 99 is read against running limits. For a traced animal, below 90 is
        // EX, 90 to 97 is MI, and 98 and 99 are DS.
        const int r = rng.between(0, 99);
        if (tracedLot && identified)
            result = r < 90 ? QStringLiteral("EX")
                : r < 98    ? QStringLiteral("MI")
                            : QStringLiteral("DS");
        else if (identified)
            result = r < 6 ? QStringLiteral("EX")
                : r < 96   ? QStringLiteral("MI")
                           : QStringLiteral("DS");
        else
            result = r < 96 ? QStringLiteral("MI") : QStringLiteral("DS");
        std::optional<int> finalDestination;
        // About half of the DS carcasses are sent to the home market. The other half still reach
        // the next test, where, like the rest, about 3 percent get a destination drawn by lot
        // weight. Otherwise the value stays empty.
        if (result == QLatin1String("DS") && rng.chance(0.5))
            finalDestination = MI;
        else if (rng.chance(0.03))
            finalDestination = destinations[static_cast<size_t>(rng.pickFrom(m_lotWeights))].id;

        const QString sex = male ? QStringLiteral("M") : QStringLiteral("F");
        const Moment typed = killed + rng.between(5, 15) * 60;
        const std::int64_t typingA = ++m_ids.tipificacao;
        // Each side is half the carcass give or take 1.5 kg, drawn apart, so the two sides need
        // not add up to the stored carcass weight.
        m_statements.tipificacao->run(typingA, sex, maturity, finishA,
                                      grams(weight / 2 + rng.between(-1500, 1500)),
                                      rendering ? 1 : 0, dateValue(typed));
        std::optional<std::int64_t> typingB;
        if (typedB) {
            typingB = ++m_ids.tipificacao;
            m_statements.tipificacao->run(*typingB, sex, maturity, finishB,
                                          grams(weight / 2 + rng.between(-1500, 1500)),
                                          rendering ? 1 : 0, dateValue(typed));
        }

        const int addressA = chamber.rails[rail];
        std::optional<int> addressB;
        // Half of the carcasses have no address of their own for side B. The others use the same
        // rail in about 60 percent of cases, or else the next one, going back to the first after
        // the last.
        if (rng.chance(0.5))
            addressB
                = rng.chance(0.6) ? addressA : chamber.rails[(rail + 1) % chamber.rails.size()];

        const std::int64_t carcassId = ++m_ids.registro;
        m_statements.registro->run(
            carcassId, line.company, lotId, sequence, dateValue(day), dateValue(killed), result,
            typingA, typingB, diaId,
            QStringLiteral("%1").arg(rng.between(1, 999999), 6, 10, QLatin1Char('0')), addressA,
            addressB, finalDestination, grams(weight));

        // About 6 percent of carcasses get an anomaly, and some of these get two. The two draws
        // are independent, so both can name the same anomaly.
        if (rng.chance(0.06)) {
            const int count = rng.chance(0.15) ? 2 : 1;
            for (int i = 0; i < count; ++i) {
                const int side = rng.pick({40, 40, 20});
                m_statements.anomalia->run(
                    ++m_ids.anomalia, carcassId,
                    side == 0       ? "A"
                        : side == 1 ? "B"
                                    : "AB",
                    anomalies[static_cast<size_t>(rng.pick({30, 20, 15, 12, 8, 8, 5, 2}))].id,
                    dateValue(killed + rng.between(3, 30) * 60), Null {});
            }
        }

        // Six quarters: hindquarter, ponta de agulha, forequarter of each side.
        static const int share[3] = {48, 12, 40};
        for (int piece = 1; piece <= 3; ++piece) {
            // One exit time is drawn per piece and shared by both sides in about 80 percent of
            // cases. Otherwise each side draws its own.
            const std::optional<Moment> exitBoth = exitTime(day, chamber.maturation);
            const bool sameExit = rng.chance(0.8);
            for (int side = 1; side <= 2; ++side) {
                // A few quarters are registered without their side.
                const int banda = rng.chance(0.01) ? 0 : side;
                const Moment registered = killed + rng.between(18 * Hour, 30 * Hour);
                std::optional<Moment> exit
                    = sameExit ? exitBoth : exitTime(day, chamber.maturation);
                // The exit is counted from the slaughter day and can fall before the quarter was
                // registered. A carcass killed at 20:00 may be registered at 02:00 two days on,
                // while its exit is drawn for 04:00 the day before. Such an exit is moved to 2 to
                // 6 hours after registration.
                if (exit && *exit < registered + 2 * Hour)
                    exit = registered + rng.between(2 * Hour, 6 * Hour);
                // The shares are percentages of one side and add up to 100. A 300 kg carcass gives
                // a side of 150000 g and a hindquarter of 72000 g, before up to 2 kg of variation.
                const int pieceGrams
                    = weight / 2 * share[piece - 1] / 100 + rng.between(-2000, 2000);
                // Drawn in hundredths. About 6 percent fall between 5.90 and 6.40, above the 5.80
                // limit of HILTON and UE, and the rest between 5.40 and 5.85.
                const int ph = rng.chance(0.06) ? rng.between(590, 640) : rng.between(540, 585);
                std::optional<int> procedencia;
                if (rng.chance(0.03))
                    procedencia = destinations[static_cast<size_t>(rng.pickFrom(m_lotWeights))].id;
                const std::int64_t entryId = ++m_ids.loteEntrada;
                // The box label joins the prefix, a five-digit sequence, the piece and the side:
                // carcass 12, piece 3, side 2 ends in 0001232. The address follows the loop's side
                // rather than banda, so a quarter without a recorded side still gets its place,
                // and side B falls back to the address of side A.
                m_statements.loteEntrada->run(
                    entryId, line.company,
                    QStringLiteral("%1%2%3%4")
                        .arg(labelPrefix)
                        .arg(sequence, 5, 10, QLatin1Char('0'))
                        .arg(piece)
                        .arg(banda),
                    1.0, grams(pieceGrams), ph / 100.0, procedencia,
                    side == 1 ? addressA : addressB.value_or(addressA), dateValue(registered),
                    exit ? std::optional<double>(dateValue(*exit)) : std::nullopt);
                std::optional<double> reversed;
                // Few quarters are marked as reversed, 5 to 120 minutes after registration. Their
                // stock entry is kept unchanged.
                if (rng.chance(0.004))
                    reversed = dateValue(registered + rng.between(5, 120) * 60);
                // Written after the stock entry it refers to, with the same weight and
                // registration time.
                m_statements.quarteio->run(++m_ids.quarteio, carcassId, piece,
                                           detail::NullableInt {banda, banda == 0}, entryId,
                                           grams(pieceGrams), dateValue(registered), reversed);
                if (rng.chance(0.015)) {
                    // Attached to the stock entry, not to the carcass. The weights must stay in
                    // step with the rows of anomalies, as in the list used for whole carcasses.
                    m_statements.anomaliaQuartos->run(
                        ++m_ids.anomaliaQuartos, entryId,
                        anomalies[static_cast<size_t>(rng.pick({30, 20, 15, 12, 8, 8, 5, 2}))].id,
                        dateValue(registered + rng.between(5, 90) * 60), Null {});
                }
            }
        }
    }

    // When a quarter leaves its chamber: a few days after slaughter, later
    // in maturation chambers; sometimes not yet.
    std::optional<Moment> exitTime(Moment day, bool maturation)
    {
        int offset = 0;
        if (maturation) {
            if (m_rng.chance(0.08))
                return std::nullopt;
            // Maturing quarters stay 4 to 10 days, and about 8 percent have not left yet.
            offset = 4 + m_rng.pick({10, 25, 25, 20, 10, 5, 5});
        } else {
            if (m_rng.chance(0.03))
                return std::nullopt;
            // Other quarters stay 1 to 7 days, most often 2, and about 3 percent have not left
            // yet.
            offset = 1 + m_rng.pick({15, 35, 25, 12, 5, 3, 2});
        }
        // Day and hour are drawn apart, so an exit falls between 04:00 and 23:00 of the chosen
        // day.
        return day + static_cast<Moment>(offset) * SecondsPerDay
            + m_rng.between(4 * Hour, 23 * Hour);
    }

    // The last id used in each table. They are raised before use, so the first row gets 1.
    struct Ids
    {
        std::int64_t ordem = 0, lote = 0, dia = 0, tipificacao = 0, registro = 0, anomalia = 0,
                     abertura = 0, quarteio = 0, loteEntrada = 0, anomaliaQuartos = 0;
    };

    QString m_folder;
    DemoPlantOptions m_options;
    DemoPlantProgress m_progress;
    DemoRandom m_rng;
    std::vector<detail::DbHandle> m_files;
    // Declared after m_files so that it is destroyed first: when a run fails, the statements still
    // go before their connections.
    Statements m_statements;
    std::vector<int> m_lotWeights;
    // Indexed by company code - 1, like the two arrays below. Holds carcass chambers only.
    std::array<std::vector<Chamber>, 3> m_chambers;
    std::array<int, 3> m_nextChamber = {0, 0, 0};
    // The last order number used by each company, so the first orders are 15001, 23001 and 31001.
    std::array<int, 3> m_orderNumber = {15000, 23000, 31000};
    Ids m_ids;
};

} // namespace

DemoPlantSummary createDemoPlant(const QString &folder, const DemoPlantOptions &options,
                                 const DemoPlantProgress &progress)
{
    validate(options);
    const QString target = QDir(folder).absolutePath();
    detail::replaceDemoPlantFolder(target, options, [&options, &progress](const QString &build) {
        // The Generator is a temporary, so its connections are closed by the time the callback
        // returns and the files are moved.
        Generator(build, options, progress).run();
    });
    // Sent only once the new files are in place.
    if (progress)
        progress(100, QStringLiteral("Pronto"));
    // Reads the final folder, since the build folder no longer exists at this point.
    return DemoPlantSummary::read(target);
}

} // namespace r120::devdb
