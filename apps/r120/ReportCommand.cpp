#include "apps/r120/ReportCommand.h"

#include "apps/r120/CommandText.h"
#include "apps/r120/PdfOutputFile.h"

#include "devdb/KorvaServer.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/DateTime.h"
#include "platform/report/Document.h"
#include "platform/report/Generator.h"
#include "platform/report/PdfDevice.h"
#include "reports/quarters/QuartersRun.h"
#include "session/U_Global_Library.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace r120::app {

namespace {

// A failure to report on stderr with the exit code it ends with.
struct CommandError
{
    QString message;
    int code = 1;
};

QString required(const QCommandLineParser &parser, const QString &option)
{
    const QString value = parser.value(option).trimmed();
    if (value.isEmpty())
        throw CommandError {QStringLiteral("informe --%1 (veja r120 report --help)").arg(option),
                            2};
    return value;
}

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
    throw CommandError {QStringLiteral("linha de produção %1 não encontrada entre as linhas de "
                                       "abate ativas das empresas do usuário")
                            .arg(line),
                        1};
}

class Progress
{
public:
    Progress()
        : m_terminal(isatty(fileno(stderr)) != 0)
        , m_err(stderr)
    {
    }
    void page(int index)
    {
        if (m_terminal)
            m_err << QLatin1Char('\r') << QStringLiteral("Gerando página %1").arg(index + 1)
                  << Qt::flush;
    }
    void message(const QString &text)
    {
        if (m_terminal)
            m_err << QLatin1Char('\r') << text.leftJustified(40) << Qt::flush;
    }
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

// The bytes the user typed for an option's value (its last occurrence, as
// the parser takes it): file names pass through whatever their encoding.
QByteArray rawValue(const QCommandLineParser &parser, const QStringList &arguments,
                    const QList<QByteArray> &raw, const QString &option)
{
    const QString spaced = QStringLiteral("--") + option;
    const QString joined = spaced + QLatin1Char('=');
    if (raw.size() == arguments.size()) {
        for (int i = arguments.size() - 1; i > 0; --i) {
            if (arguments.at(i).startsWith(joined))
                return raw.at(i).mid(joined.size());
            if (arguments.at(i - 1) == spaced)
                return raw.at(i);
        }
    }
    return QFile::encodeName(parser.value(option));
}

int run(QCommandLineParser &parser, const QStringList &arguments, const QList<QByteArray> &raw)
{
    // Arguments first: nothing is written or connected on a typing error.
    const QString database = required(parser, QStringLiteral("database"));
    const QString user = required(parser, QStringLiteral("user"));
    const QString password = parser.isSet(QStringLiteral("password"))
        ? parser.value(QStringLiteral("password"))
        : qEnvironmentVariable("R120_PASSWORD");
    if (password.isEmpty())
        throw CommandError {QStringLiteral("informe a senha (--password ou R120_PASSWORD)"), 2};
    bool ok = false;
    const double line = required(parser, QStringLiteral("line")).toDouble(&ok);
    if (!ok || !std::isfinite(line))
        throw CommandError {QStringLiteral("linha de produção inválida em --line: %1")
                                .arg(quoted(parser.value(QStringLiteral("line")))),
                            2};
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
    if (panel.dataBase < panel.dataAbate)
        throw CommandError {QStringLiteral("a data base (%1) é anterior à data do abate (%2)")
                                .arg(parser.value(QStringLiteral("base")).trimmed(),
                                     parser.value(QStringLiteral("slaughter")).trimmed()),
                            2};
    panel.camaras = parser.values(QStringLiteral("chamber"));
    panel.destinos = parser.values(QStringLiteral("destination"));
    if (parser.isSet(QStringLiteral("pieces")))
        parsePieces(parser.value(QStringLiteral("pieces")), panel);
    panel.imprimirNumeroEtiqueta = parser.isSet(QStringLiteral("labels"));
    required(parser, QStringLiteral("pdf"));
    const QByteArray output = rawValue(parser, arguments, raw, QStringLiteral("pdf"));

    // A failed run leaves no file, and no half-written one.
    PdfOutputFile file(output);

    Progress progress;
    progress.message(QStringLiteral("Conectando..."));
    // A development database answers as the suite's server does.
    if (database.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive))
        devdb::KorvaServer::install();
    session::TGlobal_Library session;
    db::Connection &connection = session.DBXConnection;
    connection.setDatabase(database);
    connection.setUserName(user);
    connection.setPassword(password);
    connection.setParam(QStringLiteral("DEFAULT COMPANY"), company);
    connection.open();

    quarters::QuartersDataSets dataSets(connection);
    quarters::QuartersRun report(dataSets);
    const double lineCompany = companyOfLine(dataSets, line);
    // Without --company the session works for the line's company (its logo).
    if (company.isEmpty())
        session.SetEmpresa(lineCompany);
    report.readPrintOption(lineCompany);

    progress.message(QStringLiteral("Consultando..."));
    report.prepare(panel);
    std::unique_ptr<report::Generator> generator = report.generator();
    generator->setPageReady([&](int page) { progress.page(page); });
    generator->run();
    const std::shared_ptr<report::Document> document = generator->document();
    const QByteArray pdf = report::PdfDevice::toByteArray(*document);
    progress.done();
    file.commit(pdf);
    QTextStream(stdout)
        << QStringLiteral("%1: %2 página(s)\n").arg(file.displayName()).arg(document->pageCount());
    return 0;
}

} // namespace

int runReport(const QStringList &arguments, const QList<QByteArray> &rawArguments)
{
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Gera o relatório R120 - Disponibilidade de Quartos para Desossa / Expedição em PDF, sem "
        "tela: as mesmas consultas, filtros e leiaute da janela do relatório.\n"
        "A senha do usuário vem de --password ou da variável R120_PASSWORD; a do papel "
        "KORVA_USER, de R120_ROLE_PASSWORD ou do arquivo r120.conf.\n"
        "Exemplo: r120 report --database sqlite:/dados/demo --user DEMO --line 1 "
        "--slaughter 30/11/2026 --base 02/12/2026 --pdf r120.pdf"));
    parser.addHelpOption();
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
    });
    parser.process(arguments);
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
        return run(parser, arguments, rawArguments);
    } catch (const CommandError &e) {
        err << line.arg(e.message);
        return e.code;
    } catch (const ui::Error &e) {
        err << line.arg(e.message());
        return 1;
    } catch (const db::DatabaseError &e) {
        err << line.arg(e.message());
        return 1;
    } catch (const std::exception &e) {
        err << line.arg(exceptionText(e.what()));
        return 1;
    }
}

} // namespace r120::app
