#include "search/C_PesquisaGlobal7.h"

namespace r120::search {

TF_PesquisaGlobal7 *F_PesquisaGlobal7 = nullptr;

TF_PesquisaGlobal7::TF_PesquisaGlobal7(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7"));
}

TF_PesquisaGlobal7::~TF_PesquisaGlobal7()
{
    if (F_PesquisaGlobal7 == this)
        F_PesquisaGlobal7 = nullptr;
}

} // namespace r120::search
