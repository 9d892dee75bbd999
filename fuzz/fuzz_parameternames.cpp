// The bind parameter scanner over any statement text: every name it finds
// is written in the text after a colon, once per name.

#include "FuzzSupport.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Params.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString sql = r120::fuzz::text(data, size);
    QStringList names;
    try {
        names = r120::db::parameterNames(sql);
    } catch (const r120::db::DatabaseError &) {
        return 0; // an unterminated literal or comment
    }
    QSet<QString> seen;
    for (const QString &name : names) {
        R120_FUZZ_CHECK(!name.isEmpty());
        R120_FUZZ_CHECK(sql.contains(QLatin1Char(':') + name, Qt::CaseInsensitive));
        const QString upper = name.toUpper();
        R120_FUZZ_CHECK(!seen.contains(upper));
        seen.insert(upper);
    }
    r120::db::ParamList list;
    list.parseFrom(sql);
    R120_FUZZ_CHECK(list.size() == names.size());
    return 0;
}
