/*
 * Carries the library from load, through the work of the exports, to release and unload, with its
 * own objects held in one heap-allocated state. A failure during load is kept as text instead of
 * thrown, and session(), which the working exports call first, throws it at the host later.
 * libExit deletes the windows and the session object but keeps the state, so that later calls
 * still get a clear error; unload then drops the rest and the state itself.
 */
#include "library/LibraryModule.h"

#include "devdb/server/KorvaServer.h"
#include "integration/MapeamentoJSON.h"
#include "library/SettingsText.h"
#include "platform/db/sqlite/EmbeddedServer.h"
#include "platform/ui/Error.h"
#include "platform/ui/LibraryApplication.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/RegionalSettings.h"
#include "reports/quarters/window/QuartersExport.h"
#include "reports/quarters/window/U_RDisponibilidadeQuartos.h"
#include "search/C_PesquisaGlobal7.h"
#include "search/C_PesquisaGlobal7Report.h"
#include "session/DailyLog.h"
#include "session/U_Global_Library.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

namespace r120::library {

using session::Global_Library;
using session::TGlobal_Library;

namespace {

struct ModuleState
{
    std::unique_ptr<ui::LibraryApplication> app;
    std::shared_ptr<db::sqlite::EmbeddedServer> server;
    // Empty unless load failed; session() puts this text into the error the host receives.
    QString loadError;
    // Set as load begins and kept after a failure, so true alone does not mean the library is
    // usable.
    bool loaded = false;
};

// Never destroyed by the runtime's exit handlers, which on Windows run at
// process exit too: then nothing may be torn down (LoadHook.cpp). A real
// unload empties and deletes it; each load makes its own.
ModuleState *&statePointer()
{
    static ModuleState *s = nullptr;
    return s;
}

// Creates the state on demand. Code that only asks about it, such as isLoaded, reads
// statePointer() instead, so that a question after unload does not allocate a new one.
ModuleState &state()
{
    ModuleState *&s = statePointer();
    if (!s)
        s = new ModuleState;
    return *s;
}

// The exports do their work only between load and LibExit.
TGlobal_Library &session()
{
    // The order separates two cases: a library that never loaded properly reports the load error,
    // while one that loaded well but has no Global_Library any more reports that LibExit was
    // called.
    const ModuleState &s = state();
    if (!s.loaded || !s.loadError.isEmpty()) {
        throw ui::Error(
            QStringLiteral("A biblioteca R120 não foi iniciada corretamente: %1")
                .arg(s.loadError.isEmpty() ? QStringLiteral("não carregada") : s.loadError));
    }
    if (!Global_Library) {
        throw ui::Error(QStringLiteral("A biblioteca R120 já foi liberada (LibExit); o programa "
                                       "deve descarregá-la e carregá-la de novo."));
    }
    return *Global_Library;
}

// Both steps capture app by reference and ask for the window owner only when they run, so none may
// run once app is destroyed. libExit cancels pending steps before it deletes the dialogs;
// otherwise a late step could create one again.
void createDialogs(ui::LibraryApplication &app)
{
    app.whenApplicationExists(
        [&app] { search::F_PesquisaGlobal7 = new search::TF_PesquisaGlobal7(app.windowOwner()); });
    app.whenApplicationExists([&app] {
        search::F_PesquisaGlobal7Report = new search::TF_PesquisaGlobal7Report(app.windowOwner());
    });
}

} // namespace

void LibraryModule::load() noexcept
{
    ModuleState &s = state();
    // A second load does nothing until unload has run, even when the first one failed.
    if (s.loaded)
        return;
    s.loaded = true;
    s.loadError.clear();
    // Nothing may leave this noexcept function, as that would end the process. A step that throws
    // skips those after it, and what was already built stays until libExit or unload.
    try {
        // The module's own initialisation; the development database's
        // server answers "sqlite:" settings.
        s.app = std::make_unique<ui::LibraryApplication>(QStringLiteral("R120"));
        ui::MessageService::setDefaultTitle(s.app->title());
        s.server = std::make_shared<devdb::KorvaServer>();
        db::sqlite::installEmbeddedServer(s.server);
        integration::CriarMapeamentos();

        // Toolkit start-up, before any window.
        s.app->startUp();

        Global_Library = new TGlobal_Library(s.app->objectOwner());
        createDialogs(*s.app);

        ui::RegionalSettings::setShortDateFormat(QStringLiteral("dd/mm/yyyy"));
    } catch (const std::exception &e) {
        s.loadError = QString::fromUtf8(e.what());
    } catch (...) {
        s.loadError = QStringLiteral("erro desconhecido");
    }
    if (!s.loadError.isEmpty())
        std::fprintf(stderr, "R120: load failed: %s\n", qUtf8Printable(s.loadError));
}

void LibraryModule::unload() noexcept
{
    // Makes a repeated unload harmless, and keeps state() below from creating a state merely to
    // delete it.
    if (!isLoaded())
        return;
    ModuleState &s = state();
    integration::LiberarMapeamentos();
    s.app.reset();
    quarters::F_RDisponibilidadeQuartos = nullptr;
    // Whatever LibExit left: the references must not outlive the objects.
    Global_Library = nullptr;
    search::F_PesquisaGlobal7 = nullptr;
    search::F_PesquisaGlobal7Report = nullptr;
    // Removes the installed server only if it is still the one load installed; one put there by
    // other code stays.
    if (db::sqlite::installedEmbeddedServer() == s.server)
        db::sqlite::installEmbeddedServer(nullptr);
    s.server.reset();
    s.loaded = false;
    // The reference s dangles from here on. Clearing the pointer makes isLoaded return false and
    // lets the next load start with a fresh state.
    delete statePointer();
    statePointer() = nullptr;
}

bool LibraryModule::isLoaded()
{
    const ModuleState *s = statePointer();
    return s && s->loaded;
}

QString LibraryModule::loadError()
{
    const ModuleState *s = statePointer();
    return s ? s->loadError : QString();
}

void LibraryModule::dbSyncXE(const char *settings)
{
    // Throws before load or after LibExit, so neither the application nor the connection is
    // touched then.
    TGlobal_Library &module = session();
    state().app->ensureApplication();

    const SettingsText text = SettingsText::fromAnsi(settings);
    // The connection belongs to the session object; its settings are all filled in before open
    // uses them.
    db::Connection &connection = module.DBXConnection;
    connection.setDatabase(text.value(QStringLiteral("SERVER NAME")));
    connection.setUserName(text.value(QStringLiteral("USER NAME")));
    connection.setPassword(text.value(QStringLiteral("PASSWORD")));
    connection.setParam(QStringLiteral("DEFAULT COMPANY"),
                        text.value(QStringLiteral("DEFAULT COMPANY")));
    connection.open();
}

void LibraryModule::setEmpresa(double codigoEmpresa)
{
    TGlobal_Library &module = session();
    // Refuses NaN and both infinities before they reach the session. This is the only check made
    // here: any finite number is passed on.
    if (!std::isfinite(codigoEmpresa)) {
        throw ui::Error(QStringLiteral("Código de empresa inválido: o valor recebido não é um "
                                       "número finito."));
    }
    module.SetEmpresa(codigoEmpresa);
}

// Takes things down in order of dependence: pending steps, report windows, search dialogs, session
// object, then the application. The state stays loaded, and a second call finds null pointers,
// whose deletion does nothing.
void LibraryModule::libExit() noexcept
{
    ModuleState &s = state();
    if (s.app)
        s.app->cancelPendingSteps();

    // Report windows still open work on Global_Library's connection: they
    // go before it does.
    if (s.app)
        quarters::QuartersExport::releaseWindows(s.app->windowOwner());

    // The global is cleared before the delete, so code that runs during destruction finds null and
    // not a half-destroyed dialog. The next two objects follow the same pattern.
    search::TF_PesquisaGlobal7 *search = search::F_PesquisaGlobal7;
    search::F_PesquisaGlobal7 = nullptr;
    delete search;

    search::TF_PesquisaGlobal7Report *filter = search::F_PesquisaGlobal7Report;
    search::F_PesquisaGlobal7Report = nullptr;
    delete filter;

    TGlobal_Library *module = Global_Library;
    Global_Library = nullptr;
    delete module;

    if (s.app)
        s.app->shutDown();
}

void LibraryModule::exRDisponibilidadeQuartos(bool modal)
{
    // Checked first, so no window opens without a live session to supply the connection.
    TGlobal_Library &module = session();
    ui::LibraryApplication &app = *state().app;
    app.ensureApplication();
    quarters::QuartersExport::open(app.windowOwner(), module.DBXConnection, modal);
}

void LibraryModule::logExportFailure(const char *exportName, const char *message) noexcept
{
    // Folder lookup, text conversion and writing may all throw, and an exception leaving a
    // noexcept function would terminate the host. No session is needed, so failures before load
    // can be logged too.
    try {
        session::DailyLog(TGlobal_Library::logFolder())
            .write(QStringLiteral("%1: %2").arg(QString::fromUtf8(exportName),
                                                QString::fromUtf8(message)),
                   QStringLiteral("R120_"));
    } catch (...) {
        // The host gets the failure all the same.
    }
}

} // namespace r120::library
