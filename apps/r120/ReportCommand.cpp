/*
 * Runs the "r120 report" command: it turns the arguments into a filter panel and a set of output
 * targets, reads the data through one database session, and makes the PDF, per-chamber PDFs,
 * workbook and CSV files asked for. Typing errors and target clashes are refused before the
 * connection opens. All bytes go through one OutputSet, whose commit comes last, so the file names
 * are printed on stdout only once the files are in place. Failures travel up as exceptions, and
 * runReport turns each handled one into a line on stderr and an exit code.
 */
#include "apps/r120/ReportCommand.h"

#include "apps/r120/ChamberPdfs.h"
#include "apps/r120/CommandText.h"
#include "apps/r120/OutputSet.h"

#include "devdb/server/KorvaServer.h"
#include "devdb/server/Schema.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/DateTime.h"
#include "platform/report/Document.h"
#include "platform/report/Generator.h"
#include "platform/report/PdfDevice.h"
#include "reports/quarters/run/QuartersRun.h"
#include "reports/quarters/tables/CsvTables.h"
#include "reports/quarters/tables/QuartersTables.h"
#include "reports/quarters/tables/XlsxTables.h"
#include "session/U_Global_Library.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace r120::app {

namespace {

// A failure to report on stderr with the exit code it ends with.
struct CommandError
{
    QString message;
    // Two values are used here: 2 when the user must correct the command line, 1 when a
    // well-formed command fails later, as when the production line is not found. An OutputError
    // passes its own code through.
    int code = 1;
};

// An option that is absent, empty or only spaces gives the same error, because the parser returns
// an empty string for an option not given. The result is trimmed, so callers never see spaces
// around it.
QString required(const QCommandLineParser &parser, const QString &option)
{
    const QString value = parser.value(option).trimmed();
    if (value.isEmpty())
        throw CommandError {QStringLiteral("informe --%1 (veja r120 report --help)").arg(option),
                            2};
    return value;
}

// Returns the date as a day count, so two dates compare as plain numbers. The error quotes the
// text as typed, less its outer spaces.
double dateOption(const QCommandLineParser &parser, const QString &option)
{
    const QString text = required(parser, option);
    double days = 0;
    if (!db::datetime::parseShortDate(text, &days))
        throw CommandError {QStringLiteral("data inválida para --%1: %2 (use dd/mm/aaaa)")
                                .arg(option, quoted(text)),
                            2};
    return days;
}

// Sets one flag per name, so order and repeats do not matter, and upper case is accepted.
// "traseiro,,PA" skips the empty part and turns on traseiro and pontaAgulha. An unknown name stops
// the run rather than being dropped, which would quietly narrow the report.
void parsePieces(const QString &list, quarters::FilterPanel &panel)
{
    panel.filtrarTipoPeca = true;
    for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString piece = item.trimmed().toLower();
        if (piece == QLatin1String("traseiro"))
            panel.traseiro = true;
        else if (piece == QLatin1String("pa") || piece == QLatin1String("ponta-de-agulha"))
            panel.pontaAgulha = true;
        else if (piece == QLatin1String("dianteiro"))
            panel.dianteiro = true;
        else if (!piece.isEmpty())
            throw CommandError {QStringLiteral("tipo de peça desconhecido em --pieces: %1 (use "
                                               "traseiro, pa, dianteiro)")
                                    .arg(quoted(item.trimmed())),
                                2};
    }
    // A list such as "," or " , " names nothing yet gets through the loop. Without this test the
    // filter would be on with no piece selected.
    if (!panel.traseiro && !panel.pontaAgulha && !panel.dianteiro)
        throw CommandError {QStringLiteral("informe ao menos um tipo de peça em --pieces "
                                           "(traseiro, pa, dianteiro)"),
                            2};
}

// The chamber codes as the report takes them: whole numbers, checked before
// connecting.
QStringList chamberCodes(const QStringList &values)
{
    // The empty case is tested first to give it a message of its own.
    for (const QString &value : values) {
        if (value.trimmed().isEmpty())
            throw CommandError {QStringLiteral("código de câmara vazio em --chamber"), 2};
        // The number itself is discarded: the call serves only as a test. Its ui::Error would end
        // the run with code 1 in runReport, so it is replaced by a CommandError with code 2 that
        // names the option.
        try {
            quarters::wholeNumber(value);
        } catch (const ui::Error &) {
            throw CommandError {QStringLiteral("código de câmara inválido em --chamber: %1 "
                                               "(informe um número inteiro)")
                                    .arg(quoted(value)),
                                2};
        }
    }
    // The codes go back exactly as typed, outer spaces included.
    return values;
}

// The production line among those the user may see; its company.
double companyOfLine(quarters::QuartersDataSets &dataSets, double line)
{
    dataSets.openLinhaProducao();
    db::DataSet &lines = dataSets.cds_LinhaProducao;
    for (lines.first(); !lines.eof(); lines.next()) {
        if (lines.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat() == line)
            return lines.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
    }
    // Code 1, not 2: the number was well formed, and only the database could tell that this user
    // has no such line.
    throw CommandError {QStringLiteral("linha de produção %1 não encontrada entre as linhas de "
                                       "abate ativas das empresas do usuário")
                            .arg(line),
                        1};
}

// A single status line on stderr, rewritten in place by starting each text with a carriage return.
// When stderr is not a terminal nothing is written, so a redirected log holds no control
// characters. Standard output stays free for the list of files.
class Progress
{
public:
    Progress()
        : m_terminal(isatty(fileno(stderr)) != 0)
        , m_err(stderr)
    {
    }
    // The index counts from 0, so index 0 shows as page 1. The text is not padded: page numbers
    // that grow never leave characters of a longer text behind.
    void page(int index)
    {
        if (m_terminal)
            m_err << QLatin1Char('\r') << QStringLiteral("Gerando página %1").arg(index + 1)
                  << Qt::flush;
    }
    // Padding to 40 columns wipes what a longer earlier text left on the line. Messages should
    // stay within 40 characters, since done() blanks just that many.
    void message(const QString &text)
    {
        if (m_terminal)
            m_err << QLatin1Char('\r') << text.leftJustified(40) << Qt::flush;
    }
    // Blanks the 40 columns and returns the cursor to the start, so that what is printed next does
    // not mix with the last status text.
    void done()
    {
        if (m_terminal)
            m_err << QLatin1Char('\r') << QString(40, QLatin1Char(' ')) << QLatin1Char('\r')
                  << Qt::flush;
    }

private:
    bool m_terminal;
    QTextStream m_err;
};

// The options that take a value.
const QStringList valueOptions {
    QStringLiteral("database"), QStringLiteral("user"),    QStringLiteral("password"),
    QStringLiteral("company"),  QStringLiteral("line"),    QStringLiteral("slaughter"),
    QStringLiteral("base"),     QStringLiteral("chamber"), QStringLiteral("destination"),
    QStringLiteral("pieces"),   QStringLiteral("pdf"),     QStringLiteral("split-chambers"),
    QStringLiteral("xlsx"),     QStringLiteral("csv"),
};

// An option followed by another option where its value should be (a value
// forgotten): refused, unless written --option=--value.
void refuseOptionsAsValues(const QStringList &arguments)
{
    // Starts at 1 because argument 0 is the program name. The last argument is not examined,
    // having nothing after it; an option without its value there is already refused by the parser.
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // After a bare "--" the parser takes everything as positional, so there are no more option
        // values to check.
        if (arg == QLatin1String("--"))
            return;
        // The joined form passes here: "--pdf=--x" gives "pdf=--x", which is not in the list. That
        // is how a value starting with two dashes can still be given.
        if (!arg.startsWith(QLatin1String("--")) || !valueOptions.contains(arg.mid(2)))
            continue;
        const QString &next = arguments.at(i + 1);
        if (next.startsWith(QLatin1String("--")))
            throw CommandError {QStringLiteral("falta o valor de %1 (veio %2); um valor que "
                                               "começa com -- se escreve %1=VALOR")
                                    .arg(arg, quoted(next)),
                                2};
        ++i;
    }
}

// The bytes the user typed for an option's value (its last occurrence, as
// the parser takes it): file names pass through whatever their encoding.
QByteArray rawValue(const QCommandLineParser &parser, const QStringList &arguments,
                    const QList<QByteArray> &raw, const QString &option)
{
    // The option is searched for in the decoded arguments, and the answer is taken from the raw
    // list at the same index. This needs both lists to run in step, hence the size test before the
    // loop.
    const QString spaced = QStringLiteral("--") + option;
    const QString joined = spaced + QLatin1Char('=');
    if (raw.size() == arguments.size()) {
        // Going backwards makes the last occurrence win. With "--pdf a.pdf --pdf=b.pdf" the final
        // argument matches the joined form, and dropping its first 6 bytes leaves "b.pdf".
        // Counting characters as bytes works because option names are plain ASCII.
        for (int i = arguments.size() - 1; i > 0; --i) {
            if (arguments.at(i).startsWith(joined))
                return raw.at(i).mid(joined.size());
            if (arguments.at(i - 1) == spaced)
                return raw.at(i);
        }
    }
    // Reached when the two lists differ in length or the option was not found in either form. The
    // name is then encoded again from the decoded text, so bytes that did not decode cleanly are
    // not recovered.
    return QFile::encodeName(parser.value(option));
}

// Does the whole run and returns 0 only after the commit. Errors leave as exceptions: CommandError
// with its code, while those of the session, the database and the report pass through to
// runReport. OutputError is converted on the way, since runReport has no handler for it.
int run(QCommandLineParser &parser, const QStringList &arguments, const QList<QByteArray> &raw)
{
    // Arguments first: nothing is written or connected on a typing error.
    refuseOptionsAsValues(arguments);
    const QString database = required(parser, QStringLiteral("database"));
    const QString user = required(parser, QStringLiteral("user"));
    // The option wins over the environment variable even when it is given empty, which then fails
    // the test below. The password is not trimmed, as spaces may belong to it.
    const QString password = parser.isSet(QStringLiteral("password"))
        ? parser.value(QStringLiteral("password"))
        : qEnvironmentVariable("R120_PASSWORD");
    if (password.isEmpty())
        throw CommandError {QStringLiteral("informe a senha (--password ou R120_PASSWORD)"), 2};
    bool ok = false;
    const double line = required(parser, QStringLiteral("line")).toDouble(&ok);
    // The conversion also accepts "inf" and "nan" as numbers, so success alone is not enough.
    if (!ok || !std::isfinite(line))
        throw CommandError {QStringLiteral("linha de produção inválida em --line: %1")
                                .arg(quoted(parser.value(QStringLiteral("line")))),
                            2};
    // Stays empty only when --company is absent: an empty value fails the number test below. Later
    // steps rely on this to tell whether to use the line's company.
    QString company;
    if (parser.isSet(QStringLiteral("company"))) {
        company = parser.value(QStringLiteral("company")).trimmed();
        const double number = company.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            throw CommandError {
                QStringLiteral("empresa inválida em --company: %1").arg(quoted(company)), 2};
    }
    quarters::FilterPanel panel;
    panel.linhaProducao = line;
    panel.dataAbate = dateOption(parser, QStringLiteral("slaughter"));
    panel.dataBase = dateOption(parser, QStringLiteral("base"));
    // The same day is allowed for both dates; only a base date before the slaughter is refused.
    if (panel.dataBase < panel.dataAbate)
        throw CommandError {QStringLiteral("a data base (%1) é anterior à data do abate (%2)")
                                .arg(parser.value(QStringLiteral("base")).trimmed(),
                                     parser.value(QStringLiteral("slaughter")).trimmed()),
                            2};
    // --chamber and --destination may be repeated, so all their values are read, while the other
    // options use the last one given.
    panel.camaras = chamberCodes(parser.values(QStringLiteral("chamber")));
    panel.destinos = parser.values(QStringLiteral("destination"));
    if (parser.isSet(QStringLiteral("pieces")))
        parsePieces(parser.value(QStringLiteral("pieces")), panel);
    panel.imprimirNumeroEtiqueta = parser.isSet(QStringLiteral("labels"));
    // An empty result stands for "not requested", which is also how a value of only spaces is
    // treated. Otherwise the bytes are taken untrimmed, so spaces at the ends of a file name are
    // kept.
    auto output = [&](const QString &option) {
        return parser.value(option).trimmed().isEmpty() ? QByteArray()
                                                        : rawValue(parser, arguments, raw, option);
    };
    const QByteArray pdfPath = output(QStringLiteral("pdf"));
    const QByteArray xlsxPath = output(QStringLiteral("xlsx"));
    const QByteArray csvFolder = output(QStringLiteral("csv"));
    const QByteArray chamberFolder = output(QStringLiteral("split-chambers"));
    // --split-chambers does not count as an output here, because the chamber files are cut from
    // the full report's pages and need --pdf.
    if (pdfPath.isEmpty() && xlsxPath.isEmpty() && csvFolder.isEmpty())
        throw CommandError {
            QStringLiteral("informe --pdf, --xlsx ou --csv (veja r120 report --help)"), 2};
    if (!chamberFolder.isEmpty() && pdfPath.isEmpty())
        throw CommandError {QStringLiteral("--split-chambers grava as câmaras além do relatório "
                                           "inteiro: informe também --pdf"),
                            2};

    // Every file of the run, checked before connecting; written only once
    // the whole report is made, and put in place all together.
    OutputSet outputs;
    // Hands over both forms of the name, the raw bytes and the decoded text, and leaves the choice
    // between them to fromArgument.
    auto nativePath = [&](const QString &option, const QByteArray &bytes) {
        return native::fromArgument(bytes, parser.value(option));
    };
    // -1 marks an output not requested; the steps below test for a target number of 0 or more.
    const int pdfTarget = pdfPath.isEmpty()
        ? -1
        : outputs.addFile(QStringLiteral("pdf"), nativePath(QStringLiteral("pdf"), pdfPath));
    // The chamber file names are known only once the report has been made, so the list of names is
    // empty and the ending ".pdf" is declared instead.
    const int chamberTarget = chamberFolder.isEmpty()
        ? -1
        : outputs.addFolder(QStringLiteral("split-chambers"),
                            nativePath(QStringLiteral("split-chambers"), chamberFolder), {},
                            QStringLiteral(".pdf"));
    const int xlsxTarget = xlsxPath.isEmpty()
        ? -1
        : outputs.addFile(QStringLiteral("xlsx"), nativePath(QStringLiteral("xlsx"), xlsxPath));
    // Unlike the chamber files, the CSV names are fixed, so they are declared in full and can be
    // checked now.
    const int csvTarget = csvFolder.isEmpty()
        ? -1
        : outputs.addFolder(QStringLiteral("csv"), nativePath(QStringLiteral("csv"), csvFolder),
                            quarters::QuartersTables::csvFileNames());
    // With a development database, an output option could name one of the database's own files.
    // Each schema's file is protected, along with the -journal, -wal and -shm files SQLite keeps
    // beside it.
    if (database.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        // The raw bytes are used so that the folder matches whatever its encoding. sizeof counts
        // the closing zero, 8 in all, so 7 bytes are dropped, the same length as in
        // database.mid(7) below.
        const QByteArray folderBytes = rawValue(parser, arguments, raw, QStringLiteral("database"))
                                           .trimmed()
                                           .mid(int(sizeof "sqlite:") - 1);
        const native::Path folder = native::fromArgument(folderBytes, database.mid(7));
        for (const QString &schema : devdb::Schema::names()) {
            for (const char *suffix : {"", "-journal", "-wal", "-shm"})
                outputs.protect(QStringLiteral("--database"),
                                native::join(folder,
                                             native::fromText(devdb::Schema::fileName(schema)
                                                              + QLatin1String(suffix))));
        }
    }
    try {
        outputs.check();
    } catch (const OutputError &e) {
        throw CommandError {e.message, e.code};
    }

    Progress progress;
    progress.message(QStringLiteral("Conectando..."));
    // A development database answers as the suite's server does.
    if (database.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive))
        devdb::KorvaServer::install();
    // Declared before the data sets and the report, which are built on its connection, so it is
    // destroyed after them. The output set is older still: when an exception unwinds this
    // function, its clean-up runs last of these.
    session::TGlobal_Library session;
    db::Connection &connection = session.DBXConnection;
    connection.setDatabase(database);
    connection.setUserName(user);
    connection.setPassword(password);
    connection.setParam(QStringLiteral("DEFAULT COMPANY"), company);
    connection.open();

    quarters::QuartersDataSets dataSets(connection);
    quarters::QuartersRun report(dataSets);
    // Needs the open connection, and runs before any query of the report so that a wrong line
    // number fails early.
    const double lineCompany = companyOfLine(dataSets, line);
    // Without --company the session works for the line's company (its logo).
    if (company.isEmpty())
        session.SetEmpresa(lineCompany);
    // Takes the line's company even when --company named another one for the session.
    report.readPrintOption(lineCompany);

    progress.message(QStringLiteral("Consultando..."));
    // Comes after the session's company and the print option are set, and before either way of
    // reading the rows below.
    report.prepare(panel);
    QTextStream out(stdout);
    QStringList written;
    const bool wantsTables = xlsxTarget >= 0 || csvTarget >= 0;
    std::vector<quarters::DataTable> tables;
    try {
        if (pdfTarget >= 0) {
            // The data files take the rows as the report reads them.
            std::unique_ptr<quarters::QuartersTables> gathered;
            // Must exist before generator->run(), which is when the rows are read; take() collects
            // them after it. One pass over the data then serves both the PDF and the tables.
            if (wantsTables)
                gathered = std::make_unique<quarters::QuartersTables>(report);
            std::unique_ptr<report::Generator> generator = report.generator();
            generator->setPageReady([&](int page) { progress.page(page); });
            generator->run();
            const std::shared_ptr<report::Document> document = generator->document();
            if (gathered)
                tables = gathered->take();
            progress.message(QStringLiteral("Gravando..."));
            // Without chamber files nothing reads the pages again: each
            // page's drawing goes as soon as the PDF has it.
            const QString name = outputs.write(
                pdfTarget,
                chamberTarget >= 0 ? report::PdfDevice::toByteArray(*document)
                                   : report::PdfDevice::toByteArrayReleasingPages(*document));
            written << QStringLiteral("%1: %2 página(s)").arg(name).arg(document->pageCount());
            // Relies on the pages still being held in the document, which is why the PDF above was
            // made without releasing them whenever chamber files are wanted.
            if (chamberTarget >= 0) {
                // One chamber's file at a time: made, written and closed.
                for (const ChamberPages &c : ChamberPdfs::find(*document, dataSets)) {
                    const QString file
                        = outputs.write(chamberTarget, c.fileName,
                                        report::PdfDevice::toByteArray(*document, c.first, c.last));
                    // Both ends of the range are included: pages 3 to 5 make 5 - 3 + 1 = 3.
                    written << QStringLiteral("%1: %2 página(s), %3")
                                   .arg(file)
                                   .arg(c.last - c.first + 1)
                                   .arg(c.title);
                }
            }
        }

        // Without the PDF, the data files read the data sets as the report
        // would.
        if (wantsTables && pdfTarget < 0) {
            // With a PDF the tables are already filled, and collecting here as well would read the
            // data a second time.
            progress.message(QStringLiteral("Exportando dados..."));
            tables = quarters::QuartersTables::collect(report);
        }
        // One text per table, joined into the workbook's single line of the summary; the CSV files
        // report their rows one by one.
        QStringList counts;
        for (const quarters::DataTable &t : tables)
            counts << QStringLiteral("%1 %2 linha(s)").arg(t.name).arg(t.rows.size());
        if (xlsxTarget >= 0) {
            // The workbook library writes by name: to a work file of the
            // set, removed with its temporaries whatever happens.
            const native::Path work = outputs.workFile(xlsxTarget);
            // The bytes come back in memory and go through write() like the other outputs, so the
            // workbook takes its place in the same commit. The work file is discarded first,
            // having no further use.
            const QByteArray xlsx
                = quarters::XlsxTables::toXlsx(tables, native::toLibraryName(work));
            outputs.discardWork(work);
            const QString name = outputs.write(xlsxTarget, xlsx);
            written << QStringLiteral("%1: %2").arg(name, counts.join(QStringLiteral(", ")));
        }
        if (csvTarget >= 0) {
            for (const quarters::DataTable &t : tables) {
                const QString name
                    = outputs.write(csvTarget, t.fileName, quarters::CsvTables::toCsv(t));
                written << QStringLiteral("%1: %2 linha(s)").arg(name).arg(t.rows.size());
            }
        }
        // Clears the status line before the commit, so that warnings start on an empty line.
        progress.done();
        QStringList warnings;
        // Until this call the new files exist only as temporaries. It comes after every output has
        // been written, so a failure in the last CSV also keeps the PDF from replacing an older
        // one.
        outputs.commit(&warnings);
        // Warnings concern old files that could not be deleted. The new ones are in place, so the
        // run still ends with 0.
        for (const QString &warning : warnings)
            QTextStream(stderr) << QStringLiteral("r120 report: aviso: %1\n").arg(warning);
    } catch (const OutputError &e) {
        // Covers write() and workFile() as well as the commit, keeping the code the output set
        // chose.
        throw CommandError {e.message, e.code};
    }
    // Printed only now because the names were gathered while the files were still temporaries; a
    // failed run must not list files it did not leave behind.
    for (const QString &line : written)
        out << line << QLatin1Char('\n');
    return 0;
}

} // namespace

// Both lists hold the same arguments, decoded and as raw bytes, with the program name first.
// Returns 0 on success, 2 for a command line to correct and 1 for other failures.
int runReport(const QStringList &arguments, const QList<QByteArray> &rawArguments)
{
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Gera o relatório R120 - Disponibilidade de Quartos para Desossa / Expedição em PDF, sem "
        "tela: as mesmas consultas, filtros e leiaute da janela do relatório; e seus dados em "
        "planilha Excel ou CSV.\n"
        "A senha do usuário vem de --password ou da variável R120_PASSWORD; a do papel "
        "KORVA_USER, de R120_ROLE_PASSWORD ou do arquivo r120.conf.\n"
        "Exemplo: r120 report --database sqlite:/dados/demo --user DEMO --line 1 "
        "--slaughter 30/11/2026 --base 02/12/2026 --pdf r120.pdf"));
    parser.addHelpOption();
    // An option added here that takes a value must also go into valueOptions, or a forgotten value
    // would not be noticed. "labels" is a plain switch and is rightly absent from that list.
    parser.addOptions({
        {QStringLiteral("database"),
         QStringLiteral("banco: sqlite:PASTA (banco de desenvolvimento) ou o identificador de "
                        "conexão Oracle"),
         QStringLiteral("BANCO")},
        {QStringLiteral("user"), QStringLiteral("usuário do banco"), QStringLiteral("USUARIO")},
        {QStringLiteral("password"), QStringLiteral("senha do usuário (ou R120_PASSWORD)"),
         QStringLiteral("SENHA")},
        {QStringLiteral("company"),
         QStringLiteral("empresa da sessão (logotipo); padrão: a empresa da linha"),
         QStringLiteral("N")},
        {QStringLiteral("line"), QStringLiteral("código da linha de produção"),
         QStringLiteral("ID")},
        {QStringLiteral("slaughter"), QStringLiteral("data do abate, dd/mm/aaaa"),
         QStringLiteral("DATA")},
        {QStringLiteral("base"), QStringLiteral("data base do estoque, dd/mm/aaaa"),
         QStringLiteral("DATA")},
        {QStringLiteral("chamber"),
         QStringLiteral("código de câmara; repita para várias (padrão: todas)"),
         QStringLiteral("CODIGO")},
        {QStringLiteral("destination"),
         QStringLiteral("sigla de habilitação (destino); repita para várias (padrão: todas)"),
         QStringLiteral("SIGLA")},
        {QStringLiteral("pieces"),
         QStringLiteral("filtra os tipos de peça: lista de traseiro, pa (ponta de agulha), "
                        "dianteiro separados por vírgula"),
         QStringLiteral("LISTA")},
        {QStringLiteral("labels"),
         QStringLiteral("imprime o número da etiqueta de cada quarto em vez da quantidade")},
        {QStringLiteral("pdf"), QStringLiteral("arquivo PDF a gerar"), QStringLiteral("ARQUIVO")},
        {QStringLiteral("split-chambers"),
         QStringLiteral("grava também um PDF por câmara (seu cabeçalho, lotes e carcaças) nesta "
                        "pasta, com o código da câmara por nome (101.pdf)"),
         QStringLiteral("PASTA")},
        {QStringLiteral("xlsx"),
         QStringLiteral("planilha Excel a gerar com os dados do relatório (folhas Carcaças, Resumo "
                        "e Legenda)"),
         QStringLiteral("ARQUIVO")},
        {QStringLiteral("csv"),
         QStringLiteral("pasta onde gravar os dados do relatório em CSV (carcacas.csv, resumo.csv, "
                        "legenda.csv; separador ';', vírgula decimal, UTF-8)"),
         QStringLiteral("PASTA")},
    });
    // Ends the process itself on --help, an unknown option or a missing last value, so the code
    // below sees only arguments that parsed.
    parser.process(arguments);
    // The command takes no positional arguments. A stray word is often part of a value with spaces
    // left unquoted: "--pdf my file.pdf" leaves "file.pdf" here.
    if (!parser.positionalArguments().isEmpty()) {
        err << QStringLiteral("r120 report: argumento inesperado: %1 (veja r120 report --help)\n")
                   .arg(quoted(parser.positionalArguments().first()));
        return 2;
    }

    // On a terminal the message starts on a line of its own, after the
    // progress line.
    const QString line = isatty(fileno(stderr)) ? QStringLiteral("\nr120 report: %1\n")
                                                : QStringLiteral("r120 report: %1\n");
    try {
        // Whatever leaves run() has already unwound its output set, so temporaries are removed
        // before the message below is printed.
        return run(parser, arguments, rawArguments);
    } catch (const CommandError &e) {
        err << line.arg(e.message);
        // The one handler that passes on a chosen code; the others return 1.
        return e.code;
    } catch (const ui::Error &e) {
        err << line.arg(e.message());
        return 1;
    } catch (const db::DatabaseError &e) {
        err << line.arg(e.message());
        return 1;
    } catch (const std::exception &e) {
        // The text of a standard exception is a plain byte string, so it is converted before it
        // goes into the message.
        err << line.arg(exceptionText(e.what()));
        return 1;
    }
}

} // namespace r120::app
