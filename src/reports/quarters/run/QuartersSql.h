#pragma once

#include <QStringList>

namespace r120::quarters {

// The statements of the R120 report, in the Oracle SQL the suite's server
// runs as is (the development database adapts them). Each is a list of
// lines, sent joined by line breaks.
namespace sql {

QStringList linhaProducao(); // production lines the user may choose
QStringList opcaoImpressao(); // company print option, :codigo_empresa
QStringList relatorio(); // chambers of a line and slaughter date
// Carcass sides still in stock on the base date, and traced lots, of every
// chosen chamber of a run, ordered by chamber (ID_CAMARA first).
QStringList classificado();
QStringList lotes();
QStringList resumo(); // summary by chamber, side, code and status
QStringList legenda(); // legend of the codes in filter key 5
QStringList codigoCamara(); // the code users know a chamber by, of :ID_CAMARA

// The pickers of the filter panel, for the multi-select filter dialog: a
// mark column SEL, the code, its description and the active flag.
// Chambers of type 'C' of the company :CODIGO_EMPRESA opened for the
// slaughter date :DATA_ABATE, leaving out the codes in filter key 1; both
// values are bound, never written into the text.
QStringList camaraPicker();
// Destinations of type 'P' not in filter key 3, by priority.
QStringList destinoPicker();

} // namespace sql
} // namespace r120::quarters
