/*
 * Runs a caller's statement as a subquery, shows its rows in a modal grid and hands back one field
 * of the accepted row. Open builds the query as a list of lines with a WHERE marker and an ORDER
 * BY marker. The word search and the title click later find those markers, replace only their own
 * part and reopen the rows. Each reopening maps the columns again and makes the first row current,
 * and that current cell is what Open reads after OK. The rows stay open only for the length of one
 * Open call.
 */
#include "search/C_PesquisaGlobal7.h"

#include "search/DataSetModel.h"

#include "platform/ui/Error.h"
#include "platform/ui/HandlerGuard.h"

#include <QAction>
#include <QComboBox>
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

// Compared with upper-cased field names, so the column is found in whatever case the statement
// returns it.
constexpr char RowIdName[] = "ROWID";

} // namespace

TF_PesquisaGlobal7::TF_PesquisaGlobal7(QWidget *owner)
    : SearchDialogBase(owner, QStringLiteral("F_PesquisaGlobal7"), QSize(506, 360), 54)
{
    auto *panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(4, 2, 4, 2);
    panel->addLayout(linhaPesquisa, 1);
    panel->addWidget(opcoesCaixa);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(DataSource1);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No selection is kept: the current cell alone marks the chosen row, and Open reads it from
    // currentIndex().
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
    // A scroll area reports this position in viewport coordinates, so it is the viewport that maps
    // it to the screen.
    connect(DBGrid1, &QWidget::customContextMenuRequested, PopupMenu1,
            [this](const QPoint &p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });

    montarGrade(DBGrid1);

    connect(header, &QHeaderView::sectionClicked, this,
            ui::HandlerGuard::wrap([this](int column) { DBGrid1TitleClick(column); }));
}

TF_PesquisaGlobal7::~TF_PesquisaGlobal7()
{
    if (F_PesquisaGlobal7 == this)
        F_PesquisaGlobal7 = nullptr;
    // The grid reads the rows: it goes before the members.
    delete DBGrid1;
}

db::Value TF_PesquisaGlobal7::Open(const QString &SQL, int ResultField, int DefaultField,
                                   int DefaultOperator, pgStyle Style, const QString &OrderField)
{
    prepararQuery();

    // The rows are closed again however the use ends.
    struct CloseRows
    {
        // The modal loop can end with the dialog already destroyed, so the guard pointer is tested
        // before the rows are closed.
        TF_PesquisaGlobal7 *dialog;
        QPointer<TF_PesquisaGlobal7> alive;
        ~CloseRows()
        {
            if (alive)
                dialog->fecharLinhas();
        }
    } closeRows {this, this};

    // As a subquery, the caller's statement can have its own WHERE or ORDER BY without clashing
    // with the lines added after it.
    QStringList linhas {QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"),
                        QLatin1String(SearchRules::MarcadorWhere),
                        QLatin1String(SearchRules::MarcadorOrderBy)};
    // The order goes after its marker: a word search leaves it in place, while a title click
    // removes it together with the marker.
    if (!OrderField.isEmpty())
        linhas << QStringLiteral("ORDER BY ") + SearchRules::identificador(OrderField.trimmed());
    query->setSql(linhas);
    reabrir();

    const bool pesquisa = Style == pgWordSearch;
    B_Localiza->setVisible(pesquisa);
    Panel1->setVisible(pesquisa);
    Pesquisar1->setEnabled(pesquisa);
    // FormShow reads this flag when the window appears, so it has to be set before exec().
    focoNaPesquisa = pesquisa;
    if (pesquisa) {
        ComboBox1->clear();
        int posRowId = -1;
        for (int i = 0; i < cdsMain.fieldCount(); ++i) {
            const QString nome = cdsMain.field(i).fieldName();
            ComboBox1->addItem(nome);
            if (nome.toUpper() == QLatin1String(RowIdName))
                posRowId = i;
        }
        // DefaultField counts ROWID, so the choice is made before that entry is removed. With
        // ROWID, CODIGO, NOME and DefaultField 3, index 2 is NOME, and it stays chosen when the
        // removal moves it to index 1. If ROWID itself was the default, the box is left with no
        // choice instead of a neighbouring column.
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
    // The range is checked only after a row was accepted, so a cancelled or empty search gives
    // null whatever ResultField is.
    const int coluna = ResultField - 1;
    if (coluna < 0 || coluna >= cdsMain.fieldCount()) {
        throw ui::Error(
            QStringLiteral("A coluna %1 não existe no resultado da pesquisa.").arg(ResultField));
    }
    // The grid shows the model directly, so a view row is also a row of cdsMain. Without a current
    // cell the first row is taken. The value is read before closeRows closes the rows at the end
    // of the scope.
    const QModelIndex current = DBGrid1->currentIndex();
    const int linha = current.isValid() ? current.row() : 0;
    return cdsMain.valueAt(linha, coluna);
}

void TF_PesquisaGlobal7::reabrir()
{
    reabrirLinhas();
    cdsMainAfterOpen();
    primeiraLinha();
}

// The walk skips hidden columns, so with ROWID first and hidden, column 1 becomes current. It
// stops at the last column even if that one is hidden too.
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
    // Model column i is always field i, so the mapping changes only when the number of fields
    // does. The hidden flags are set again each time, because ROWID can sit elsewhere in the next
    // statement.
    if (DataSource1->columnCount() != static_cast<int>(fields.size()))
        DataSource1->setColumns(fields);
    for (int i = 0; i < cdsMain.fieldCount(); ++i)
        DBGrid1->setColumnHidden(
            i, cdsMain.field(i).fieldName().toUpper() == QLatin1String(RowIdName));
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

void TF_PesquisaGlobal7::DBGrid1DblClick()
{
    B_OKClick();
}

// Returns false when two or more rows remain to choose from, and true when there is one row, which
// is accepted at once, or none.
bool TF_PesquisaGlobal7::pesquisar()
{
    {
        WaitPointer espera;
        // The condition is replaced in place; the order lines after the
        // ORDER BY marker stay.
        QStringList linhas = query->sql();
        const int where
            = SearchRules::ultimaLinhaCom(linhas, QLatin1String(SearchRules::MarcadorWhere));
        const int orderBy
            = SearchRules::ultimaLinhaCom(linhas, QLatin1String(SearchRules::MarcadorOrderBy));
        QStringList semCondicao = linhas;
        if (where >= 0 && orderBy > where)
            semCondicao.erase(semCondicao.begin() + where + 1, semCondicao.begin() + orderBy);
        const TCondicaoPesquisa condicao = condicaoEscolhida(semCondicao);
        SearchRules::substituirCondicao(linhas, condicao.linha);
        query->setSql(linhas);
        // The parameter is named by the new condition line, so it is bound after the text is set
        // and before the rows are reopened.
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
    const int orderBy
        = SearchRules::ultimaLinhaCom(linhas, QLatin1String(SearchRules::MarcadorOrderBy));
    // Everything from the marker on is dropped, so a new title replaces the earlier order, while a
    // search condition standing before the marker is kept.
    if (orderBy >= 0)
        linhas.erase(linhas.begin() + orderBy, linhas.end());
    linhas << QLatin1String(SearchRules::MarcadorOrderBy)
           << QStringLiteral("ORDER BY ") + SearchRules::identificador(nome);
    query->setSql(linhas);
    reabrir();
}

} // namespace r120::search
