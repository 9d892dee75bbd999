#include "integration/MapeamentoJSON.h"
#include "integration/UDeDadosParaJSON.h"
#include "library/LibraryModule.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/sqlite/EmbeddedServer.h"
#include "platform/ui/AnsiCodePage.h"
#include "platform/ui/Error.h"
#include "platform/ui/LibraryApplication.h"
#include "platform/ui/RegionalSettings.h"
#include "reports/quarters/window/U_RDisponibilidadeQuartos.h"
#include "search/C_PesquisaGlobal7.h"
#include "search/C_PesquisaGlobal7Report.h"
#include "session/DailyLog.h"
#include "session/U_Global_Library.h"
#include "support/Checks.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>
#include <cmath>
#include <limits>

using r120::library::LibraryModule;
using r120::search::F_PesquisaGlobal7;
using r120::search::F_PesquisaGlobal7Report;
using r120::session::DailyLog;
using r120::session::Global_Library;
using r120::session::TGlobal_Library;

// The load and unload steps and the exports' work, in this process (the
// end-to-end tests load the shared library as a host does).
class tst_LibraryModule : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        LibraryModule::unload();
        r120::ui::RegionalSettings::resetToSystem();
    }

    void loadWithoutApplication()
    {
        QVERIFY(!QCoreApplication::instance());
        r120::ui::RegionalSettings::setShortDateFormat(QStringLiteral("yyyy-mm-dd"));
        LibraryModule::load();
        QVERIFY(LibraryModule::isLoaded());
        QCOMPARE(LibraryModule::loadError(), QString());

        // Registry, server, data module and date format are there; the
        // dialogs wait for an application, and nothing touched a database.
        QVERIFY(r120::integration::MapeamentoLoteAbate);
        QCOMPARE(r120::integration::TDeDadosParaJSON::liveCount(), 87);
        QVERIFY(r120::db::sqlite::installedEmbeddedServer());
        QVERIFY(Global_Library);
        QCOMPARE(Global_Library->objectName(), QStringLiteral("Global_Library"));
        QCOMPARE(Global_Library->parent(), r120::ui::LibraryApplication::instance()->objectOwner());
        QVERIFY(!Global_Library->DBXConnection.isOpen());
        QVERIFY(!F_PesquisaGlobal7);
        QVERIFY(!F_PesquisaGlobal7Report);
        QCOMPARE(r120::ui::RegionalSettings::shortDateFormat(), QStringLiteral("dd/mm/yyyy"));
        QVERIFY(!QCoreApplication::instance());

        // The first DBSyncXE makes the application, then the dialogs, in
        // order, before it connects (and fails: no settings).
        const QString error = r120::test::thrownMessage([] { LibraryModule::dbSyncXE(nullptr); });
        QVERIFY2(error.startsWith(QLatin1String("ORA-12154")), qPrintable(error));
        QVERIFY(qobject_cast<QApplication *>(QCoreApplication::instance()));
        QVERIFY(F_PesquisaGlobal7);
        QVERIFY(F_PesquisaGlobal7Report);
        QCOMPARE(F_PesquisaGlobal7->objectName(), QStringLiteral("F_PesquisaGlobal7"));
        QCOMPARE(F_PesquisaGlobal7Report->objectName(), QStringLiteral("F_PesquisaGlobal7Report"));
        QVERIFY(!F_PesquisaGlobal7->isVisible());
        QVERIFY(!F_PesquisaGlobal7Report->isVisible());
        QWidget *owner = r120::ui::LibraryApplication::instance()->windowOwner();
        QCOMPARE(F_PesquisaGlobal7->parentWidget(), owner);
        const QObjectList children = owner->children();
        QVERIFY(children.indexOf(F_PesquisaGlobal7) < children.indexOf(F_PesquisaGlobal7Report));

        // LibExit releases the three, in order, and may run again.
        QPointer<QObject> search = F_PesquisaGlobal7;
        QPointer<QObject> filter = F_PesquisaGlobal7Report;
        QPointer<QObject> module = Global_Library;
        QList<QString> destroyed;
        for (QObject *o : {search.data(), filter.data(), module.data()}) {
            connect(o, &QObject::destroyed, this,
                    [&destroyed, name = o->objectName()] { destroyed << name; });
        }
        LibraryModule::libExit();
        QCOMPARE(destroyed,
                 (QList<QString> {QStringLiteral("F_PesquisaGlobal7"),
                                  QStringLiteral("F_PesquisaGlobal7Report"),
                                  QStringLiteral("Global_Library")}));
        QVERIFY(!F_PesquisaGlobal7 && !F_PesquisaGlobal7Report && !Global_Library);
        LibraryModule::libExit();

        // Released: the exports refuse with a clear message.
        QVERIFY(r120::test::thrownMessage([] {
                    LibraryModule::dbSyncXE("");
                }).contains(QLatin1String("LibExit")));
        QVERIFY(r120::test::thrownMessage([] {
                    LibraryModule::setEmpresa(1);
                }).contains(QLatin1String("LibExit")));

        LibraryModule::unload();
        QVERIFY(!r120::integration::MapeamentoLoteAbate);
        QCOMPARE(r120::integration::TDeDadosParaJSON::liveCount(), 0);
        QVERIFY(!r120::db::sqlite::installedEmbeddedServer());
        QVERIFY(!QCoreApplication::instance()); // the library's own, gone
        QVERIFY(!r120::ui::LibraryApplication::instance());
    }

    void libExitBeforeAnyApplicationCancelsTheDialogs()
    {
        LibraryModule::load();
        LibraryModule::libExit();
        QVERIFY(!Global_Library);
        // Nothing is created later for a released library.
        r120::ui::LibraryApplication::instance()->ensureApplication();
        QVERIFY(!F_PesquisaGlobal7);
        QVERIFY(!F_PesquisaGlobal7Report);
    }

    void loadWithHostApplication()
    {
        int argc = 1;
        char name[] = "host";
        char *argv[] = {name, nullptr};
        auto host = std::make_unique<QApplication>(argc, argv);
        LibraryModule::load();
        // With an application at load, the dialogs are made at load.
        QVERIFY(F_PesquisaGlobal7);
        QVERIFY(F_PesquisaGlobal7Report);
        QPointer<QObject> search = F_PesquisaGlobal7;
        QPointer<QObject> module = Global_Library;
        // Unload without LibExit still destroys everything the library owns.
        LibraryModule::unload();
        QVERIFY(!search);
        QVERIFY(!module);
        QVERIFY(!Global_Library);
        QCOMPARE(QCoreApplication::instance(), host.get());
    }

    void companyMustBeFinite_data()
    {
        QTest::addColumn<double>("code");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    }
    void companyMustBeFinite()
    {
        QFETCH(double, code);
        LibraryModule::load();
        const QString error
            = r120::test::thrownMessage([code] { LibraryModule::setEmpresa(code); });
        QVERIFY2(error.startsWith(QStringLiteral("Código de empresa inválido")), qPrintable(error));
        // Refused before the connection was even asked to open.
        QVERIFY(!Global_Library->DBXConnection.isOpen());
    }

    void reportExportWithoutSettingsLeavesNoWindow()
    {
        // Before DBSyncXE the server clock of a modal call cannot be read:
        // the error leaves, and the window made for the call goes with it.
        LibraryModule::load();
        const QString error
            = r120::test::thrownMessage([] { LibraryModule::exRDisponibilidadeQuartos(true); });
        QVERIFY2(error.contains(QStringLiteral("ORA-12154")), qPrintable(error));
        QCOMPARE(r120::quarters::F_RDisponibilidadeQuartos, nullptr);
        QVERIFY(r120::ui::LibraryApplication::instance());
        QCOMPARE(r120::ui::LibraryApplication::instance()
                     ->windowOwner()
                     ->findChildren<r120::quarters::TF_RDisponibilidadeQuartos *>()
                     .size(),
                 0);
    }

    // What the export boundary writes before it raises an error into a
    // Windows host.
    void exportFailureGoesToTheDailyLog()
    {
        const QDir folder(TGlobal_Library::logFolder());
        const QDate before = QDate::currentDate();
        LibraryModule::logExportFailure("DBSyncXE", "ORA-01017: usuário ou senha inválidos");
        const QDate after = QDate::currentDate();
        QString file = folder.filePath(DailyLog::fileName(QStringLiteral("R120_"), before));
        if (!QFileInfo::exists(file)) // midnight passed meanwhile
            file = folder.filePath(DailyLog::fileName(QStringLiteral("R120_"), after));
        QFile f(file);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(file));
        const QString content = r120::ui::AnsiCodePage::decode(f.readAll());
        f.close();
        QFile::remove(file);
        QDir().rmdir(folder.path()); // only when empty
        QVERIFY2(content.endsWith(
                     QStringLiteral(" - DBSyncXE: ORA-01017: usuário ou senha inválidos\r\n")),
                 qPrintable(content));
    }
};

QTEST_APPLESS_MAIN(tst_LibraryModule)
#include "tst_librarymodule.moc"
