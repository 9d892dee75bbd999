/*
 * Serves each schema's DDL from the compiled-in resources and builds the empty database files from
 * it. The DDL accessors go through readDdl(), which registers the resources on first use and
 * throws NotFound for a schema without a file; createEmpty() then runs the whole DDL of each name
 * in names() on a new file.
 */
#include "devdb/server/Schema.h"

#include "devdb/server/SqliteUtil.h"
#include "platform/db/DatabaseError.h"

#include <QDir>
#include <QFile>

// Resources of a static library are registered by hand, from the global
// namespace.
static void initDevdbSchemaResources()
{
    Q_INIT_RESOURCE(devdb_schema);
}

namespace r120::devdb {

namespace {

constexpr char indexMarker[] = "-- @indexes";

QString readDdl(const QString &schema)
{
    // A function-local static runs its initialiser once, even with several threads, and before the
    // first resource is opened.
    static const bool registered = [] {
        initDevdbSchemaResources();
        return true;
    }();
    Q_UNUSED(registered);
    QFile file(QStringLiteral(":/r120/devdb/schema/%1.sql").arg(schema.toUpper()));
    if (!file.open(QIODevice::ReadOnly)) {
        throw db::DatabaseError(db::ErrorCategory::NotFound, 0,
                                QStringLiteral("[R120][devdb] unknown schema '%1'").arg(schema));
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

QStringList Schema::names()
{
    return {QStringLiteral("KORVA_FIS"), QStringLiteral("KORVA_PCP"), QStringLiteral("KORVA_PEC"),
            QStringLiteral("KORVA_MAT"), QStringLiteral("KORVA")};
}

QString Schema::sql(const QString &schema)
{
    return readDdl(schema);
}

QString Schema::tablesSql(const QString &schema)
{
    const QString ddl = readDdl(schema);
    const int at = ddl.indexOf(QLatin1String(indexMarker));
    // The marker opens the index part. Without one the whole DDL counts as tables and indexesSql()
    // is empty, so the two parts still add up to sql().
    return at < 0 ? ddl : ddl.left(at);
}

QString Schema::indexesSql(const QString &schema)
{
    const QString ddl = readDdl(schema);
    const int at = ddl.indexOf(QLatin1String(indexMarker));
    return at < 0 ? QString() : ddl.mid(at);
}

QString Schema::fileName(const QString &schema)
{
    return schema.toUpper() + QStringLiteral(".db");
}

QString Schema::filePath(const QString &folder, const QString &schema)
{
    return QDir(folder).absoluteFilePath(fileName(schema));
}

void Schema::createEmpty(const QString &folder)
{
    if (!QDir().mkpath(folder)) {
        throw db::DatabaseError(
            db::ErrorCategory::Io, 0,
            QStringLiteral("[R120][devdb] cannot create folder '%1'").arg(folder));
    }
    // Schemas are replaced one by one without a rollback: if the third fails, the first two are
    // already new and empty.
    for (const QString &schema : names()) {
        const QString path = filePath(folder, schema);
        // The empty suffix is the database itself. Its side files must go too, since SQLite could
        // apply an old journal or WAL to the new file.
        for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"),
                                      QStringLiteral("-shm")}) {
            if (QFile::exists(path + suffix) && !QFile::remove(path + suffix)) {
                throw db::DatabaseError(
                    db::ErrorCategory::Io, 0,
                    QStringLiteral("[R120][devdb] cannot replace '%1'").arg(path + suffix));
            }
        }
        detail::DbHandle db = detail::openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        detail::exec(db.get(), sql(schema));
    }
}

} // namespace r120::devdb
