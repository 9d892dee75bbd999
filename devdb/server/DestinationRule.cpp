#include "devdb/server/DestinationRule.h"

#include "devdb/server/SqliteUtil.h"

#include <QByteArray>
#include <array>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace r120::devdb {

namespace {

// A report asks about every quarter of a slaughter day, so the rule reads
// every carcass of the day of the first carcass it is asked about in one
// statement, instead of one statement per carcass side.

// The slaughter day of one carcass.
const char *carcassDaySql
    = "SELECT DATA_ABATE FROM KORVA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = ?1";

// What the rule reads of a carcass: identification, classification result,
// the typings of both sides (id, sex, dentition, finish, rendering), and the
// worst anomaly of side A, of side B and of the whole carcass. `carcassSql`
// reads one carcass, `dayCarcassesSql` every carcass of a day.
#define R120_CARCASS_COLUMNS                                                                       \
    "R.ID_REGISTRO_ABATE, R.ID_DIA, R.RESULTADO_CLASSIFICACAO,"                                    \
    " TA.ID_TIPIFICACAO_GADO, TA.SEXO, TA.MATURIDADE, TA.ACABAMENTO, TA.GRAXARIA,"                 \
    " TB.ID_TIPIFICACAO_GADO, TB.SEXO, TB.MATURIDADE, TB.ACABAMENTO, TB.GRAXARIA,"                 \
    " W.WORST_A, W.WORST_B, W.WORST_AB"                                                            \
    " FROM KORVA_PEC.REGISTRO_ABATE R"                                                             \
    " LEFT JOIN KORVA_PEC.TIPIFICACAO_GADO TA ON TA.ID_TIPIFICACAO_GADO = R.ID_TIPIFICACAO"        \
    " LEFT JOIN KORVA_PEC.TIPIFICACAO_GADO TB ON TB.ID_TIPIFICACAO_GADO = R.ID_TIPIFICACAO_B"

// An anomaly row counts for its side and for the whole carcass; 'AB' for
// both sides. A kind missing from the catalogue counts as serious (2).
#define R120_WORST_ANOMALIES                                                                       \
    " SELECT H.ID_REGISTRO_ABATE AS ID,"                                                           \
    " MAX(CASE WHEN H.BANDA IN ('A', 'AB') THEN COALESCE(A.GRAVIDADE, 2) END) AS WORST_A,"         \
    " MAX(CASE WHEN H.BANDA IN ('B', 'AB') THEN COALESCE(A.GRAVIDADE, 2) END) AS WORST_B,"         \
    " MAX(COALESCE(A.GRAVIDADE, 2)) AS WORST_AB"                                                   \
    " FROM KORVA_PEC.HISTORICO_ANOMALIA H"                                                         \
    " LEFT JOIN KORVA_PEC.ANOMALIA A ON A.ID_ANOMALIA = H.ID_ANOMALIA"

const char *carcassSql = "SELECT " R120_CARCASS_COLUMNS " LEFT JOIN (" R120_WORST_ANOMALIES
                         " WHERE H.ID_REGISTRO_ABATE = ?1 GROUP BY H.ID_REGISTRO_ABATE) W"
                         " ON W.ID = R.ID_REGISTRO_ABATE"
                         " WHERE R.ID_REGISTRO_ABATE = ?1";

const char *dayCarcassesSql
    = "SELECT " R120_CARCASS_COLUMNS " LEFT JOIN (" R120_WORST_ANOMALIES
      " JOIN KORVA_PEC.REGISTRO_ABATE RH ON RH.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE"
      " WHERE RH.DATA_ABATE = ?1 GROUP BY H.ID_REGISTRO_ABATE) W"
      " ON W.ID = R.ID_REGISTRO_ABATE"
      " WHERE R.DATA_ABATE = ?1";

#undef R120_CARCASS_COLUMNS
#undef R120_WORST_ANOMALIES

// The columns of a row of carcassSql or dayCarcassesSql, in the order of
// R120_CARCASS_COLUMNS. A typing takes five columns from its first
// (TypingColumn), side A's and then side B's; the worst anomalies follow in
// the order of DestinationRule::Side.
enum CarcassColumn : int {
    CarcassId = 0,
    CarcassIdDia = 1,
    CarcassResult = 2,
    CarcassTypingA = 3,
    CarcassTypingB = 8,
    CarcassWorstA = 13,
    CarcassWorstB = 14,
    CarcassWorstAB = 15,
    CarcassColumnCount = 16
};

// The columns of a typing, from its first.
enum TypingColumn : int {
    TypingId = 0,
    TypingSex = 1,
    TypingMaturity = 2,
    TypingFinish = 3,
    TypingRendering = 4,
    TypingColumnCount = 5
};

static_assert(CarcassTypingB == CarcassTypingA + TypingColumnCount
                  && CarcassWorstA == CarcassTypingB + TypingColumnCount,
              "the typings' columns follow each other, then the worst anomalies");

// Carcass::worst and the worst-anomaly columns are indexed by the side.
constexpr std::size_t sideCount = 3;
constexpr int worstColumnOf(DestinationRule::Side side)
{
    return CarcassWorstA + static_cast<int>(side);
}
static_assert(worstColumnOf(DestinationRule::Side::A) == CarcassWorstA
                  && worstColumnOf(DestinationRule::Side::B) == CarcassWorstB
                  && worstColumnOf(DestinationRule::Side::Both) == CarcassWorstAB
                  && static_cast<std::size_t>(DestinationRule::Side::Both) + 1 == sideCount
                  && CarcassWorstAB + 1 == CarcassColumnCount,
              "the worst-anomaly columns follow the order of DestinationRule::Side");

// What it reads of an entry lot: id, pH and worst anomaly (which counts
// even without the lot's row). A lot is asked about by two statements of a
// report, and reading a day's lots in one pass costs more than reading each
// once.
const char *entryLotSql
    = "SELECT ?1, (SELECT PH FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = ?1),"
      " (SELECT MAX(COALESCE(A.GRAVIDADE, 2)) FROM KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS H"
      "    LEFT JOIN KORVA_PEC.ANOMALIA A ON A.ID_ANOMALIA = H.ID_ANOMALIA"
      "   WHERE H.ID_LOTE_ENTRADA = ?1)";
// Its columns.
enum EntryLotColumn : int { EntryLotId = 0, EntryLotPh = 1, EntryLotWorst = 2 };

// Few entry lots have anomalies: while they are few, the rule reads them all
// once and then asks each lot for its pH alone.
const char *lotAnomaliesSql = "SELECT H.ID_LOTE_ENTRADA, MAX(COALESCE(A.GRAVIDADE, 2))"
                              " FROM KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS H"
                              " LEFT JOIN KORVA_PEC.ANOMALIA A ON A.ID_ANOMALIA = H.ID_ANOMALIA"
                              " GROUP BY H.ID_LOTE_ENTRADA";
enum LotAnomalyColumn : int { LotAnomalyLot = 0, LotAnomalyWorst = 1 };
constexpr std::size_t maxLotsWithAnomalies = 20000;
const char *entryLotPhSql = "SELECT PH FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = ?1";

// Reads a row of each schema, so that both are in the statement's read
// transaction and their data versions are current.
const char *snapshotSql = "SELECT (SELECT 1 FROM KORVA_PEC.DESTINO_ABATE LIMIT 1),"
                          " (SELECT 1 FROM KORVA_PCP.LOTE_ENTRADA LIMIT 1)";

const char *destinationsSql
    = "SELECT SIGLA, MATURIDADE_MAXIMA, ACABAMENTO_MINIMO, ACABAMENTO_MAXIMO, SEXO,"
      " EXIGE_RASTREABILIDADE, PH_MAXIMO, TOLERANCIA_ANOMALIA"
      " FROM KORVA_PEC.DESTINO_ABATE WHERE ATIVO = 1 AND TIPO_DESTINO = 'P'"
      " ORDER BY PRIORIDADE, ID_DESTINO_ABATE";
// Its columns.
enum DestinationColumn : int {
    DestinationCode = 0,
    DestinationMaxMaturity = 1,
    DestinationMinFinish = 2,
    DestinationMaxFinish = 3,
    DestinationSex = 4,
    DestinationTraced = 5,
    DestinationMaxPh = 6,
    DestinationTolerance = 7
};

// Days read before the rule starts over: a report reads one.
constexpr std::size_t maxDaysRemembered = 4;

struct Typing
{
    QString sex;
    std::optional<std::int64_t> maturity;
    std::optional<std::int64_t> finish;
    bool rendering = false;
};

struct Destination
{
    QByteArray code; // UTF-8
    std::optional<std::int64_t> maxMaturity;
    std::optional<std::int64_t> minFinish;
    std::optional<std::int64_t> maxFinish;
    QString sex;
    bool traced = false;
    bool hasMaxPh = false;
    double maxPh = 0;
    std::int64_t tolerance = 0;
};

// What the rule needs of a carcass, whatever the side and entry lot.
struct Carcass
{
    bool exists = false;
    bool traced = false;
    std::optional<Typing> typingA;
    std::optional<Typing> typingB;
    std::array<std::int64_t, sideCount> worst {}; // by DestinationRule::Side (worstColumnOf)
};

struct EntryLot
{
    bool phKnown = false;
    double ph = 0;
    std::int64_t worstAnomaly = 0;
};

// The column's whole number; nullopt for NULL.
std::optional<std::int64_t> optionalInt(const detail::Statement &s, int column)
{
    if (s.isNull(column))
        return std::nullopt;
    return s.int64(column);
}

// The text of a column, trimmed and in upper case, as a day's thousands of
// carcasses hold a handful of different texts in it: each raw text is
// converted once and its result shared.
class UpperTexts
{
public:
    QString of(const detail::Statement &s, int column)
    {
        const auto *raw = reinterpret_cast<const char *>(sqlite3_column_text(s.get(), column));
        const int bytes = sqlite3_column_bytes(s.get(), column);
        const QByteArray key = QByteArray::fromRawData(raw ? raw : "", bytes);
        for (const auto &[text, upper] : m_known) {
            if (text == key)
                return upper;
        }
        QString upper = QString::fromUtf8(raw, bytes).trimmed().toUpper();
        if (m_known.size() < maxKnown)
            m_known.emplace_back(QByteArray(raw, bytes), upper);
        return upper;
    }

private:
    static constexpr std::size_t maxKnown = 16;
    std::vector<std::pair<QByteArray, QString>> m_known;
};

// The typing whose columns (TypingColumn) start at `first` of a carcass row;
// nullopt when the typing row does not exist (a NULL id). A typing sent to
// the rendering plant has GRAXARIA = 1; NULL is not.
std::optional<Typing> typingAt(const detail::Statement &s, int first, UpperTexts &sexes)
{
    Q_ASSERT(first == CarcassTypingA || first == CarcassTypingB);
    if (s.isNull(first + TypingId))
        return std::nullopt;
    Typing t;
    t.sex = sexes.of(s, first + TypingSex);
    t.maturity = optionalInt(s, first + TypingMaturity);
    t.finish = optionalInt(s, first + TypingFinish);
    t.rendering = !s.isNull(first + TypingRendering) && s.int64(first + TypingRendering) == 1;
    return t;
}

// The carcass of the current row of carcassSql or dayCarcassesSql (a row
// exists: `exists` is set). Traced: identified (ID_DIA) and classified 'EX'.
// A side without anomalies has 0 as its worst.
Carcass carcassAt(const detail::Statement &s, UpperTexts &sexes, UpperTexts &results)
{
    Q_ASSERT(sqlite3_column_count(s.get()) == CarcassColumnCount);
    Carcass c;
    c.exists = true;
    c.traced = !s.isNull(CarcassIdDia) && results.of(s, CarcassResult) == QLatin1String("EX");
    c.typingA = typingAt(s, CarcassTypingA, sexes);
    c.typingB = typingAt(s, CarcassTypingB, sexes);
    for (std::size_t side = 0; side < sideCount; ++side) {
        const int column = worstColumnOf(static_cast<DestinationRule::Side>(side));
        c.worst[side] = s.isNull(column) ? 0 : s.int64(column);
    }
    return c;
}

// The entry lot of the current row of entryLotSql (which always has one):
// pH unknown when the lot or its pH is missing, worst anomaly 0 when it has
// none.
EntryLot entryLotAt(const detail::Statement &s)
{
    EntryLot lot;
    lot.phKnown = !s.isNull(EntryLotPh);
    lot.ph = lot.phKnown ? s.real(EntryLotPh) : 0.0;
    lot.worstAnomaly = s.isNull(EntryLotWorst) ? 0 : s.int64(EntryLotWorst);
    return lot;
}

// Whether `value` lies within the limits that are set: always without
// limits, never for an unknown value with a limit.
bool withinLimits(const std::optional<std::int64_t> &value, const std::optional<std::int64_t> &min,
                  const std::optional<std::int64_t> &max)
{
    if (!min && !max)
        return true;
    if (!value)
        return false;
    return (!min || *value >= *min) && (!max || *value <= *max);
}

// Whether one typing meets the destination's dentition, finish and sex
// requirements (the others are the carcass's and the lot's).
bool meets(const Typing &t, const Destination &d)
{
    return withinLimits(t.maturity, std::nullopt, d.maxMaturity)
        && withinLimits(t.finish, d.minFinish, d.maxFinish) && (d.sex.isEmpty() || t.sex == d.sex);
}

// Empties a container and gives back its memory.
template<typename Container> void releaseAll(Container &c)
{
    c = Container();
}

// The side a text names, the long way (texts beyond ASCII).
DestinationRule::Side sideOf(const QString &text)
{
    const QString side = text.trimmed().toUpper();
    if (side == QLatin1String("A"))
        return DestinationRule::Side::A;
    if (side == QLatin1String("B"))
        return DestinationRule::Side::B;
    return DestinationRule::Side::Both;
}

// Resets a statement when the lookup ends, so that no lock outlives it
// (also when a step raises).
struct ResetOnExit
{
    detail::Statement &statement;
    ~ResetOnExit() { statement.reset(); }
};

} // namespace

struct DestinationRule::Private
{
    sqlite3 *db = nullptr;
    std::unique_ptr<detail::Statement> carcassDay;
    std::unique_ptr<detail::Statement> carcass;
    std::unique_ptr<detail::Statement> dayCarcasses;
    std::unique_ptr<detail::Statement> entryLot;
    std::unique_ptr<detail::Statement> lotAnomaliesQuery;
    std::unique_ptr<detail::Statement> entryLotPh;
    std::unique_ptr<detail::Statement> destinations;
    std::unique_ptr<detail::Statement> snapshot;

    // What was read, good while no commit reached either schema and this
    // connection changed no row (checkData).
    std::vector<Destination> cachedDestinations;
    bool destinationsRead = false;
    std::unordered_map<std::int64_t, Carcass> carcasses;
    std::unordered_map<std::int64_t, EntryLot> entryLots;
    // Whether the worst anomalies of the entry lots were read in one pass.
    enum class LotAnomalies {
        Unread, // not yet asked: the first question about a lot reads them
        Few, // lotWorstAnomaly holds every lot that has one
        Many // more than maxLotsWithAnomalies: each lot is asked alone
    };
    LotAnomalies lotAnomalies = LotAnomalies::Unread;
    // The worst anomaly of every entry lot that has any; empty unless
    // lotAnomalies is Few.
    std::unordered_map<std::int64_t, std::int64_t> lotWorstAnomaly;
    UpperTexts sexes;
    UpperTexts results;
    std::unordered_set<double> daysRead; // DATA_ABATE
    unsigned int dataVersion[2] = {0, 0};
    sqlite3_int64 changes = -1;
    // Whether the data were checked since the last statement ended: within
    // one statement they cannot change.
    bool checked = false;

    // Scratch lists of a question's candidates and kept destinations (by
    // their place in cachedDestinations), kept for their capacity.
    std::vector<std::size_t> candidates;
    std::vector<std::size_t> kept;
    // A report asks thousands of questions whose answers are a handful of
    // code lists: each list is joined once and shared.
    std::map<std::vector<std::size_t>, QByteArray> joinedCodes;

    // The codes of the destinations (places in cachedDestinations, in
    // priority order) joined with "/"; empty for none.
    QByteArray codesOf(const std::vector<std::size_t> &destinations)
    {
        Q_ASSERT(destinationsRead);
        if (destinations.empty())
            return QByteArray();
        const auto found = joinedCodes.find(destinations);
        if (found != joinedCodes.end())
            return found->second;
        QByteArray joined;
        for (const std::size_t i : destinations) {
            Q_ASSERT(i < cachedDestinations.size());
            if (!joined.isEmpty())
                joined += '/';
            joined += cachedDestinations[i].code;
        }
        return joinedCodes.emplace(destinations, joined).first->second;
    }

    // The data version of an attached schema: it changes when another
    // connection commits to it.
    unsigned int versionOf(const char *schema) const
    {
        unsigned int version = 0;
        sqlite3_file_control(db, schema, SQLITE_FCNTL_DATA_VERSION, &version);
        return version;
    }

    // Lets go of what was read, memory included: clear() would keep the
    // buckets, and clearing them again costs as much as when they were full.
    void clear()
    {
        releaseAll(cachedDestinations);
        releaseAll(joinedCodes);
        destinationsRead = false;
        releaseAll(carcasses);
        releaseAll(entryLots);
        releaseAll(lotWorstAnomaly);
        lotAnomalies = LotAnomalies::Unread;
        releaseAll(daysRead);
        releaseAll(sexes);
        releaseAll(results);
    }

    // Drops what was read when another connection committed to either
    // schema or this one changed a row since it was read; once per
    // statement (`checked`). Afterwards the data versions and change count
    // are the current ones.
    void checkData()
    {
        if (checked)
            return;
        {
            detail::Statement &s = prepared(snapshot, snapshotSql);
            ResetOnExit reset {s};
            s.step();
        }
        checked = true;
        const unsigned int pec = versionOf("KORVA_PEC");
        const unsigned int pcp = versionOf("KORVA_PCP");
        const sqlite3_int64 total = sqlite3_total_changes64(db);
        if (pec != dataVersion[0] || pcp != dataVersion[1] || total != changes) {
            clear();
            dataVersion[0] = pec;
            dataVersion[1] = pcp;
            changes = total;
        }
    }

    // The statement of `slot`, prepared from `sql` on first use (release()
    // finalizes them).
    detail::Statement &prepared(std::unique_ptr<detail::Statement> &slot, const char *sql)
    {
        if (!slot)
            slot = std::make_unique<detail::Statement>(db, sql);
        return *slot;
    }

    // The active product destinations in priority order, read once until
    // clear().
    const std::vector<Destination> &currentDestinations()
    {
        if (destinationsRead)
            return cachedDestinations;
        detail::Statement &s = prepared(destinations, destinationsSql);
        ResetOnExit reset {s};
        cachedDestinations.clear();
        joinedCodes.clear(); // they name destinations by their place in the list
        while (s.step()) {
            Destination d;
            d.code = s.text(DestinationCode).trimmed().toUtf8();
            d.maxMaturity = optionalInt(s, DestinationMaxMaturity);
            d.minFinish = optionalInt(s, DestinationMinFinish);
            d.maxFinish = optionalInt(s, DestinationMaxFinish);
            d.sex = s.text(DestinationSex).trimmed().toUpper();
            d.traced = !s.isNull(DestinationTraced) && s.int64(DestinationTraced) == 1;
            d.hasMaxPh = !s.isNull(DestinationMaxPh);
            d.maxPh = s.real(DestinationMaxPh);
            d.tolerance = s.isNull(DestinationTolerance) ? 0 : s.int64(DestinationTolerance);
            cachedDestinations.push_back(d);
        }
        destinationsRead = true;
        return cachedDestinations;
    }

    // Reads every carcass of the day (a DATA_ABATE day number) into
    // `carcasses`; beyond maxDaysRemembered days, what was read of the
    // earlier ones (their entry lots too) is dropped first.
    void readDay(double day)
    {
        if (daysRead.size() >= maxDaysRemembered) {
            releaseAll(carcasses);
            releaseAll(entryLots);
            releaseAll(daysRead);
        }
        {
            detail::Statement &s = prepared(dayCarcasses, dayCarcassesSql);
            ResetOnExit reset {s};
            s.bind(1, day);
            while (s.step())
                carcasses[s.int64(CarcassId)] = carcassAt(s, sexes, results);
        }
        daysRead.insert(day);
    }

    // The carcass of ID_REGISTRO_ABATE `id`, read with its whole day on
    // first use; one whose `exists` is false when there is no such record.
    // The reference holds until the next read.
    const Carcass &carcassOf(std::int64_t id)
    {
        auto found = carcasses.find(id);
        if (found != carcasses.end())
            return found->second;
        std::optional<double> day;
        {
            detail::Statement &s = prepared(carcassDay, carcassDaySql);
            ResetOnExit reset {s};
            s.bind(1, id);
            if (!s.step())
                return carcasses[id]; // no such carcass
            if (!s.isNull(0)) // DATA_ABATE, carcassDaySql's one column
                day = s.real(0);
        }
        if (day) {
            readDay(*day);
            found = carcasses.find(id);
            if (found != carcasses.end())
                return found->second;
        }
        // No day (or a day the bulk read did not match): read it alone.
        detail::Statement &s = prepared(carcass, carcassSql);
        ResetOnExit reset {s};
        s.bind(1, id);
        return carcasses[id] = s.step() ? carcassAt(s, sexes, results) : Carcass();
    }

    // Reads the worst anomaly of every entry lot that has one (Few), unless
    // there are more such lots than it keeps (Many, nothing kept). Called
    // in the Unread state only.
    void readLotAnomalies()
    {
        Q_ASSERT(lotAnomalies == LotAnomalies::Unread && lotWorstAnomaly.empty());
        detail::Statement &s = prepared(lotAnomaliesQuery, lotAnomaliesSql);
        ResetOnExit reset {s};
        // Counted as read only once whole: a read that fails part-way must
        // not leave the lots after the failure looking free of anomalies.
        try {
            while (s.step()) {
                if (lotWorstAnomaly.size() == maxLotsWithAnomalies) {
                    lotAnomalies = LotAnomalies::Many;
                    releaseAll(lotWorstAnomaly);
                    return;
                }
                lotWorstAnomaly.emplace(s.int64(LotAnomalyLot),
                                        s.isNull(LotAnomalyWorst) ? 0 : s.int64(LotAnomalyWorst));
            }
        } catch (...) {
            releaseAll(lotWorstAnomaly);
            throw;
        }
        lotAnomalies = LotAnomalies::Few;
    }

    // The pH and worst anomaly of entry lot `id`, read on first use; the
    // reference holds until the next read.
    const EntryLot &entryLotOf(std::int64_t id)
    {
        const auto found = entryLots.find(id);
        if (found != entryLots.end())
            return found->second;
        if (lotAnomalies == LotAnomalies::Unread)
            readLotAnomalies();
        Q_ASSERT(lotAnomalies != LotAnomalies::Unread);
        if (lotAnomalies == LotAnomalies::Many) {
            detail::Statement &s = prepared(entryLot, entryLotSql);
            ResetOnExit reset {s};
            s.bind(1, id);
            s.step(); // always one row
            return entryLots[id] = entryLotAt(s);
        }
        EntryLot lot;
        {
            detail::Statement &s = prepared(entryLotPh, entryLotPhSql);
            ResetOnExit reset {s};
            s.bind(1, id);
            if (s.step() && !s.isNull(0)) { // PH, entryLotPhSql's one column
                lot.phKnown = true;
                lot.ph = s.real(0);
            }
        }
        const auto anomaly = lotWorstAnomaly.find(id);
        lot.worstAnomaly = anomaly == lotWorstAnomaly.end() ? 0 : anomaly->second;
        return entryLots[id] = lot;
    }
};

DestinationRule::DestinationRule(sqlite3 *db)
    : d(std::make_unique<Private>())
{
    d->db = db;
}

DestinationRule::~DestinationRule() = default;

void DestinationRule::release()
{
    d->carcassDay.reset();
    d->carcass.reset();
    d->dayCarcasses.reset();
    d->entryLot.reset();
    d->lotAnomaliesQuery.reset();
    d->entryLotPh.reset();
    d->destinations.reset();
    d->snapshot.reset();
    d->clear();
    d->checked = false;
}

void DestinationRule::statementEnded()
{
    d->checked = false;
    // Inside a transaction that wrote to a schema the rule reads, a later
    // rollback would leave what was read behind without changing any version
    // the rule checks. A read transaction (a report's snapshot, whose only
    // writes are its session-private filter keys) keeps it: nothing it read
    // can change before the transaction ends. A statement that changed rows
    // makes it stale: let it go now rather than hold it until the next
    // question (a report writes its legend keys after its last question).
    const bool wroteRead = sqlite3_txn_state(d->db, "KORVA_PEC") == SQLITE_TXN_WRITE
        || sqlite3_txn_state(d->db, "KORVA_PCP") == SQLITE_TXN_WRITE;
    if (wroteRead || sqlite3_total_changes64(d->db) != d->changes)
        d->clear();
}

DestinationRule::Side DestinationRule::sideFromUtf8(const char *text, int bytes)
{
    if (!text)
        return Side::Both;
    // The usual one-letter ASCII text without a QString; anything else
    // (spaces beyond ASCII's) the long way.
    int begin = 0;
    int end = bytes;
    const auto asciiSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (begin < end && asciiSpace(text[begin]))
        ++begin;
    while (end > begin && asciiSpace(text[end - 1]))
        --end;
    for (int i = begin; i < end; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return sideOf(QString::fromUtf8(text, bytes));
    }
    if (end - begin == 1) {
        const char letter = text[begin];
        if (letter == 'A' || letter == 'a')
            return Side::A;
        if (letter == 'B' || letter == 'b')
            return Side::B;
    }
    return Side::Both;
}

QByteArray DestinationRule::conformingDestinations(std::int64_t idRegistroAbate, Side side,
                                                   std::optional<std::int64_t> idLoteEntrada)
{
    d->checkData();
    Q_ASSERT(d->checked);
    const Carcass &carcass = d->carcassOf(idRegistroAbate);
    if (!carcass.exists)
        return QByteArray();
    // Side B without a typing of its own is judged by side A's.
    const Typing none;
    const Typing &first = side == Side::B && carcass.typingB ? *carcass.typingB
        : carcass.typingA                                    ? *carcass.typingA
                                                             : none;
    const Typing *second = side == Side::Both && carcass.typingB ? &*carcass.typingB : nullptr;
    if (first.rendering || (second && second->rendering))
        return QByteArray();
    const std::int64_t worstAnomaly = carcass.worst[static_cast<std::size_t>(side)];

    // The destinations the carcass side meets; the entry lot is read only
    // when one is left.
    const std::vector<Destination> &all = d->currentDestinations();
    std::vector<std::size_t> &candidates = d->candidates;
    candidates.clear();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Destination &dest = all[i];
        if (worstAnomaly <= dest.tolerance && meets(first, dest)
            && (!second || meets(*second, dest)) && (!dest.traced || carcass.traced))
            candidates.push_back(i);
    }
    if (candidates.empty())
        return QByteArray();

    const EntryLot lot = idLoteEntrada ? d->entryLotOf(*idLoteEntrada) : EntryLot();
    std::vector<std::size_t> &kept = d->kept;
    kept.clear();
    for (const std::size_t i : candidates) {
        const Destination &dest = all[i];
        if (lot.worstAnomaly > dest.tolerance
            || (dest.hasMaxPh && lot.phKnown && lot.ph > dest.maxPh))
            continue;
        kept.push_back(i);
    }
    return d->codesOf(kept);
}

} // namespace r120::devdb
