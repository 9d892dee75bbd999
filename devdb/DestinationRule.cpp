/*
 * Works out which active destinations of type 'P' a carcass side may go to, and returns their
 * codes joined by slashes. A lookup first drops remembered sides if the data may have changed,
 * then reads or reuses the side, filters the destination list by it, and reads the entry lot only
 * if a destination is left. Sides and destinations are cached separately, each with the data
 * versions and row-change count it was read under. The three statements are created on first use,
 * reset after each read and kept until release().
 */
#include "devdb/DestinationRule.h"

#include "devdb/SqliteUtil_p.h"

#include <QHash>
#include <QPair>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace r120::devdb {

namespace {

// What the rule reads of one carcass side.
const char *carcassSql
    = "SELECT R.ID_DIA, R.RESULTADO_CLASSIFICACAO,"
      " TA.ID_TIPIFICACAO_GADO, TA.SEXO, TA.MATURIDADE, TA.ACABAMENTO, TA.GRAXARIA,"
      " TB.ID_TIPIFICACAO_GADO, TB.SEXO, TB.MATURIDADE, TB.ACABAMENTO, TB.GRAXARIA,"
      " (SELECT MAX(COALESCE(A.GRAVIDADE, 2)) FROM KORVA_PEC.HISTORICO_ANOMALIA H"
      "    LEFT JOIN KORVA_PEC.ANOMALIA A ON A.ID_ANOMALIA = H.ID_ANOMALIA"
      "   WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE"
      "     AND (?2 = 'AB' OR H.BANDA = ?2 OR H.BANDA = 'AB'))"
      " FROM KORVA_PEC.REGISTRO_ABATE R"
      " LEFT JOIN KORVA_PEC.TIPIFICACAO_GADO TA ON TA.ID_TIPIFICACAO_GADO = R.ID_TIPIFICACAO"
      " LEFT JOIN KORVA_PEC.TIPIFICACAO_GADO TB ON TB.ID_TIPIFICACAO_GADO = R.ID_TIPIFICACAO_B"
      " WHERE R.ID_REGISTRO_ABATE = ?1";

// What it reads of one entry lot: the worst anomaly and the pH.
const char *entryLotSql
    = "SELECT (SELECT MAX(COALESCE(A.GRAVIDADE, 2)) FROM KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS H"
      "    LEFT JOIN KORVA_PEC.ANOMALIA A ON A.ID_ANOMALIA = H.ID_ANOMALIA"
      "   WHERE H.ID_LOTE_ENTRADA = ?1),"
      " (SELECT PH FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = ?1)";

// This order is also the order of the codes in the result, with the ID settling equal priorities.
const char *destinationsSql
    = "SELECT SIGLA, MATURIDADE_MAXIMA, ACABAMENTO_MINIMO, ACABAMENTO_MAXIMO, SEXO,"
      " EXIGE_RASTREABILIDADE, PH_MAXIMO, TOLERANCIA_ANOMALIA"
      " FROM KORVA_PEC.DESTINO_ABATE WHERE ATIVO = 1 AND TIPO_DESTINO = 'P'"
      " ORDER BY PRIORIDADE, ID_DESTINO_ABATE";

// An empty maturity or finish means unknown, which is not the same as 0: unknown fails any limit
// set on it.
struct Typing
{
    QString sex;
    std::optional<std::int64_t> maturity;
    std::optional<std::int64_t> finish;
    bool rendering = false;
};

// An empty limit or sex places no condition on the carcass. The tolerance is the highest anomaly
// severity still accepted.
struct Destination
{
    QString code;
    std::optional<std::int64_t> maxMaturity;
    std::optional<std::int64_t> minFinish;
    std::optional<std::int64_t> maxFinish;
    QString sex;
    bool traced = false;
    bool hasMaxPh = false;
    double maxPh = 0;
    std::int64_t tolerance = 0;
};

std::optional<std::int64_t> optionalInt(const detail::Statement &s, int column)
{
    if (s.isNull(column))
        return std::nullopt;
    return s.int64(column);
}

// Columns ID, SEXO, MATURIDADE, ACABAMENTO, GRAXARIA from `first`; nullopt
// when the typing row does not exist.
std::optional<Typing> typingAt(const detail::Statement &s, int first)
{
    // The typing comes from a left join, so a null ID means that no row matched, while a row with
    // null attributes still counts as a typing.
    if (s.isNull(first))
        return std::nullopt;
    Typing t;
    t.sex = s.text(first + 1).trimmed().toUpper();
    t.maturity = optionalInt(s, first + 2);
    t.finish = optionalInt(s, first + 3);
    t.rendering = !s.isNull(first + 4) && s.int64(first + 4) == 1;
    return t;
}

// Both limits are inclusive, and an unknown value passes only when there is no limit at all. With
// limits 2 and 4, the value 4 passes, while 5 and unknown fail.
bool withinLimits(const std::optional<std::int64_t> &value, const std::optional<std::int64_t> &min,
                  const std::optional<std::int64_t> &max)
{
    if (!min && !max)
        return true;
    if (!value)
        return false;
    return (!min || *value >= *min) && (!max || *value <= *max);
}

// Resets a statement when the lookup ends, so that no lock outlives it.
struct ResetOnExit
{
    detail::Statement &statement;
    ~ResetOnExit() { statement.reset(); }
};

// What the rule needs of a carcass side, whatever its entry lot.
struct CarcassSide
{
    // False for an ID without a row; that answer is remembered too.
    bool exists = false;
    bool traced = false;
    bool rendering = false;
    std::vector<Typing> typings;
    std::int64_t worstAnomaly = 0;
};

} // namespace

struct DestinationRule::Private
{
    sqlite3 *db = nullptr;
    std::unique_ptr<detail::Statement> carcass;
    std::unique_ptr<detail::Statement> entryLot;
    std::unique_ptr<detail::Statement> destinations;
    std::vector<Destination> cached;
    // The cache is good while neither the KORVA_PEC file (any connection's
    // commit) nor this connection's row count changed.
    bool cacheValid = false;
    unsigned int dataVersion = 0;
    sqlite3_int64 changes = 0;
    // Carcass sides already read, by carcass and side: a report asks for
    // every quarter of a side. Dropped by forget(), and whenever the data may
    // have changed.
    QHash<QPair<std::int64_t, int>, CarcassSide> sides;
    unsigned int sidesVersion[2] = {0, 0};
    // The connection's change count is never negative, so the first check always finds a
    // difference and stores real values.
    sqlite3_int64 sidesChanges = -1;

    // The number changes when a commit changes the schema's file. It stays 0 if SQLite cannot
    // answer for that schema.
    unsigned int versionOf(const char *schema) const
    {
        unsigned int version = 0;
        sqlite3_file_control(db, schema, SQLITE_FCNTL_DATA_VERSION, &version);
        return version;
    }

    // The reference points at the cache itself, so it and pointers to its elements hold only until
    // the next reload.
    const std::vector<Destination> &currentDestinations()
    {
        const unsigned int version = versionOf("KORVA_PEC");
        // Covers rows this connection has changed but not yet committed, which the file version
        // does not show.
        const sqlite3_int64 total = sqlite3_total_changes64(db);
        if (cacheValid && version == dataVersion && total == changes)
            return cached;
        if (!destinations)
            destinations = std::make_unique<detail::Statement>(db, destinationsSql);
        ResetOnExit reset {*destinations};
        cached.clear();
        while (destinations->step()) {
            Destination d;
            d.code = destinations->text(0).trimmed();
            d.maxMaturity = optionalInt(*destinations, 1);
            d.minFinish = optionalInt(*destinations, 2);
            d.maxFinish = optionalInt(*destinations, 3);
            d.sex = destinations->text(4).trimmed().toUpper();
            d.traced = !destinations->isNull(5) && destinations->int64(5) == 1;
            d.hasMaxPh = !destinations->isNull(6);
            d.maxPh = destinations->real(6);
            // No stated tolerance means 0, so any anomaly of severity 1 or more excludes the
            // destination.
            d.tolerance = destinations->isNull(7) ? 0 : destinations->int64(7);
            cached.push_back(d);
        }
        cacheValid = true;
        // Both values were taken before the rows were read, so a commit arriving in between causes
        // a reload next time instead of going unnoticed.
        dataVersion = version;
        changes = total;
        return cached;
    }

    // The remembered sides hold while no commit reached either schema and
    // this connection changed no row.
    void checkSides()
    {
        const unsigned int pec = versionOf("KORVA_PEC");
        const unsigned int pcp = versionOf("KORVA_PCP");
        const sqlite3_int64 total = sqlite3_total_changes64(db);
        if (pec != sidesVersion[0] || pcp != sidesVersion[1] || total != sidesChanges) {
            sides.clear();
            sidesVersion[0] = pec;
            sidesVersion[1] = pcp;
            sidesChanges = total;
        }
    }

    // The side also selects the anomalies: A or B takes those recorded for itself or for 'AB',
    // while both sides together take all of them.
    CarcassSide readSide(std::int64_t idRegistroAbate, Side side)
    {
        if (!carcass)
            carcass = std::make_unique<detail::Statement>(db, carcassSql);
        ResetOnExit reset {*carcass};
        carcass->bind(1, idRegistroAbate);
        carcass->bind(2,
                      side == Side::A       ? QStringLiteral("A")
                          : side == Side::B ? QStringLiteral("B")
                                            : QStringLiteral("AB"));
        CarcassSide result;
        if (!carcass->step())
            return result;
        result.exists = true;
        // Needs both a day ID and the classification result 'EX'.
        result.traced
            = !carcass->isNull(0) && carcass->text(1).trimmed().toUpper() == QLatin1String("EX");
        const std::optional<Typing> typingA = typingAt(*carcass, 2);
        const std::optional<Typing> typingB = typingAt(*carcass, 7);
        // Side B falls back to A's typing when it has none of its own. If A's is missing too, a
        // blank typing stands in, so the list is never empty and a destination with a limit or a
        // sex still rejects the side.
        if (side == Side::B && typingB)
            result.typings.push_back(*typingB);
        else
            result.typings.push_back(typingA.value_or(Typing()));
        if (side == Side::Both && typingB)
            result.typings.push_back(*typingB);
        for (const Typing &t : result.typings)
            result.rendering = result.rendering || t.rendering;
        // Null means no anomaly was recorded. A recorded one without a severity counts as 2 in the
        // query, so it needs a tolerance of at least 2.
        result.worstAnomaly = carcass->isNull(12) ? 0 : carcass->int64(12);
        return result;
    }
};

DestinationRule::DestinationRule(sqlite3 *db)
    : d(std::make_unique<Private>())
{
    d->db = db;
}

DestinationRule::~DestinationRule() = default;

// The next lookup creates the statements again. The destination list stays, still subject to its
// version check.
void DestinationRule::release()
{
    d->carcass.reset();
    d->entryLot.reset();
    d->destinations.reset();
    d->sides.clear();
}

void DestinationRule::forget()
{
    d->sides.clear();
}

// Any other text, even an empty one, means both sides, the strictest reading: each typing present
// must fit and all anomalies count.
DestinationRule::Side DestinationRule::sideFromText(const QString &text)
{
    const QString side = text.trimmed().toUpper();
    if (side == QLatin1String("A"))
        return Side::A;
    if (side == QLatin1String("B"))
        return Side::B;
    return Side::Both;
}

// The result is empty when the carcass does not exist, when a typing in use is marked for
// rendering, or when no destination fits. Without an entry lot only the carcass conditions apply.
QString DestinationRule::conformingDestinations(std::int64_t idRegistroAbate, Side side,
                                                std::optional<std::int64_t> idLoteEntrada)
{
    d->checkSides();
    // The entry lot is not part of the key because nothing stored for a side depends on it, so
    // quarters from different lots share one read.
    const QPair<std::int64_t, int> key(idRegistroAbate, static_cast<int>(side));
    auto found = d->sides.constFind(key);
    if (found == d->sides.constEnd())
        found = d->sides.insert(key, d->readSide(idRegistroAbate, side));
    const CarcassSide &carcass = *found;
    if (!carcass.exists || carcass.rendering)
        return QString();

    // The destinations the carcass side meets; the entry lot is read only
    // when one is left.
    const std::vector<Destination> &all = d->currentDestinations();
    // Points into the cached destinations, which nothing below reloads before the last use.
    std::vector<const Destination *> candidates;
    for (const Destination &dest : all) {
        bool ok = carcass.worstAnomaly <= dest.tolerance;
        // Every typing has to fit. For both sides with maturities 2 and 4, a maximum of 3 rejects
        // the destination although side A alone would pass.
        for (const Typing &t : carcass.typings) {
            ok = ok && withinLimits(t.maturity, std::nullopt, dest.maxMaturity)
                && withinLimits(t.finish, dest.minFinish, dest.maxFinish)
                && (dest.sex.isEmpty() || t.sex == dest.sex);
        }
        if (dest.traced)
            ok = ok && carcass.traced;
        if (ok)
            candidates.push_back(&dest);
    }
    if (candidates.empty())
        return QString();

    // These values also stand when no lot is given or its row has neither anomaly nor pH: severity
    // 0, and no pH test.
    std::int64_t lotAnomaly = 0;
    bool phKnown = false;
    double ph = 0.0;
    if (idLoteEntrada) {
        if (!d->entryLot)
            d->entryLot = std::make_unique<detail::Statement>(d->db, entryLotSql);
        detail::Statement &lot = *d->entryLot;
        ResetOnExit reset {lot};
        lot.bind(1, *idLoteEntrada);
        if (lot.step()) {
            lotAnomaly = lot.isNull(0) ? 0 : lot.int64(0);
            phKnown = !lot.isNull(1);
            ph = phKnown ? lot.real(1) : 0.0;
        }
    }

    QStringList kept;
    for (const Destination *dest : candidates) {
        // The lot's worst anomaly is compared on its own, not added to the carcass's: severity 1
        // on each still meets a tolerance of 1.
        bool ok = lotAnomaly <= dest->tolerance;
        // An unmeasured pH does not exclude a destination. The maximum is inclusive: with 6.0, a
        // pH of 6.0 stays and 6.1 goes.
        if (dest->hasMaxPh && phKnown)
            ok = ok && ph <= dest->maxPh;
        if (ok)
            kept << dest->code;
    }
    return kept.join(QLatin1Char('/'));
}

} // namespace r120::devdb
