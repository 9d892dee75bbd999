#include <QProcess>
#include <QStringList>
#include <QtTest>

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
    // with `error` set when nm fails.
    static QStringList definedSymbols(const QString &library, QString *error)
    {
        QProcess nm;
        nm.start(QStringLiteral(R120_NM),
                 {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                  QStringLiteral("--format=posix"), library});
        if (!nm.waitForFinished(60000) || nm.exitStatus() != QProcess::NormalExit
            || nm.exitCode() != 0) {
            *error = QStringLiteral("nm failed on %1: %2 %3")
                         .arg(library, nm.errorString(),
                              QString::fromLocal8Bit(nm.readAllStandardError()));
            return {};
        }
        QStringList names;
        const QStringList lines = QString::fromLocal8Bit(nm.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines)
            names << line.section(QLatin1Char(' '), 0, 0);
        names.sort();
        return names;
    }

private slots:
    void shippedLibraryExportsTheHostContractOnly()
    {
        QString error;
        const QStringList names = definedSymbols(QStringLiteral(R120_SHIPPED_LIBRARY_PATH), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(names, hostContract);
    }

    void testBuildAddsItsHooks()
    {
        QString error;
        const QStringList names = definedSymbols(QStringLiteral(R120_LIBRARY_PATH), &error);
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
