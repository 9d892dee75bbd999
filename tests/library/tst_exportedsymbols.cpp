#include <QByteArray>
#include <QStringList>
#include <QtTest>
#include <cstdio>

// The dynamic symbols each build of the library defines, as `nm -D` lists
// them: the shipped library exports the host contract and nothing else; the
// test build adds its test hooks, all named r120_test_*.

namespace {

const QStringList hostContract
    = {QStringLiteral("DBSyncXE"), QStringLiteral("Ex_F_RDisponibilidadeQuartos"),
       QStringLiteral("LibExit"), QStringLiteral("SetEmpresa")};

} // namespace

class tst_ExportedSymbols : public QObject
{
    Q_OBJECT

private:
    // The names `nm -D --defined-only` lists for `library`, sorted; empty
    // with `error` set when nm fails. Through popen rather than QProcess,
    // which the 32-bit suites' emulator cannot run.
    static QStringList definedSymbols(const char *library, QString *error)
    {
        const QByteArray command = QByteArray("'") + R120_NM
            + "' -D --defined-only --format=posix '" + library + "' 2>&1";
        FILE *nm = popen(command.constData(), "r");
        if (!nm) {
            *error = QStringLiteral("nm could not be started");
            return {};
        }
        QByteArray output;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, nm)) > 0;)
            output.append(buffer, static_cast<int>(n));
        if (pclose(nm) != 0) {
            *error = QStringLiteral("nm failed on %1: %2")
                         .arg(QString::fromLocal8Bit(library), QString::fromLocal8Bit(output));
            return {};
        }
        QStringList names;
        for (const QByteArray &line : output.split('\n')) {
            if (!line.isEmpty())
                names << QString::fromLatin1(line.left(line.indexOf(' ')));
        }
        names.sort();
        return names;
    }

private slots:
    void shippedLibraryExportsTheHostContractOnly()
    {
        QString error;
        const QStringList names = definedSymbols(R120_SHIPPED_LIBRARY_PATH, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(names, hostContract);
    }

    void testBuildAddsItsHooks()
    {
        QString error;
        const QStringList names = definedSymbols(R120_LIBRARY_PATH, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList hooks = names;
        for (const QString &name : hostContract)
            QVERIFY2(hooks.removeOne(name), qPrintable(name + QStringLiteral(" is missing")));
        QVERIFY(hooks.contains(QStringLiteral("r120_test_session_query")));
        for (const QString &hook : qAsConst(hooks))
            QVERIFY2(hook.startsWith(QLatin1String("r120_test_")), qPrintable(hook));
    }
};

QTEST_APPLESS_MAIN(tst_ExportedSymbols)
#include "tst_exportedsymbols.moc"
