#include "apps/r120/ChamberPdfs.h"

#include "platform/db/Query.h"
#include "platform/report/Document.h"
#include "reports/quarters/run/QuartersDataSets.h"
#include "reports/quarters/run/QuartersSql.h"

#include <QHash>
#include <QSet>
#include <stdexcept>

namespace r120::app {

namespace {

// A chamber's file name: its code, with anything but letters, digits, '-'
// and '_' replaced, so that no code can reach another folder.
QString fileName(const QString &code)
{
    QString name = code.trimmed();
    for (QChar &c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')))
            c = QLatin1Char('_');
    }
    return name.isEmpty() ? QStringLiteral("_") : name;
}

} // namespace

std::vector<ChamberPages> ChamberPdfs::find(const report::Document &document,
                                            quarters::QuartersDataSets &dataSets)
{
    // The report's chamber groups in their order: one per run of rows of
    // one chamber (by its identity, not its number, which two chambers may
    // share), with its code and title.
    std::vector<ChamberPages> groups;
    db::Query query(dataSets.connection());
    query.setSql(quarters::sql::codigoCamara());
    QHash<double, QString> codes;
    db::DataSet &chambers = dataSets.cds_Relatorio;
    const int recNo = chambers.recNo();
    bool first = true;
    double previous = 0;
    for (chambers.first(); !chambers.eof(); chambers.next()) {
        const db::Value id = chambers.fieldByName(QStringLiteral("ID_CAMARA")).value();
        if (!first && id.toDouble() == previous)
            continue;
        first = false;
        previous = id.toDouble();
        if (!codes.contains(previous)) {
            query.paramByName(QStringLiteral("ID_CAMARA")).setValue(id);
            const auto result = query.fetchAll();
            codes.insert(previous,
                         result.rows.empty() ? QString() : result.rows.front().front().toString());
        }
        ChamberPages c;
        c.code = codes.value(previous);
        c.title = chambers.fieldByName(QStringLiteral("CAMARA")).asString();
        c.first = -1;
        groups.push_back(c);
    }
    if (recNo > 0)
        chambers.setRecNo(recNo);

    // The outline's top entries with pages under them are the groups, in
    // the same order (the summary's pages are top entries of their own);
    // their page entries say where each runs.
    const std::vector<report::OutlineNode> &outline = document.outline();
    std::vector<bool> hasPages(outline.size(), false);
    for (const report::OutlineNode &node : outline) {
        if (node.parent >= 0)
            hasPages[static_cast<size_t>(node.parent)] = true;
    }
    std::vector<int> groupOf(outline.size(), -1);
    int next = 0;
    for (size_t i = 0; i < outline.size(); ++i) {
        if (outline[i].parent >= 0 || !hasPages[i])
            continue;
        if (next >= static_cast<int>(groups.size())
            || outline[i].title != groups[static_cast<size_t>(next)].title)
            throw std::runtime_error(QStringLiteral("câmara %1 fora da ordem do relatório")
                                         .arg(outline[i].title)
                                         .toStdString());
        groupOf[i] = next++;
    }
    for (const report::OutlineNode &node : outline) {
        if (node.parent < 0 || groupOf[static_cast<size_t>(node.parent)] < 0)
            continue;
        ChamberPages &c = groups[static_cast<size_t>(groupOf[static_cast<size_t>(node.parent)])];
        if (c.first < 0)
            c.first = c.last = node.page;
        c.first = std::min(c.first, node.page);
        c.last = std::max(c.last, node.page);
    }

    // One file per group, named by the code; a name that repeats gets the
    // group's place after it.
    std::vector<ChamberPages> out;
    QSet<QString> names;
    for (ChamberPages &c : groups) {
        if (c.first < 0)
            continue;
        if (c.code.isEmpty())
            throw std::runtime_error(
                QStringLiteral("câmara %1 sem código").arg(c.title).toStdString());
        QString name = fileName(c.code);
        for (int n = 2; names.contains(name.toLower()); ++n)
            name = QStringLiteral("%1-%2").arg(fileName(c.code)).arg(n);
        names.insert(name.toLower());
        c.fileName = name + QStringLiteral(".pdf");
        out.push_back(c);
    }
    return out;
}

} // namespace r120::app
