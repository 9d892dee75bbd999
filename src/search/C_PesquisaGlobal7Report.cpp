/*
 * Runs a caller's statement in a modal search dialog and returns the chosen rows as a list of
 * texts, one row or many depending on parametrosPesquisa. Open calls executar, which opens the
 * statement once to learn its fields, lays them out on a fixed set of grid slots, then shows the
 * dialog. Once shown, FormShow runs a first search, and every search rebuilds the statement from
 * the parameters. The grid sits on a sort and filter model above DataSource1, so view rows must be
 * mapped back before they are used on cdsMain. The parameters are cleared after each use, as the
 * same dialog object serves the next one.
 */
#include "search/C_PesquisaGlobal7Report.h"

#include "search/DataSetModel.h"

#include "platform/ui/Error.h"
#include "platform/ui/HandlerGuard.h"
#include "platform/ui/MessageService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace r120::search {

TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report = nullptr;

namespace {

// In multiple selection the statement must return a field of this name: it holds the mark, 1 for a
// marked row.
constexpr char SelName[] = "SEL";

// Lets the dialog colour each cell before the grid draws its content.
class CellPainter : public QStyledItemDelegate
{
public:
    CellPainter(const TF_PesquisaGlobal7Report *dialog, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_dialog(dialog)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The option arrives const, so the colours are set on a copy. The background is filled
        // first and the standard painting then draws the content over it with those colours.
        QStyleOptionViewItem cell(option);
        m_dialog->cxGrid1DBTableView1CustomDrawCell(painter, cell, index);
        QStyledItemDelegate::paint(painter, cell, index);
    }

private:
    const TF_PesquisaGlobal7Report *m_dialog;
};

QToolButton *selectionButton(QWidget *parent, const QString &name, const QString &hint,
                             const QString &glyph)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setText(glyph);
    b->setAutoRaise(true);
    b->setFixedSize(28, 27);
    // Clicking one of these buttons leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TF_PesquisaGlobal7Report::TF_PesquisaGlobal7Report(QWidget *owner)
    : SearchDialogBase(owner, QStringLiteral("F_PesquisaGlobal7Report"), QSize(526, 380), 57)
{
    pnlAtivo = new QWidget(Panel1);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    auto *ativo = new QHBoxLayout(pnlAtivo);
    ativo->setContentsMargins(0, 0, 0, 0);
    ativo->addWidget(chkAtivos);
    ativo->addWidget(chkInativos);
    ativo->addStretch();
    auto *esquerda = new QVBoxLayout;
    esquerda->setSpacing(2);
    esquerda->addLayout(linhaPesquisa);
    esquerda->addWidget(pnlAtivo);
    esquerda->addStretch();
    auto *panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(4, 2, 4, 2);
    panel->addLayout(esquerda, 1);
    panel->addWidget(opcoesCaixa);

    cxGrid1DBTableView1Filter = new QSortFilterProxyModel(this);
    cxGrid1DBTableView1Filter->setObjectName(QStringLiteral("cxGrid1DBTableView1Filter"));
    cxGrid1DBTableView1Filter->setSourceModel(DataSource1);
    // Sorting compares the model's UserRole data, not the text displayed in the cells.
    cxGrid1DBTableView1Filter->setSortRole(Qt::UserRole);
    cxGrid1DBTableView1 = new QTableView(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setModel(cxGrid1DBTableView1Filter);
    // A view does not take ownership of its delegate, so the grid is given as its parent to have
    // it deleted along with the grid.
    cxGrid1DBTableView1->setItemDelegate(new CellPainter(this, cxGrid1DBTableView1));
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1DBTableView1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1DBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1DBTableView1->verticalHeader()->setVisible(false);
    cxGrid1DBTableView1->verticalHeader()->setDefaultSectionSize(
        cxGrid1DBTableView1->fontMetrics().height() + 6);
    cxGrid1DBTableView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *header = cxGrid1DBTableView1->horizontalHeader();
    header->setSectionsMovable(true);
    header->setDefaultAlignment(Qt::AlignCenter);
    // Enabling sorting sorts at once by the indicated section. Section -1, set beforehand, keeps
    // the rows in the statement's order.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    cxGrid1DBTableView1->setSortingEnabled(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // Headings are bold always, not only while a row is selected under them.
    header->setHighlightSections(false);
    QFont headings = header->font();
    headings.setBold(true);
    header->setFont(headings);

    pnlMultiplasSelecao = new QWidget(this);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    pnlMultiplasSelecao->setFixedHeight(25);
    b_SelecionarTodos = selectionButton(pnlMultiplasSelecao, QStringLiteral("b_SelecionarTodos"),
                                        QStringLiteral("Selecionar Todos"), QStringLiteral("☑"));
    b_DesmarcarTodos = selectionButton(pnlMultiplasSelecao, QStringLiteral("b_DesmarcarTodos"),
                                       QStringLiteral("Desmarcar Todos"), QStringLiteral("☐"));
    b_InverterSelecao = selectionButton(pnlMultiplasSelecao, QStringLiteral("b_InverterSelecao"),
                                        QStringLiteral("Inverter Seleção"), QStringLiteral("⇄"));
    auto *selecao = new QHBoxLayout(pnlMultiplasSelecao);
    selecao->setContentsMargins(2, 0, 2, 0);
    selecao->setSpacing(2);
    selecao->addWidget(b_SelecionarTodos);
    selecao->addWidget(b_DesmarcarTodos);
    selecao->addWidget(b_InverterSelecao);
    selecao->addStretch();

    montarGrade(cxGrid1DBTableView1, pnlMultiplasSelecao);

    // Until prepararGrade has run, no slot has a field, and slotField answers -1 for each of them.
    for (int &f : slotFields)
        f = -1;
    DataSource1->setColumns(std::vector<int>(SlotCount, -1));

    using ui::HandlerGuard;
    // The clicked signal comes from the user only, so the setChecked calls in FormShow do not
    // start a search of their own.
    connect(chkAtivos, &QCheckBox::clicked, this,
            HandlerGuard::wrap([this](auto &&...) { chkAtivosClick(); }));
    connect(chkInativos, &QCheckBox::clicked, this,
            HandlerGuard::wrap([this](auto &&...) { chkInativosClick(); }));
    connect(b_SelecionarTodos, &QToolButton::clicked, this,
            HandlerGuard::wrap([this](auto &&...) { b_SelecionarTodosClick(); }));
    connect(b_DesmarcarTodos, &QToolButton::clicked, this,
            HandlerGuard::wrap([this](auto &&...) { b_DesmarcarTodosClick(); }));
    connect(b_InverterSelecao, &QToolButton::clicked, this,
            HandlerGuard::wrap([this](auto &&...) { b_InverterSelecaoClick(); }));
    connect(header, &QHeaderView::customContextMenuRequested, this,
            HandlerGuard::wrap([this, header](const QPoint &p) {
                const int slot = header->logicalIndexAt(p);
                // Slot 0 holds the marks and -1 means no heading was hit: neither has a menu. The
                // index is logical, so it still names the right slot after the user has moved
                // columns.
                if (slot < 1)
                    return;
                // The value offered for filtering is the text that the current row shows under the
                // clicked heading.
                const QModelIndex current = cxGrid1DBTableView1->currentIndex();
                const QString valor = current.isValid()
                    ? current.sibling(current.row(), slot).data().toString()
                    : QString();
                QMenu menu(this);
                QAction *filtrar = menu.addAction(QStringLiteral("Filtrar por \"%1\"").arg(valor));
                filtrar->setEnabled(current.isValid());
                QAction *todos = menu.addAction(QStringLiteral("Mostrar todos"));
                QAction *escolha = menu.exec(header->mapToGlobal(p));
                if (escolha == filtrar)
                    filtrarColuna(slot, valor);
                else if (escolha == todos)
                    filtrarColuna(slot, QString());
            }));

    FormCreate();
}

TF_PesquisaGlobal7Report::~TF_PesquisaGlobal7Report()
{
    if (F_PesquisaGlobal7Report == this)
        F_PesquisaGlobal7Report = nullptr;
    // The grid and its filter read the rows: they go before the members.
    delete cxGrid1DBTableView1;
    delete cxGrid1DBTableView1Filter;
}

// The numbered names count from 1 while slots count from 0, so slot 1 is called
// cxGrid1DBTableView1Column2.
QString TF_PesquisaGlobal7Report::slotName(int slot) const
{
    if (slot == 0)
        return QStringLiteral("grdColunSelecionado");
    if (slot == SlotAtivo)
        return QStringLiteral("grdAtivo");
    return QStringLiteral("cxGrid1DBTableView1Column%1").arg(slot + 1);
}

int TF_PesquisaGlobal7Report::slotField(int slot) const
{
    return slot >= 0 && slot < SlotCount ? slotFields[slot] : -1;
}

void TF_PesquisaGlobal7Report::FormCreate()
{
    LimparParametros();
}

void TF_PesquisaGlobal7Report::LimparParametros()
{
    parametrosPesquisa = TParametrosPesquisa();
}

void TF_PesquisaGlobal7Report::MontarSqlBase()
{
    escreverSqlBase();
    reabrir();
}

// Writes the statement without opening it, so that pesquisar can add its conditions and fetch the
// rows just once. The values are bound after setSql, because the parameter names come from that
// text.
void TF_PesquisaGlobal7Report::escreverSqlBase()
{
    prepararQuery();
    query->setSql(QStringList {QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql,
                               QStringLiteral(") T "), QLatin1String(SearchRules::MarcadorWhere),
                               QLatin1String(SearchRules::MarcadorOrderBy)});
    for (const auto &[nome, valor] : parametrosPesquisa.Parametros)
        query->paramByName(nome).setValue(valor);
}

void TF_PesquisaGlobal7Report::reabrir()
{
    reabrirLinhas();
    if (!cdsMain.isEmpty())
        tornarAtual(0);
}

// A null result means the dialog was cancelled or failed before OK. After OK the list exists even
// if collecting the values then fails, because executar fills it through the reference.
std::unique_ptr<QStringList> TF_PesquisaGlobal7Report::Open()
{
    std::unique_ptr<QStringList> lista;
    QPointer<TF_PesquisaGlobal7Report> self(this);
    try {
        executar(lista);
    } catch (...) {
        // Absorbed: the caller gets what was made by then.
        if (self)
            LimparParametros();
    }
    if (self)
        fecharLinhas();
    return lista;
}

// The order matters here: the statement is opened before prepararGrade, which reads its fields,
// and the default choices are set after it, because it refills ComboBox1.
void TF_PesquisaGlobal7Report::executar(std::unique_ptr<QStringList> &lista)
{
    TParametrosPesquisa &p = parametrosPesquisa;
    multipla = p.utilizaMultiplasSelecao;
    pnlMultiplasSelecao->setVisible(multipla);

    // A caller that names no active column still gets the two situation boxes when its statement
    // contains ATIVO in upper or lower case.
    if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
        p.nomeCampoAtivo = QStringLiteral("ATIVO");
    campoAtivo = p.nomeCampoAtivo;
    pnlAtivo->setVisible(!campoAtivo.isEmpty());

    // Every use starts in the statement's own order and with no header filter.
    cxGrid1DBTableView1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    cxGrid1DBTableView1Filter->sort(-1);
    cxGrid1DBTableView1Filter->setFilterRegularExpression(QRegularExpression());

    MontarSqlBase();

    B_Localiza->setVisible(true);
    Panel1->setVisible(true);
    Pesquisar1->setEnabled(true);

    prepararGrade();
    // DefaultField counts from 1 over the entries left in the box, without the mark and active
    // columns. With SEL, CODIGO, NOME and DefaultField 2, index 1 is NOME. A 0 gives -1, which
    // leaves nothing chosen.
    ComboBox1->setCurrentIndex(p.DefaultField.toInt() - 1);
    ComboBox2->setCurrentIndex(p.DefaultOperator.toInt() - 1);

    // Taken before exec(), since afterwards the active window would be this dialog. showEvent uses
    // it to place the dialog.
    m_abridor = QApplication::activeWindow();

    QPointer<TF_PesquisaGlobal7Report> self(this);
    const int resultado = exec();
    if (!self)
        return; // released (LibExit) while it was showing
    // On this path done() has already cleared the parameters, and the list stays null.
    if (resultado != QDialog::Accepted)
        return;
    lista = std::make_unique<QStringList>();
    coletar(*lista);
    LimparParametros();
}

void TF_PesquisaGlobal7Report::centrarSobre(QWidget *abridor)
{
    // The one dialog object belongs to the library's hidden window; it
    // opens over the window that asked for it, within that window's screen.
    if (!abridor || abridor == this || !abridor->isVisible())
        return;
    QRect area = frameGeometry();
    area.moveCenter(abridor->frameGeometry().center());
    if (const QScreen *tela = abridor->screen()) {
        const QRect livre = tela->availableGeometry();
        // The upper limit is never below the lower one, as std::clamp requires. On a screen from 0
        // to 1919, a dialog 600 wide can start between 0 and 1319; one wider than the screen
        // starts at 0.
        area.moveLeft(std::clamp(area.left(), livre.left(),
                                 std::max(livre.left(), livre.right() - area.width())));
        area.moveTop(std::clamp(area.top(), livre.top(),
                                std::max(livre.top(), livre.bottom() - area.height())));
    }
    move(area.topLeft() + (pos() - frameGeometry().topLeft()));
}

// Maps the statement's fields to the grid's fixed slots and fills the list of searchable columns.
// Slot 0 is for the mark, and SlotAtivo holds a hidden copy of the active field for the cell
// colours. The new mapping is built in a local array, so an error for too many columns leaves
// slotFields as it was.
void TF_PesquisaGlobal7Report::prepararGrade()
{
    int fields[SlotCount];
    for (int &f : fields)
        f = -1;
    ComboBox1->clear();
    int posAtivo = -1;
    for (int i = 0; i < cdsMain.fieldCount(); ++i) {
        const QString nome = cdsMain.field(i).fieldName();
        ComboBox1->addItem(nome);
        // Only the field's name is upper-cased, so campoAtivo must be in upper case to match.
        if (nome.toUpper() == campoAtivo)
            posAtivo = i;
        // In single selection slot 0 stays free, so CODIGO and NOME go to slots 1 and 2. In
        // multiple selection the mark must be the first field: SEL, CODIGO, NOME fill slots 0, 1
        // and 2.
        const int slot = multipla ? i : i + 1;
        if (slot >= SlotCount) {
            throw ui::Error(QStringLiteral("A instrução da pesquisa tem mais colunas do que a "
                                           "grade pode mostrar."));
        }
        fields[slot] = i;
    }
    // When the statement has no such field, posAtivo is still -1 and the slot remains without one.
    if (!campoAtivo.isEmpty())
        fields[SlotAtivo] = posAtivo;
    if (posAtivo >= 0)
        ComboBox1->removeItem(posAtivo);

    const int n = ComboBox1->count();
    // Gives the last slot to show. For CODIGO, NOME, ATIVO in single selection, two names are
    // left, so slots 1 and 2 are shown and slot 3, the active field's own, is hidden. This relies
    // on the active field coming last. In multiple selection n still includes SEL, which lies in
    // slot 0, hence the minus one.
    const int ultimo = multipla ? n - 1 : n;
    for (int slot = 0; slot < SlotCount; ++slot)
        slotFields[slot] = fields[slot];
    DataSource1->setMarkColumn(multipla ? 0 : -1);
    DataSource1->setColumns(std::vector<int>(fields, fields + SlotCount));
    QTableView *grade = cxGrid1DBTableView1;
    grade->setColumnHidden(0, !multipla);
    for (int slot = 1; slot < SlotAtivo; ++slot)
        grade->setColumnHidden(slot, slot > ultimo);
    // Never shown, yet its data stays readable: the cell painter looks it up to choose the text
    // colour.
    grade->setColumnHidden(SlotAtivo, true);

    QHeaderView *header = grade->horizontalHeader();
    header->setMinimumSectionSize(20);
    // From four names up, columns take the width of their contents and can be resized by the user;
    // with fewer, they stretch to fill the grid.
    if (n > 3) {
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setStretchLastSection(false);
        grade->resizeColumnsToContents();
    } else {
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
    // Set after the mode for the whole header, which would otherwise override the fixed width of
    // the mark column.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 41);
    if (header->sectionSize(1) < 50)
        header->resizeSection(1, 50);

    // The mark column cannot be searched. It is removed only now because the count of shown slots
    // above includes it.
    if (multipla) {
        for (int i = 0; i < ComboBox1->count(); ++i) {
            if (ComboBox1->itemText(i).toUpper() == QLatin1String(SelName)) {
                ComboBox1->removeItem(i);
                break;
            }
        }
    }
}

void TF_PesquisaGlobal7Report::coletar(QStringList &lista)
{
    if (!multipla) {
        // Without a current row the list still gets one entry, an empty text.
        const int linha = linhaAtual();
        lista << (linha < 0 ? QString() : valorDaLinha(linha));
        return;
    }
    cdsMain.first(); // saves a mark still being edited
    // A single row is taken whether or not it is marked.
    if (cdsMain.recordCount() == 1) {
        lista << valorDaLinha(0);
        return;
    }
    // Every fetched row in the result's order, hidden by a header filter
    // or not.
    const int sel = cdsMain.fieldByName(QLatin1String(SelName)).index();
    const int linhas = cdsMain.recordCount();
    for (int r = 0; r < linhas; ++r) {
        if (cdsMain.valueAt(r, sel).toInt() == 1)
            lista << valorDaLinha(r);
    }
}

QString TF_PesquisaGlobal7Report::valorDaLinha(int row) const
{
    // ResultField counts from 0 over the caller's own columns. In multiple selection the mark
    // comes first, so ResultField 0 reads field 1; in single selection it reads field 0.
    const int coluna = multipla ? ResultField + 1 : ResultField;
    if (coluna < 0 || coluna >= cdsMain.fieldCount()) {
        throw ui::Error(
            QStringLiteral("A coluna %1 não existe no resultado da pesquisa.").arg(coluna));
    }
    return cdsMain.valueAt(row, coluna).toString(); // null: empty text
}

// Returns a row of cdsMain, not of the view: sorting or filtering makes the two differ. The answer
// is -1 when nothing is current.
int TF_PesquisaGlobal7Report::linhaAtual() const
{
    const QModelIndex current = cxGrid1DBTableView1->currentIndex();
    if (!current.isValid() || !cdsMain.isOpen())
        return -1;
    return cxGrid1DBTableView1Filter->mapToSource(current).row();
}

void TF_PesquisaGlobal7Report::tornarAtual(int sourceRow)
{
    if (sourceRow < 0 || sourceRow >= DataSource1->rowCount())
        return;
    // Record numbers start at 1 and model rows at 0. The record moves even when a header filter
    // hides the row; in that case the grid's current cell stays as it is.
    cdsMain.setRecNo(sourceRow + 1);
    int coluna = 0;
    while (coluna < SlotCount - 1 && cxGrid1DBTableView1->isColumnHidden(coluna))
        ++coluna;
    const QModelIndex index
        = cxGrid1DBTableView1Filter->mapFromSource(DataSource1->index(sourceRow, coluna));
    if (!index.isValid())
        return; // hidden by a header filter
    cxGrid1DBTableView1->setCurrentIndex(index);
    cxGrid1DBTableView1->scrollTo(index);
}

// There is one filter for the whole grid, so filtering by a second column replaces the first. An
// empty value removes the filter.
void TF_PesquisaGlobal7Report::filtrarColuna(int slot, const QString &valor)
{
    if (valor.isEmpty()) {
        cxGrid1DBTableView1Filter->setFilterRegularExpression(QRegularExpression());
        return;
    }
    cxGrid1DBTableView1Filter->setFilterKeyColumn(slot);
    // Escaped and anchored, the pattern matches the whole text only: A.1 finds neither AB1 nor
    // A.10.
    cxGrid1DBTableView1Filter->setFilterRegularExpression(QRegularExpression(
        QLatin1Char('^') + QRegularExpression::escape(valor) + QLatin1Char('$')));
}

void TF_PesquisaGlobal7Report::showEvent(QShowEvent *event)
{
    // Its size is final now.
    if (!event->spontaneous())
        centrarSobre(m_abridor);
    QDialog::showEvent(event);
    // After the modal loop has started, so that an acceptance can end it.
    QTimer::singleShot(0, this, [this] {
        // The dialog may have been closed before the timer fires; searching then could accept a
        // dialog that is no longer open.
        if (isVisible())
            ui::HandlerGuard::run([this] { FormShow(); });
    });
}

// Runs the first search with the active rows only. The search word left from the previous use is
// kept and selected, so typing replaces it. If this search finds exactly one row, the dialog
// accepts it straight away.
void TF_PesquisaGlobal7Report::FormShow()
{
    vAtualizandoCheck = false;
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    Word_Search->setFocus();
    Word_Search->selectAll();
    pesquisar();
}

// OK, Escape and the close box all end here. Parameters are cleared at once unless the dialog was
// accepted; then executar clears them after collecting the values.
void TF_PesquisaGlobal7Report::done(int result)
{
    if (result != QDialog::Accepted)
        FormCloseQuery();
    QDialog::done(result);
}

void TF_PesquisaGlobal7Report::FormCloseQuery()
{
    LimparParametros();
}

void TF_PesquisaGlobal7Report::chkAtivosClick()
{
    // While this is set, pesquisar does not accept a single remaining row, so ticking a box cannot
    // close the dialog. The guard object resets it even if the search throws.
    vAtualizandoCheck = true;
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset {vAtualizandoCheck};
    pesquisar();
}

void TF_PesquisaGlobal7Report::chkInativosClick()
{
    chkAtivosClick();
}

bool TF_PesquisaGlobal7Report::pesquisar()
{
    // isHidden() tells whether the panel itself was hidden, which does not depend on the dialog
    // being on screen. With neither box ticked, the rows already listed stay.
    if (!pnlAtivo->isHidden() && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        ui::MessageService::information(
            this, QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        return true;
    }
    {
        WaitPointer espera;
        // Every search starts from the caller's statement, so conditions
        // never pile up, and the reload drops every mark. The base statement
        // is not opened on its own first: the reload below fetches the rows
        // once, which matters on long lists.
        escreverSqlBase();
        QStringList linhas = query->sql();
        const TCondicaoPesquisa condicao = condicaoEscolhida(linhas);
        SearchRules::substituirCondicao(linhas, condicao.linha);
        // These lines continue the WHERE written by the search condition, which works because this
        // dialog adds no ORDER BY text after the marker. With only the active box ticked the line
        // reads AND ATIVO = 1 for a field called ATIVO; with both ticked it is empty.
        if (!pnlAtivo->isHidden()) {
            // After the ORDER BY marker, which is a comment.
            if (chkAtivos->isChecked() && !chkInativos->isChecked())
                linhas << QStringLiteral("AND %1 = 1").arg(campoAtivo);
            else if (chkInativos->isChecked() && !chkAtivos->isChecked())
                linhas << QStringLiteral("AND %1 = 0").arg(campoAtivo);
            else
                linhas << QString();
        }
        query->setSql(linhas);
        // The caller's values were bound by escreverSqlBase; this one belongs to the search
        // condition, so it can be bound only once the new text is set.
        query->paramByName(condicao.parametro).setAsString(condicao.valor);
        reabrir();
    }

    // Automatic acceptance.
    if (vAtualizandoCheck || cdsMain.isEmpty())
        return true;
    if (cdsMain.recordCount() >= 2) {
        tornarAtual(0);
        return false;
    }
    // Exactly one row is left, so it is accepted without waiting for the user.
    B_OKClick();
    return true;
}

void TF_PesquisaGlobal7Report::cxGrid1DBTableView1DblClick()
{
    if (!cdsMain.isOpen() || cdsMain.isEmpty())
        return;
    // coletar returns marked rows, so the row under the double click is marked before accepting.
    // It is only ever set to 1, and rows marked earlier are returned with it.
    if (multipla) {
        const int linha = linhaAtual();
        if (linha >= 0) {
            cdsMain.setRecNo(linha + 1);
            cdsMain.edit();
            cdsMain.fieldByName(QLatin1String(SelName)).setAsInteger(1);
            cdsMain.post();
            DataSource1->marksChanged();
        }
    }
    B_OKClick();
}

void TF_PesquisaGlobal7Report::b_SelecionarTodosClick()
{
    marcar(Marcacao::Todos);
}

void TF_PesquisaGlobal7Report::b_DesmarcarTodosClick()
{
    marcar(Marcacao::Nenhum);
}

void TF_PesquisaGlobal7Report::b_InverterSelecaoClick()
{
    marcar(Marcacao::Inverter);
}

// Changes the mark on each row the grid shows, then makes the remembered row current again, since
// the loop moves cdsMain's current record.
void TF_PesquisaGlobal7Report::marcar(Marcacao como)
{
    if (!cdsMain.isOpen() || cdsMain.isEmpty())
        return;
    const int lembrada = linhaAtual();
    db::Field &sel = cdsMain.fieldByName(QLatin1String(SelName));
    // In display order; rows a header filter hides are left as they are.
    const QSortFilterProxyModel &vista = *cxGrid1DBTableView1Filter;
    const int linhas = vista.rowCount();
    for (int r = 0; r < linhas; ++r) {
        // The loop counts view rows; each is mapped to its row in cdsMain, whose record numbers
        // start at 1.
        const int origem = vista.mapToSource(vista.index(r, 0)).row();
        cdsMain.setRecNo(origem + 1);
        cdsMain.edit();
        switch (como) {
        case Marcacao::Todos:
            sel.setAsInteger(1);
            break;
        case Marcacao::Nenhum:
            sel.setAsInteger(0);
            break;
        case Marcacao::Inverter:
            // A mark of 0 becomes 1 and any other number becomes 0.
            sel.setAsInteger(sel.asInteger() == 0 ? 1 : 0);
            break;
        }
        cdsMain.post();
    }
    DataSource1->marksChanged();
    // If no row was current, lembrada is -1 and this call does nothing.
    tornarAtual(lembrada);
}

// Chooses the colours for one cell: white on navy in the selected row, otherwise black, or red for
// an inactive row. It changes the option it is given, which the delegate then uses to draw the
// content.
void TF_PesquisaGlobal7Report::cxGrid1DBTableView1CustomDrawCell(QPainter *painter,
                                                                 QStyleOptionViewItem &option,
                                                                 const QModelIndex &index) const
{
    QColor fundo;
    QColor texto;
    if (option.state & QStyle::State_Selected) {
        fundo = QColor(10, 36, 106);
        texto = Qt::white;
    } else {
        fundo = option.palette.color(QPalette::Base);
        // Without the situation panel every row counts as active. With it, only the text 1 in the
        // hidden active slot does, so an empty value also shows red.
        const bool ativo = pnlAtivo->isHidden()
            || index.sibling(index.row(), SlotAtivo).data().toString() == QLatin1String("1");
        texto = ativo ? QColor(Qt::black) : QColor(Qt::red);
    }
    // The style takes the colours of a selected cell from Highlight and HighlightedText, so those
    // are set along with Text. Both groups get them, so the row looks the same when the window
    // loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        option.palette.setColor(group, QPalette::Highlight, fundo);
        option.palette.setColor(group, QPalette::HighlightedText, texto);
        option.palette.setColor(group, QPalette::Text, texto);
        if (index.column() == 0) {
            // The mark's box keeps its white and its dark tick on a navy row.
            option.palette.setColor(group, QPalette::Base, Qt::white);
            option.palette.setColor(group, QPalette::Text, Qt::black);
            option.palette.setColor(group, QPalette::WindowText, Qt::black);
        }
    }
    option.backgroundBrush = fundo;
    painter->fillRect(option.rect, fundo);
}

} // namespace r120::search
