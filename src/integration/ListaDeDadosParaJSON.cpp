/*
 * Takes ownership of each mapping added and appends it with its key, duplicates included.
 */
#include "integration/ListaDeDadosParaJSON.h"

namespace r120::integration {

void TListaDeDadosParaJSON::Add(const QString &key, std::unique_ptr<TDeDadosParaJSON> mapping)
{
    m_items.emplace_back(key, std::move(mapping));
}

} // namespace r120::integration
