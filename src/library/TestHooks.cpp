#include "library/Exports.h"
#include "platform/db/Query.h"
#include "platform/ui/Error.h"
#include "session/U_Global_Library.h"

#include <string>

// Test hooks of the test build (libr120-test.so, target r120_testbuild),
// never of the shipped library. Their names begin with r120_test_, which the
// test build's version script (r120-test.map) exports.

// Lets an end-to-end test that loads the library like a host read the
// session's state. It runs `sql` on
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

#if defined(R120_REPORT_ENTRY_SYMBOL)
// Test hook: the modal flag that Ex_F_RDisponibilidadeQuartos hands on to
// the library module, so that a test calling the export through the host's
// register convention can see the low byte of EDX arrive. The link routes
// the export's call to the module through recordReportFlag (ld --wrap, see
// CMakeLists.txt); r120_test_take_report_flag returns the last flag, or -1
// when no call came since the last look.

namespace {
int lastReportFlag = -1;
} // namespace

void moduleReportEntry(int modal) __asm__("__real_" R120_REPORT_ENTRY_SYMBOL);
void recordReportFlag(int modal) __asm__("__wrap_" R120_REPORT_ENTRY_SYMBOL);

void recordReportFlag(int modal)
{
    lastReportFlag = modal;
    moduleReportEntry(modal);
}

extern "C" R120_EXPORT int r120_test_take_report_flag()
{
    const int flag = lastReportFlag;
    lastReportFlag = -1;
    return flag;
}
#endif
