#pragma once

#include <QStringList>
#include <optional>

namespace r120::quarters {

// The filter panel as the user left it when asking for the report: the one
// record of the filters from the window (or the command line) to the
// statements' parameters.
struct FilterPanel
{
    double linhaProducao = 0; // key value of DBLookupComboBoxLinha
    std::optional<double> dataAbate; // cxDateEditDataAbate; none when empty
    std::optional<double> dataBase; // edtDataBase; none when empty
    QStringList camaras; // edtCamara, line by line as typed
    QStringList destinos; // edtDestinos, line by line as typed
    bool filtrarTipoPeca = false; // cbFiltroTipoPeca
    bool traseiro = false; // cbTraseiro
    bool pontaAgulha = false; // cbPontaAgulha
    bool dianteiro = false; // cbDianteiro
    bool imprimirNumeroEtiqueta = false; // chkImprimirNumeroEtiqueta
};

} // namespace r120::quarters
