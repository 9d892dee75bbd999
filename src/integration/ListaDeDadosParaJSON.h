#pragma once

#include "integration/UDeDadosParaJSON.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace r120::integration {

// An ordered list of (key, mapping) pairs that owns its mappings. It keeps
// the order of Add, is never sorted and accepts repeated keys.
class TListaDeDadosParaJSON
{
public:
    void Add(const QString &key, std::unique_ptr<TDeDadosParaJSON> mapping);

    int Count() const { return static_cast<int>(m_items.size()); }
    const QString &Keys(int index) const { return m_items.at(static_cast<size_t>(index)).first; }
    TDeDadosParaJSON *Objects(int index) const
    {
        return m_items.at(static_cast<size_t>(index)).second.get();
    }

private:
    std::vector<std::pair<QString, std::unique_ptr<TDeDadosParaJSON>>> m_items;
};

} // namespace r120::integration
