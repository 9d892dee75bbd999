// The Oracle dialect rewrite over any statement text: it adapts the text or
// refuses it with a DatabaseError, nothing else.

#include "FuzzSupport.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/sqlite/OracleDialect.h"

namespace {

const r120::db::sqlite::DialectContext &context()
{
    static const r120::db::sqlite::DialectContext c = [] {
        r120::db::sqlite::DialectContext d;
        d.routines = {QStringLiteral("KORVA.PKG_KORVA.GET_EMPRESA"),
                      QStringLiteral("KORVA.PKG_KORVA.SET_EMPRESA"),
                      QStringLiteral("KORVA.PERMISSAO_EMPRESA"), QStringLiteral("KORVA.SET_NLS")};
        d.tableRedirects
            = {{QStringLiteral("KORVA.CLAUSULA_IN"), QStringLiteral("temp.CLAUSULA_IN")}};
        return d;
    }();
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString sql = r120::fuzz::text(data, size);
    try {
        const r120::db::sqlite::AdaptedSql adapted
            = r120::db::sqlite::adaptOracleSql(sql, context());
        // A text with nothing to rewrite comes back as it was.
        R120_FUZZ_CHECK(!adapted.sql.isNull() || sql.isEmpty());
    } catch (const r120::db::DatabaseError &e) {
        R120_FUZZ_CHECK(e.category() == r120::db::ErrorCategory::Syntax);
        // A refused SET ROLE never quotes its password.
        R120_FUZZ_CHECK(!sql.contains(QStringLiteral("IDENTIFIED BY hunter2"), Qt::CaseInsensitive)
                        || !e.message().contains(QStringLiteral("hunter2")));
    }
    return 0;
}
