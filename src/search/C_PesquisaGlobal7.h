#pragma once

#include <QDialog>

namespace r120::search {

// The record search dialog. Created hidden at load and reused until LibExit.
class TF_PesquisaGlobal7 : public QDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal7() override;
};

// The one instance; empty before it is created and after LibExit.
extern TF_PesquisaGlobal7 *F_PesquisaGlobal7;

} // namespace r120::search
