/*
 * Stores the three values of a mapping and counts the living ones: the constructor raises one
 * shared atomic counter, the destructor lowers it and liveCount reads it.
 */
#include "integration/UDeDadosParaJSON.h"

#include <atomic>

namespace r120::integration {

namespace {

// Local to the function, so it is ready even for a mapping built during static initialisation.
std::atomic<int> &live()
{
    static std::atomic<int> count {0};
    return count;
}

} // namespace

TDeDadosParaJSON::TDeDadosParaJSON(const QString &ANomeColunaDataSet, const QString &ANomeColunaAPI,
                                   TJSONTipoCampo ATipoDoCampoJSon)
    : FNomeColunaDataSet(ANomeColunaDataSet)
    , FNomeColunaAPI(ANomeColunaAPI)
    , FTipoDoCampoJSON(ATipoDoCampoJSon)
{
    ++live();
}

TDeDadosParaJSON::~TDeDadosParaJSON()
{
    --live();
}

int TDeDadosParaJSON::liveCount()
{
    return live();
}

} // namespace r120::integration
