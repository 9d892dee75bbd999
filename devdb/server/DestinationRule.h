#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

struct sqlite3;

namespace r120::devdb {

// The destinations a carcass side conforms to, as the development server's
// KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO answers.
//
// The rule. Candidates are the active product destinations (DESTINO_ABATE
// with ATIVO = 1 and TIPO_DESTINO = 'P'). The side's typings are side A's
// for "A", side B's (side A's when B was not typed) for "B", and both for
// "AB" (a whole carcass must meet a requirement on both sides). A typing
// sent to the rendering plant (GRAXARIA = 1) conforms to nothing. A
// destination is kept when every requirement it sets holds:
//  - MATURIDADE_MAXIMA: each typing's dentition is known and not above it;
//  - ACABAMENTO_MINIMO / ACABAMENTO_MAXIMO: each typing's finish is known
//    and within them;
//  - SEXO: each typing has that sex;
//  - EXIGE_RASTREABILIDADE = 1: the animal is identified (ID_DIA) and its
//    classification result is 'EX';
//  - PH_MAXIMO: the entry lot's pH, when the lot and its pH are known, is
//    not above it;
//  - TOLERANCIA_ANOMALIA: the worst severity among the carcass's anomalies
//    on that side (HISTORICO_ANOMALIA rows of the side or of 'AB'; every row
//    for "AB") and the entry lot's (HISTORICO_ANOMALIA_QUARTOS) is not above
//    it; an anomaly of a kind missing from the catalogue counts as serious
//    (2), no anomaly as 0.
// The codes (SIGLA) of the kept destinations, by PRIORIDADE, are joined
// with "/". No carcass record, or no destination kept: empty (NULL).
class DestinationRule
{
public:
    // In the order of the carcass's worst-anomaly columns (A, B, AB), which
    // the source ties to it.
    enum class Side { A, B, Both };

    // `db` has KORVA_PEC and KORVA_PCP attached under their names. The rule
    // runs once per quarter of a report: it keeps its statements prepared;
    // on the first question about a carcass it reads every carcass of that
    // slaughter day, with the destination list, and on the first about an
    // entry lot the worst anomaly of every lot that has one (while they are
    // few). What it read holds until a commit reaches either schema or this
    // connection changes a row.
    explicit DestinationRule(sqlite3 *db);
    ~DestinationRule();
    DestinationRule(const DestinationRule &) = delete;
    DestinationRule &operator=(const DestinationRule &) = delete;

    // "A", "B" (trimmed, either case); anything else (e.g. "AB", a null
    // text) is the whole carcass.
    static Side sideFromUtf8(const char *text, int bytes);

    // The codes as UTF-8; empty for none. Raises DatabaseError when a lookup
    // fails.
    QByteArray conformingDestinations(std::int64_t idRegistroAbate, Side side,
                                      std::optional<std::int64_t> idLoteEntrada);

    // The server calls it when a statement ends: inside a transaction, what
    // was read is dropped, as a rollback would change no version the rule
    // checks.
    void statementEnded();

    // Finalizes the prepared statements; a connection closes only when none
    // is left. The next call prepares them again.
    void release();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace r120::devdb
