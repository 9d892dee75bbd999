/*
 * Holds one embedded server for the whole process and maps dotted routine names to SQL function
 * names. Both accessors take the same mutex around the shared slot.
 */
#include "platform/db/sqlite/EmbeddedServer.h"

#include <mutex>

namespace r120::db::sqlite {

namespace {

std::mutex &serverMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<EmbeddedServer> &serverSlot()
{
    static std::shared_ptr<EmbeddedServer> server;
    return server;
}

} // namespace

QString sqlFunctionName(const QString &qualifiedRoutine)
{
    return qualifiedRoutine.split(QLatin1Char('.')).join(QLatin1String("__")).toUpper();
}

void installEmbeddedServer(std::shared_ptr<EmbeddedServer> server)
{
    std::lock_guard<std::mutex> lock(serverMutex());
    serverSlot() = std::move(server);
}

std::shared_ptr<EmbeddedServer> installedEmbeddedServer()
{
    // The caller gets its own reference, so a server replaced later stays alive while still in
    // use.
    std::lock_guard<std::mutex> lock(serverMutex());
    return serverSlot();
}

} // namespace r120::db::sqlite
