#include "search/C_PesquisaGlobal7.h"

#include "search/DataSetModel.h"
#include "search/SearchWidgets_p.h"

#include "platform/ui/Error.h"
#include "platform/ui/HandlerGuard.h"
#include "session/U_Global_Library.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace r120::search {

TF_PesquisaGlobal7 *F_PesquisaGlobal7 = nullptr;

namespace {

const QString RowIdName = QStringLiteral("ROWID");

} // namespace

TF_PesquisaGlobal7::TF_PesquisaGlobal7(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    resize(506, 360);

    SearchWidgets w = SearchWidgets::create(this, 54);
    B_OK = w.B_OK;
    B_Cancela = w.B_Cancela;
    B_Localiza = w.B_Localiza;
    B_Tabela = w.B_Tabela;
    Panel1 = w.Panel1;
    ComboBox1 = w.ComboBox1;
    ComboBox2 = w.ComboBox2;
    Word_Search = w.Word_Search;
    RadioMaiuscula = w.RadioMaiuscula;
    RadioMinuscula = w.RadioMinuscula;
    RadioIdentico = w.RadioIdentico;
    PopupMenu1 = w.PopupMenu1;
    Pesquisar1 = w.Pesquisar1;
    OK1 = w.OK1;
    Cancela1 = w.Cancela1;
    PopupMenu2 = w.PopupMenu2;
    Localizar1 = w.Localizar1;
    auto *panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(4, 2, 4, 2);
    panel->addLayout(w.linhaPesquisa, 1);
    panel->addWidget(w.opcoesCaixa);

    DataSource1 = new DataSetModel(cdsMain, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(DataSource1);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    DBGrid1->setTabKeyNavigation(true);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *header = DBGrid1->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, PopupMenu1,
            [this](const QPoint &p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(w.toolbar);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);

    using ui::HandlerGuard;
    connect(B_OK, &QToolButton::clicked, this,
            HandlerGuard::wrap([this](auto &&...) { B_OKClick(); }));
    connect(B_Cancela, &QToolButton::clicked, this,
            HandlerGuard::wrap([this](auto &&...) { B_CancelaClick(); }));
    connect(B_Localiza, &QToolButton::clicked, this,
            HandlerGuard::wrap([this](auto &&...) { B_LocalizaClick(); }));
    connect(Word_Search, &QLineEdit::textChanged, this,
            HandlerGuard::wrap([this](auto &&...) { Word_SearchChange(); }));
    connect(Pesquisar1, &QAction::triggered, this,
            HandlerGuard::wrap([this](auto &&...) { Pesquisar1Click(); }));
    connect(OK1, &QAction::triggered, this,
            HandlerGuard::wrap([this](auto &&...) { B_OKClick(); }));
    connect(Cancela1, &QAction::triggered, this,
            HandlerGuard::wrap([this](auto &&...) { B_CancelaClick(); }));
    connect(Localizar1, &QAction::triggered, this,
            HandlerGuard::wrap([this](auto &&...) { Localizar1Click(); }));
    connect(header, &QHeaderView::sectionClicked, this,
            HandlerGuard::wrap([this](int column) { DBGrid1TitleClick(column); }));
    Word_Search->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);
}

TF_PesquisaGlobal7::~TF_PesquisaGlobal7()
{
    if (F_PesquisaGlobal7 == this)
        F_PesquisaGlobal7 = nullptr;
    // The grid and its model read the rows: they go before the members.
    delete DBGrid1;
    delete DataSource1;
}

db::Value TF_PesquisaGlobal7::Open(const QString &SQL, int ResultField, int DefaultField,
                                   int DefaultOperator, pgStyle Style, const QString &OrderField)
{
    if (!session::Global_Library)
        throw ui::Error(QStringLiteral("A sessão da biblioteca não está aberta."));
    db::Connection &connection = session::Global_Library->DBXConnection;

    DataSource1->beginReload();
    cdsMain.close();
    if (!query || &query->connection() != &connection) {
        cdsMain.setQuery(nullptr);
        query = std::make_unique<db::Query>(connection);
        cdsMain.setQuery(query.get());
    }
    DataSource1->endReload();

    // The rows are closed again however the use ends.
    struct CloseRows
    {
        TF_PesquisaGlobal7 *dialog;
        QPointer<TF_PesquisaGlobal7> alive;
        ~CloseRows()
        {
            if (!alive)
                return;
            dialog->DataSource1->beginReload();
            dialog->cdsMain.close();
            dialog->DataSource1->endReload();
        }
    } closeRows {this, this};

    QStringList linhas {QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"),
                        SearchRules::MarcadorWhere, SearchRules::MarcadorOrderBy};
    if (!OrderField.isEmpty())
        linhas << QStringLiteral("ORDER BY ") + SearchRules::identificador(OrderField.trimmed());
    query->setSql(linhas);
    reabrir();

    const bool pesquisa = Style == pgWordSearch;
    B_Localiza->setVisible(pesquisa);
    Panel1->setVisible(pesquisa);
    Pesquisar1->setEnabled(pesquisa);
    focoNaPesquisa = pesquisa;
    if (pesquisa) {
        ComboBox1->clear();
        int posRowId = -1;
        for (int i = 0; i < cdsMain.fieldCount(); ++i) {
            const QString nome = cdsMain.field(i).fieldName();
            ComboBox1->addItem(nome);
            if (nome.toUpper() == RowIdName)
                posRowId = i;
        }
        ComboBox1->setCurrentIndex(DefaultField - 1);
        if (posRowId >= 0) {
            const bool naRowId = ComboBox1->currentIndex() == posRowId;
            ComboBox1->removeItem(posRowId);
            if (naRowId)
                ComboBox1->setCurrentIndex(-1);
        }
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }

    QPointer<TF_PesquisaGlobal7> self(this);
    const int resultado = exec();
    if (!self || resultado != QDialog::Accepted)
        return db::Value::null(); // also when released (LibExit) while showing
    if (!cdsMain.isOpen() || cdsMain.isEmpty())
        return db::Value::null();
    const int coluna = ResultField - 1;
    if (coluna < 0 || coluna >= cdsMain.fieldCount()) {
        throw ui::Error(
            QStringLiteral("A coluna %1 não existe no resultado da pesquisa.").arg(ResultField));
    }
    const QModelIndex current = DBGrid1->currentIndex();
    const int linha = current.isValid() ? current.row() : 0;
    return cdsMain.valueAt(linha, coluna);
}

void TF_PesquisaGlobal7::reabrir()
{
    DataSource1->beginReload();
    try {
        cdsMain.close();
        cdsMain.open();
    } catch (...) {
        DataSource1->endReload();
        throw;
    }
    DataSource1->endReload();
    cdsMainAfterOpen();
    primeiraLinha();
}

void TF_PesquisaGlobal7::primeiraLinha()
{
    if (cdsMain.isEmpty())
        return;
    int coluna = 0;
    while (coluna + 1 < DataSource1->columnCount() && DBGrid1->isColumnHidden(coluna))
        ++coluna;
    DBGrid1->setCurrentIndex(DataSource1->index(0, coluna));
}

void TF_PesquisaGlobal7::cdsMainAfterOpen()
{
    std::vector<int> fields;
    for (int i = 0; i < cdsMain.fieldCount(); ++i)
        fields.push_back(i);
    if (DataSource1->columnCount() != static_cast<int>(fields.size()))
        DataSource1->setColumns(fields);
    for (int i = 0; i < cdsMain.fieldCount(); ++i)
        DBGrid1->setColumnHidden(i, cdsMain.field(i).fieldName().toUpper() == RowIdName);
}

void TF_PesquisaGlobal7::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui::HandlerGuard::run([this] { FormShow(); });
}

void TF_PesquisaGlobal7::FormShow()
{
    if (focoNaPesquisa) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

bool TF_PesquisaGlobal7::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Word_Search && isEnterKey(event)) {
        // Enter belongs to the search box's Localizar1, not the window's OK1.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            ui::HandlerGuard::run([this] { Localizar1Click(); });
        return true;
    }
    if (watched == DBGrid1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // Anywhere on the grid, also on an empty list.
        ui::HandlerGuard::run([this] { DBGrid1DblClick(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TF_PesquisaGlobal7::B_OKClick()
{
    accept();
}

void TF_PesquisaGlobal7::B_CancelaClick()
{
    reject();
}

void TF_PesquisaGlobal7::B_LocalizaClick()
{
    pesquisar();
}

void TF_PesquisaGlobal7::Word_SearchChange()
{
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal7::Pesquisar1Click()
{
    if (Pesquisar1->isEnabled())
        pesquisar();
}

void TF_PesquisaGlobal7::Localizar1Click()
{
    if (pesquisar() && isVisible())
        DBGrid1->setFocus();
}

void TF_PesquisaGlobal7::DBGrid1DblClick()
{
    B_OKClick();
}

bool TF_PesquisaGlobal7::pesquisar()
{
    {
        WaitPointer espera;
        // The condition is replaced in place; the order lines after the
        // ORDER BY marker stay.
        QStringList linhas = query->sql();
        const int where = SearchRules::ultimaLinhaCom(linhas, SearchRules::MarcadorWhere);
        const int orderBy = SearchRules::ultimaLinhaCom(linhas, SearchRules::MarcadorOrderBy);
        QStringList semCondicao = linhas;
        if (where >= 0 && orderBy > where)
            semCondicao.erase(semCondicao.begin() + where + 1, semCondicao.begin() + orderBy);
        const TCondicaoPesquisa condicao = SearchRules::condicao(
            ComboBox1->currentText(), modoDaCaixa(RadioMinuscula, RadioIdentico),
            ComboBox2->currentText(), Word_Search->text(), semCondicao);
        SearchRules::substituirCondicao(linhas, condicao.linha);
        query->setSql(linhas);
        query->paramByName(condicao.parametro).setAsString(condicao.valor);
        reabrir();
    }
    // Automatic acceptance.
    if (cdsMain.recordCount() >= 2) {
        primeiraLinha();
        return false;
    }
    if (cdsMain.recordCount() == 1)
        B_OKClick();
    return true;
}

void TF_PesquisaGlobal7::DBGrid1TitleClick(int column)
{
    if (column < 0 || column >= cdsMain.fieldCount())
        return;
    WaitPointer espera;
    const QString nome = cdsMain.field(column).fieldName();
    QStringList linhas = query->sql();
    const int orderBy = SearchRules::ultimaLinhaCom(linhas, SearchRules::MarcadorOrderBy);
    if (orderBy >= 0)
        linhas.erase(linhas.begin() + orderBy, linhas.end());
    linhas << SearchRules::MarcadorOrderBy
           << QStringLiteral("ORDER BY ") + SearchRules::identificador(nome);
    query->setSql(linhas);
    reabrir();
}

} // namespace r120::search
