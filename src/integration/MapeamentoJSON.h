#pragma once

#include "integration/ListaDeDadosParaJSON.h"

namespace r120::integration {

// The column-to-JSON-key registry of the traceability API: eight lists,
// built while the library loads and released when it unloads. Empty
// before the build and after the release.
extern TListaDeDadosParaJSON *MapeamentoLoteAbate;
extern TListaDeDadosParaJSON *MapeamentoNotaProdutor;
extern TListaDeDadosParaJSON *MapeamentoTipificacao;
extern TListaDeDadosParaJSON *MapeamentoPesagemLote;
extern TListaDeDadosParaJSON *MapeamentoPesagem;
extern TListaDeDadosParaJSON *MapeamentoCarcacaLote;
extern TListaDeDadosParaJSON *MapeamentoLoteFornecedor;
extern TListaDeDadosParaJSON *MapeamentoLadoCarcaca;

// Creates the lists in order, each filled completely before the next.
// Building again first releases what was there.
void CriarMapeamentos();
// Destroys every mapping and list and empties the references.
void LiberarMapeamentos();

} // namespace r120::integration
