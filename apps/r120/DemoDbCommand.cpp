/*
 * Turns the command line into the options of a demo plant, builds its database in the given folder
 * and prints a summary. Control passes the argument checks first (exit code 2), then the state of
 * the folder, then the build (exit code 1 for either). An earlier run that was cut short is
 * completed before the check for an existing database, so that check sees its result. Messages and
 * progress go to stderr and the summary to stdout. An interruption cleanup is installed just for
 * the build.
 */
#include "apps/r120/DemoDbCommand.h"

#include "apps/r120/CommandText.h"
#include "apps/r120/NativeFiles.h"
#include "devdb/demo/DemoPlant.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/DateTime.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace r120::app {

namespace {

// An absent option counts as success and leaves the target alone, so the default already in it
// survives. Text such as "12x", or a number too large for an int, sets the error and returns false
// with the target unchanged.
bool parseCount(QCommandLineParser &parser, const QString &option, int *out, QString *error)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok) {
        *error = QStringLiteral("valor inválido para --%1: %2 (informe um número inteiro)")
                     .arg(option, quoted(parser.value(option)));
        return false;
    }
    *out = value;
    return true;
}

} // namespace

int runDemoDb(const QStringList &arguments)
{
    QTextStream err(stderr);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Cria, na PASTA, o banco de desenvolvimento de uma planta de demonstração "
                       "(um arquivo SQLite por esquema) e mostra o que ele contém.\n"
                       "As senhas vêm das opções ou das variáveis R120_DEMO_PASSWORD e "
                       "R120_ROLE_PASSWORD."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("PASTA"), QStringLiteral("pasta do banco"));
    // Supplies the defaults quoted in the help. The options used for the build start from the same
    // type, so help and behaviour agree.
    const devdb::DemoPlantOptions defaults;
    parser.addOptions({
        {QStringLiteral("head"),
         QStringLiteral("cabeças abatidas por dia na linha principal (padrão %1)")
             .arg(defaults.headPerDay),
         QStringLiteral("N")},
        {QStringLiteral("chambers"),
         QStringLiteral("câmaras de carcaças ativas (padrão %1)").arg(defaults.chambers),
         QStringLiteral("N")},
        {QStringLiteral("days"), QStringLiteral("dias de abate (padrão %1)").arg(defaults.days),
         QStringLiteral("N")},
        {QStringLiteral("seed"), QStringLiteral("semente dos dados (padrão %1)").arg(defaults.seed),
         QStringLiteral("S")},
        {QStringLiteral("first-day"),
         QStringLiteral("primeiro dia de abate, dd/mm/aaaa (padrão %1)")
             .arg(defaults.firstDay.toString(QStringLiteral("dd/MM/yyyy"))),
         QStringLiteral("DATA")},
        {QStringLiteral("user"),
         QStringLiteral("usuário do banco (padrão %1)").arg(defaults.userName),
         QStringLiteral("USUARIO")},
        {QStringLiteral("password"), QStringLiteral("senha do usuário"), QStringLiteral("SENHA")},
        {QStringLiteral("role-password"), QStringLiteral("senha do papel KORVA_USER"),
         QStringLiteral("SENHA")},
        {QStringLiteral("replace"),
         QStringLiteral("substitui o banco que já estiver na PASTA (sem esta opção, ele é "
                        "mantido e nada é gravado)")},
    });
    // process() ends the program by itself for --help or an unknown option, so the code below sees
    // only a line that parsed.
    parser.process(arguments);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        err << QStringLiteral("r120 demo-db: informe uma PASTA (veja r120 demo-db --help)\n");
        return 2;
    }
    devdb::DemoPlantOptions options;
    QString error;
    // Goes through an int because parseCount writes one, and starts from the default so that
    // leaving out --seed keeps it.
    int seed = static_cast<int>(options.seed);
    // The chain stops at the first bad value, so the message speaks of that one alone.
    if (!parseCount(parser, QStringLiteral("head"), &options.headPerDay, &error)
        || !parseCount(parser, QStringLiteral("chambers"), &options.chambers, &error)
        || !parseCount(parser, QStringLiteral("days"), &options.days, &error)
        || !parseCount(parser, QStringLiteral("seed"), &seed, &error)) {
        err << QStringLiteral("r120 demo-db: %1\n").arg(error);
        return 2;
    }
    options.seed = static_cast<std::uint64_t>(seed);
    if (parser.isSet(QStringLiteral("first-day"))) {
        double days = 0;
        // The date arrives as a day count in a double and toDate() turns it into a date. Without
        // the option the default first day stays.
        if (!db::datetime::parseShortDate(parser.value(QStringLiteral("first-day")), &days)) {
            err << QStringLiteral("r120 demo-db: data inválida para --first-day: %1 (use "
                                  "dd/mm/aaaa)\n")
                       .arg(quoted(parser.value(QStringLiteral("first-day"))));
            return 2;
        }
        options.firstDay = db::datetime::toDate(days);
    }
    if (parser.isSet(QStringLiteral("user")))
        options.userName = parser.value(QStringLiteral("user"));
    // A given option wins over the environment even when its value is empty: an empty --password
    // is refused below and R120_DEMO_PASSWORD is not consulted.
    options.password = parser.isSet(QStringLiteral("password"))
        ? parser.value(QStringLiteral("password"))
        : qEnvironmentVariable("R120_DEMO_PASSWORD");
    options.rolePassword = parser.isSet(QStringLiteral("role-password"))
        ? parser.value(QStringLiteral("role-password"))
        : qEnvironmentVariable("R120_ROLE_PASSWORD");
    // Both passwords are demanded before the folder is touched.
    if (options.password.isEmpty() || options.rolePassword.isEmpty()) {
        err << QStringLiteral("r120 demo-db: informe a senha do usuário (--password ou "
                              "R120_DEMO_PASSWORD) e a do papel KORVA_USER (--role-password ou "
                              "R120_ROLE_PASSWORD)\n");
        return 2;
    }
    const QString folder = positional.first();
    options.replace = parser.isSet(QStringLiteral("replace"));
    try {
        // A run killed in the middle of its swap: finished first.
        devdb::finishInterruptedDemoPlant(folder);
    } catch (const db::DatabaseError &e) {
        err << QStringLiteral("r120 demo-db: %1\n").arg(e.message());
        return 1;
    }
    // With --replace this check is skipped and the flag travels in the options to createDemoPlant.
    if (!options.replace && devdb::demoPlantExists(folder)) {
        err << QStringLiteral("r120 demo-db: já existe um banco de desenvolvimento em %1; use "
                              "--replace para substituí-lo\n")
                   .arg(QDir::toNativeSeparators(folder));
        return 1;
    }

    // Progress is drawn only on a terminal; redirected to a file, stderr gets just the messages.
    const bool terminal = isatty(fileno(stderr));
    // On a terminal the message starts on a line of its own, after the
    // progress line.
    const QString failure
        = terminal ? QStringLiteral("\nr120 demo-db: %1\n") : QStringLiteral("r120 demo-db: %1\n");
    QElapsedTimer timer;
    timer.start();
    // An interruption removes what the run has made (the files being built,
    // or the old ones once the new are in) and its lock; the swap itself is
    // never cut in half.
    options.holdInterruptions = [] { return std::make_shared<native::InterruptGuard>(); };
    // Installed after the early returns above, so from here on each way out must remove it again.
    // The local object below does that in its destructor, on a normal return and after an
    // exception alike.
    native::installInterruptCleanup(devdb::cleanUpInterruptedDemoPlant);
    struct Uninstall
    {
        ~Uninstall() { native::removeInterruptCleanup(); }
    } uninstall;
    try {
        // No percentage equals -1, so a first report of 0 is drawn too.
        int lastPercent = -1;
        const devdb::DemoPlantSummary summary
            = devdb::createDemoPlant(folder, options, [&](int percent, const QString &step) {
                  // Repeated reports of one percentage are dropped, so a new step name shows only
                  // once the number changes.
                  if (!terminal || percent == lastPercent)
                      return;
                  lastPercent = percent;
                  // The carriage return goes back to the start of the line, and padding to 60
                  // columns wipes what a longer step name left there. There is no line end, hence
                  // the flush.
                  err << QLatin1Char('\r')
                      << QStringLiteral("%1% %2").arg(percent, 3).arg(step).leftJustified(60)
                      << Qt::flush;
              });
        // Blanks the same 60 columns, so the summary does not share a line with old progress.
        if (terminal)
            err << QLatin1Char('\r') << QString(60, QLatin1Char(' ')) << QLatin1Char('\r')
                << Qt::flush;
        out << QStringLiteral("Banco de desenvolvimento criado em %1 (%2 s)\n")
                   .arg(QDir::toNativeSeparators(folder),
                        QString::number(timer.elapsed() / 1000.0, 'f', 1))
            << summary.toText();
    } catch (const db::DatabaseError &e) {
        // Caught ahead of std::exception because its message() is already a QString and needs no
        // decoding.
        err << failure.arg(e.message());
        return 1;
    } catch (const std::exception &e) {
        err << failure.arg(exceptionText(e.what()));
        return 1;
    }
    return 0;
}

} // namespace r120::app
