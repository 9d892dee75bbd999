#pragma once

#include <QString>
#include <QStringList>

namespace r120::devdb {

// The development database's schemas: one SQLite file "<NAME>.db" per
// schema in one folder. Their DDL is compiled in from devdb/server/schema/.
class Schema
{
public:
    // KORVA_FIS, KORVA_PCP, KORVA_PEC, KORVA_MAT, KORVA.
    static QStringList names();

    // The whole DDL of a schema, tables first, then indexes.
    static QString sql(const QString &schema);
    // The table part and the index part of the DDL, for loaders that fill
    // the tables before they build the indexes.
    static QString tablesSql(const QString &schema);
    static QString indexesSql(const QString &schema);

    static QString fileName(const QString &schema); // "<NAME>.db"
    static QString filePath(const QString &folder, const QString &schema);

    // Creates the folder when missing and writes the five schema files with
    // empty tables, replacing existing ones (other files are left alone).
    static void createEmpty(const QString &folder);
};

} // namespace r120::devdb
