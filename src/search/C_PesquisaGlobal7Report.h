#pragma once

#include <QDialog>

namespace r120::search {

// The multi-select filter dialog. Created hidden at load and reused by
// every picker until LibExit.
class TF_PesquisaGlobal7Report : public QDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7Report(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal7Report() override;
};

// The one instance; empty before it is created and after LibExit.
extern TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report;

} // namespace r120::search
