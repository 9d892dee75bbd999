// r120: the R120 report's command-line tool.
//   r120 demo-db FOLDER [options]   creates the development database of a demo plant
//   r120 report [options]           writes the R120 report as PDF, with no display
#include "apps/r120/CommandText.h"
#include "apps/r120/DemoDbCommand.h"
#include "apps/r120/ReportCommand.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {

int usage(int code)
{
    QTextStream(code == 0 ? stdout : stderr) << QStringLiteral(
        "Uso: r120 COMANDO [opções]\n"
        "\n"
        "Comandos:\n"
        "  demo-db PASTA   cria o banco de desenvolvimento de uma planta de demonstração\n"
        "  report          gera o relatório R120 em PDF, sem tela\n"
        "\n"
        "\"r120 COMANDO --help\" mostra as opções de cada comando.\n");
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("r120"));
    QStringList args = QCoreApplication::arguments();
    QList<QByteArray> raw;
    for (int i = 0; i < argc; ++i)
        raw << QByteArray(argv[i]);
    if (args.size() < 2)
        return usage(2);
    const QString command = args.at(1);
    args.removeAt(1);
    raw.removeAt(1);
    if (command == QLatin1String("--help") || command == QLatin1String("-h"))
        return usage(0);
    if (command == QLatin1String("demo-db"))
        return r120::app::runDemoDb(args);
    if (command == QLatin1String("report"))
        return r120::app::runReport(args, raw);
    QTextStream(stderr)
        << QStringLiteral("r120: comando desconhecido: %1\n").arg(r120::app::quoted(command));
    return usage(2);
}
