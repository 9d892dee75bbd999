#pragma once

namespace r120::quarters {

// The keys of the session's filter table (KORVA.CLAUSULA_IN, column CHAVE)
// that the report writes and its statements read. The numbers are stored in
// the table and shared with the suite's other reports: they never change.
enum class FilterKey : int {
    Camaras = 1, // chamber codes, typed or picked (NUMERO)
    Destinos = 3, // destination codes (CARACTER)
    Legenda = 5, // destination codes the legend explains (CARACTER)
    TipoPeca = 6, // piece types: 1 hindquarter, 2 ponta de agulha, 3 forequarter (NUMERO)
};

// The number the table stores for `key`.
constexpr int keyNumber(FilterKey key)
{
    return static_cast<int>(key);
}

} // namespace r120::quarters
