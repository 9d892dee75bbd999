#include "library/Exports.h"
#include "platform/db/Query.h"
#include "platform/ui/Error.h"
#include "session/U_Global_Library.h"

#include <string>

// Test hook, built only with R120_TEST_HOOKS: lets an end-to-end test that
// loads the library like a host read the session's state. It runs `sql` on
// Global_Library->DBXConnection and returns the first row's values joined
// by '|' (NULL for a null, "<no rows>" for an empty result), in UTF-8; the
// text lives until the next call. Failures leave it as exceptions, like the
// exports'.

extern "C" R120_EXPORT const char *r120_test_session_query(const char *sql)
{
    static std::string result;
    using r120::session::Global_Library;
    if (!Global_Library)
        throw r120::ui::Error(QStringLiteral("Global_Library does not exist"));
    r120::db::Query query(Global_Library->DBXConnection);
    query.setSql(QString::fromUtf8(sql ? sql : ""));
    const r120::db::ResultSet rows = query.fetchAll();
    if (rows.rows.empty()) {
        result = "<no rows>";
        return result.c_str();
    }
    QStringList values;
    for (const r120::db::Value &v : rows.rows.front())
        values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
    result = values.join(QLatin1Char('|')).toStdString();
    return result.c_str();
}
