#include "search/C_PesquisaGlobal7Report.h"

namespace r120::search {

TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report = nullptr;

TF_PesquisaGlobal7Report::TF_PesquisaGlobal7Report(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7Report"));
}

TF_PesquisaGlobal7Report::~TF_PesquisaGlobal7Report()
{
    if (F_PesquisaGlobal7Report == this)
        F_PesquisaGlobal7Report = nullptr;
}

} // namespace r120::search
