#include "apps/r120/ChamberPdfs.h"

#include "platform/db/Query.h"
#include "platform/report/Document.h"
#include "reports/quarters/QuartersDataSets.h"
#include "reports/quarters/QuartersSql.h"

#include <QHash>
#include <stdexcept>

namespace r120::app {

std::vector<ChamberPages> ChamberPdfs::find(const report::Document &document,
                                            quarters::QuartersDataSets &dataSets)
{
    // The chamber rows' titles and their codes.
    QHash<QString, QString> codes;
    db::Query query(dataSets.connection());
    query.setSql(quarters::sql::codigoCamara());
    db::DataSet &chambers = dataSets.cds_Relatorio;
    const int recNo = chambers.recNo();
    for (chambers.first(); !chambers.eof(); chambers.next()) {
        const QString title = chambers.fieldByName(QStringLiteral("CAMARA")).asString();
        if (codes.contains(title))
            continue;
        query.paramByName(QStringLiteral("ID_CAMARA"))
            .setValue(chambers.fieldByName(QStringLiteral("ID_CAMARA")).value());
        const auto result = query.fetchAll();
        if (!result.rows.empty())
            codes.insert(title, result.rows.front().front().toString());
    }
    if (recNo > 0)
        chambers.setRecNo(recNo);

    // Page entries hang under the chamber of their page.
    const std::vector<report::OutlineNode> &outline = document.outline();
    std::vector<ChamberPages> out;
    int current = -1;
    for (const report::OutlineNode &node : outline) {
        if (node.parent < 0 || outline[static_cast<size_t>(node.parent)].parent >= 0)
            continue;
        if (node.parent != current) {
            current = node.parent;
            const QString &title = outline[static_cast<size_t>(current)].title;
            if (!codes.contains(title))
                throw std::runtime_error(
                    QStringLiteral("câmara %1 sem código").arg(title).toStdString());
            out.push_back({codes.value(title), title, node.page, node.page});
        }
        out.back().last = std::max(out.back().last, node.page);
    }
    return out;
}

} // namespace r120::app
