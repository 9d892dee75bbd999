/*
 * The filter window of the R120 report: it builds its controls by hand, fills them from the
 * database and hands their state to the run. FormShow sets the dates and the line list before the
 * window appears. A command then goes through B_VisualizaClick, which takes a snapshot with
 * filterPanel, prepares the run with it and goes on to the preview or the printer. The combo box
 * and the line data set must stay on the same line, since the key is read from the first and the
 * company from the second.
 */
#include "reports/quarters/window/U_RDisponibilidadeQuartos.h"

#include "forms/DateEdit.h"
#include "forms/ReportPrinting.h"
#include "forms/U_Preview7.h"
#include "platform/db/DateTime.h"
#include "platform/report/Document.h"
#include "platform/report/PainterDevice.h"
#include "platform/ui/Error.h"
#include "platform/ui/HandlerGuard.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/SilentAbort.h"
#include "reports/quarters/run/QuartersSql.h"
#include "search/C_PesquisaGlobal7Report.h"
#include "session/DatabaseUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QShowEvent>
#include <QToolButton>
#include <algorithm>
#include <optional>

namespace r120::quarters {

// Holds the window opened last; with several modeless windows the earlier ones are reachable
// through their owner.
TF_RDisponibilidadeQuartos *F_RDisponibilidadeQuartos = nullptr;

namespace {

// One setup shared by all windows, created empty on first use. While it is empty, print() goes
// through the print dialog.
TF_RDisponibilidadeQuartos::PrinterSetup &printerSetup()
{
    static TF_RDisponibilidadeQuartos::PrinterSetup setup;
    return setup;
}

// Shown beside a memo that is blank, where no code narrows the report.
constexpr char todas[] = "<Todas>";

// The memo's lines top to bottom, as typed.
QStringList linesOf(const QPlainTextEdit *memo)
{
    const QString text = memo->toPlainText();
    // Splitting an empty text would give one empty line instead of none. A trailing line break
    // still counts: "10\n" gives "10" and an empty line.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Appends `line` as a new last line of the memo.
void appendLine(QPlainTextEdit *memo, const QString &line)
{
    const QString text = memo->toPlainText();
    // The three cases keep blank lines from creeping in: adding 12 to an empty memo gives "12",
    // and adding it to "10" or to "10\n" gives "10\n12" both times.
    if (text.isEmpty())
        memo->setPlainText(line);
    else if (text.endsWith(QLatin1Char('\n')))
        memo->setPlainText(text + line);
    else
        memo->setPlainText(text + QLatin1Char('\n') + line);
}

QLabel *captionLabel(QWidget *parent, const QString &text, int top)
{
    // right-aligned, ending just left of the controls' column at 115
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(8, top, 103, 21);
    return label;
}

forms::DateEdit *dateEdit(QWidget *parent, const QString &name, int top)
{
    auto *edit = new forms::DateEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(115, top, 105, 21);
    return edit;
}

// The date of a date box; none when it is empty.
std::optional<double> dateOf(const forms::DateEdit *edit)
{
    const QDate date = edit->date();
    // An empty box must stay apart from a real day number, so it yields no value rather than 0.
    if (!date.isValid())
        return std::nullopt;
    return db::datetime::fromDate(date);
}

QPlainTextEdit *memo(QWidget *parent, const QString &name, int top)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next control; otherwise it would be typed into the list of codes.
    edit->setTabChangesFocus(true);
    edit->setGeometry(115, top, 81, 72);
    return edit;
}

QToolButton *pickerButton(QWidget *parent, const QString &name, int top, int height)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    button->setToolTip(QStringLiteral("Pesquisar (F3)"));
    // Without focus of its own the button leaves the cursor in the memo when clicked and stays out
    // of the tab order.
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(198, top, 23, height);
    return button;
}

QLabel *listLabel(QWidget *parent, const QString &name, int top)
{
    auto *label = new QLabel(QLatin1String(todas), parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    label->setGeometry(223, top, 120, 16);
    return label;
}

QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &caption,
                    const QRect &geometry)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    // The widths fit the suite's font; where the font at hand is wider the
    // box grows to the right rather than cut its caption.
    QRect placed = geometry;
    placed.setWidth(std::max(geometry.width(), box->sizeHint().width()));
    box->setGeometry(placed);
    return box;
}

} // namespace

TF_RDisponibilidadeQuartos::TF_RDisponibilidadeQuartos(db::Connection &connection, QWidget *owner)
    : forms::TCF_Print_Form7(owner)
    , m_dataSets(connection)
    , m_run(m_dataSets)
{
    setObjectName(QStringLiteral("F_RDisponibilidadeQuartos"));
    setWindowTitle(QStringLiteral("R120 - Disponibilidade de Quartos para Desossa / Expedição"));
    setFixedSize(508, 404);
    // "Imprime" runs the same handler; it tells the commands apart by Sender
    setOnClick(B_Imprime, [this](QObject *Sender) { B_VisualizaClick(Sender); });
    buildPanel();
}

TF_RDisponibilidadeQuartos::~TF_RDisponibilidadeQuartos()
{
    // A newer window may have taken the reference over, and closing an older one must not empty
    // it.
    if (F_RDisponibilidadeQuartos == this)
        F_RDisponibilidadeQuartos = nullptr;
}

void TF_RDisponibilidadeQuartos::setPrinterSetup(PrinterSetup setup)
{
    printerSetup() = std::move(setup);
}

// Runs once, from the constructor. The positions are fixed pixels that belong to the fixed window
// size, so moving one control means checking its neighbours.
void TF_RDisponibilidadeQuartos::buildPanel()
{
    captionLabel(this, QStringLiteral("Linha Produção"), 61);
    DBLookupComboBoxLinha = new QComboBox(this);
    DBLookupComboBoxLinha->setObjectName(QStringLiteral("DBLookupComboBoxLinha"));
    DBLookupComboBoxLinha->setGeometry(115, 61, 353, 21);

    captionLabel(this, QStringLiteral("Data do Abate"), 87);
    cxDateEditDataAbate = dateEdit(this, QStringLiteral("cxDateEditDataAbate"), 87);
    captionLabel(this, QStringLiteral("Data Base"), 113);
    edtDataBase = dateEdit(this, QStringLiteral("edtDataBase"), 113);

    captionLabel(this, QStringLiteral("Câmara"), 140);
    edtCamara = memo(this, QStringLiteral("edtCamara"), 140);
    btnCamara = pickerButton(this, QStringLiteral("btnCamara"), 140, 23);
    txtCamara = listLabel(this, QStringLiteral("txtCamara"), 143);

    captionLabel(this, QStringLiteral("Habilitação"), 217);
    edtDestinos = memo(this, QStringLiteral("edtDestinos"), 217);
    b_pesquisaDestino = pickerButton(this, QStringLiteral("b_pesquisaDestino"), 217, 22);
    lblDestinos = listLabel(this, QStringLiteral("lblDestinos"), 220);

    chkImprimirNumeroEtiqueta
        = checkBox(this, QStringLiteral("chkImprimirNumeroEtiqueta"),
                   QStringLiteral("Imprimir Número Etiqueta da Carcaça"), QRect(115, 292, 211, 17));

    gbFiltroTipoPeca = new QGroupBox(this);
    gbFiltroTipoPeca->setObjectName(QStringLiteral("gbFiltroTipoPeca"));
    gbFiltroTipoPeca->setGeometry(87, 315, 356, 56);
    cbTraseiro = checkBox(gbFiltroTipoPeca, QStringLiteral("cbTraseiro"),
                          QStringLiteral("Traseiro"), QRect(44, 27, 90, 17));
    cbPontaAgulha = checkBox(gbFiltroTipoPeca, QStringLiteral("cbPontaAgulha"),
                             QStringLiteral("Ponta de Agulha"), QRect(142, 27, 115, 17));
    cbDianteiro = checkBox(gbFiltroTipoPeca, QStringLiteral("cbDianteiro"),
                           QStringLiteral("Dianteiro"), QRect(263, 27, 85, 17));
    // The piece boxes start disabled, matching the unticked switch; cbFiltroTipoPecaClick enables
    // them.
    for (QCheckBox *box : {cbTraseiro, cbPontaAgulha, cbDianteiro})
        box->setEnabled(false);
    // the switch lies on the group's top edge, as its title
    cbFiltroTipoPeca = checkBox(this, QStringLiteral("cbFiltroTipoPeca"),
                                QStringLiteral("Filtrar Tipo Peça"), QRect(115, 317, 97, 17));
    // The switch is the window's child, not the group's, so it stays usable on its own; its filled
    // background hides the frame line that runs behind it.
    cbFiltroTipoPeca->setAutoFillBackground(true);
    cbFiltroTipoPeca->raise();

    // tab order 1 to 8, then the piece boxes inside the group
    setTabOrder(DBLookupComboBoxLinha, cxDateEditDataAbate);
    setTabOrder(cxDateEditDataAbate, edtDataBase);
    setTabOrder(edtDataBase, edtCamara);
    setTabOrder(edtCamara, edtDestinos);
    setTabOrder(edtDestinos, chkImprimirNumeroEtiqueta);
    setTabOrder(chkImprimirNumeroEtiqueta, cbFiltroTipoPeca);
    setTabOrder(cbFiltroTipoPeca, cbTraseiro);
    setTabOrder(cbTraseiro, cbPontaAgulha);
    setTabOrder(cbPontaAgulha, cbDianteiro);

    connect(btnCamara, &QToolButton::clicked, this,
            ui::HandlerGuard::wrap([this](bool) { btnCamaraClick(); }));
    connect(b_pesquisaDestino, &QToolButton::clicked, this,
            ui::HandlerGuard::wrap([this](bool) { b_pesquisaDestinoClick(); }));
    // The clicked signal answers to the user and not to setChecked, so ticking the switch from
    // code would leave the piece boxes as they were.
    connect(cbFiltroTipoPeca, &QCheckBox::clicked, this,
            ui::HandlerGuard::wrap([this](bool) { cbFiltroTipoPecaClick(); }));
    // the data-aware lookup: choosing a line positions the line list on it
    connect(DBLookupComboBoxLinha, QOverload<int>::of(&QComboBox::activated), this,
            ui::HandlerGuard::wrap([this](int index) {
                // The list was filled in record order, so index 0 is record 1. The move must come
                // before the close-up handler, which reads the company from the current record.
                if (index >= 0)
                    m_dataSets.cds_LinhaProducao.setRecNo(index + 1);
                DBLookupComboBoxLinhaCloseUp();
            }));
    // The memos have no signal for losing the focus or for F3; both reach this window through
    // eventFilter.
    edtCamara->installEventFilter(this);
    edtDestinos->installEventFilter(this);
}

// Serves the two memos: leaving one refreshes its label, and F3 in one opens its picker. Other
// objects go straight to the base class.
bool TF_RDisponibilidadeQuartos::eventFilter(QObject *watched, QEvent *event)
{
    const bool camara = watched == edtCamara;
    if (!camara && watched != edtDestinos)
        return forms::TCF_Print_Form7::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        // The event is not consumed here: it goes on below, so that the memo still handles its own
        // loss of focus.
        ui::HandlerGuard::run([&] { camara ? edtCamaraExit() : edtDestinosExit(); });
    } else if (event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3) {
        // The destination picker goes through its button, so a disabled button would block F3 as
        // well; the chamber picker is called directly. Returning true keeps the key from the memo.
        ui::HandlerGuard::run([&] { camara ? btnCamaraClick() : b_pesquisaDestino->click(); });
        return true;
    }
    return forms::TCF_Print_Form7::eventFilter(watched, event);
}

void TF_RDisponibilidadeQuartos::showEvent(QShowEvent *event)
{
    forms::TCF_Print_Form7::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimized window is restored;
    // the focus then stays where the user left it.
    if (event->spontaneous())
        return;
    // The window opens on its first control, with the focus drawn, as a
    // keyboard user expects it.
    setAttribute(Qt::WA_KeyboardFocusChange);
    DBLookupComboBoxLinha->setFocus(Qt::TabFocusReason);
}

// Copies the state of the controls into plain values, so the run works on the filters as they
// stood at the command. Empty date boxes become absent dates, not zeros.
FilterPanel TF_RDisponibilidadeQuartos::filterPanel() const
{
    FilterPanel panel;
    panel.linhaProducao = lookupKeyValue();
    panel.dataAbate = dateOf(cxDateEditDataAbate);
    panel.dataBase = dateOf(edtDataBase);
    panel.camaras = linesOf(edtCamara);
    panel.destinos = linesOf(edtDestinos);
    panel.filtrarTipoPeca = cbFiltroTipoPeca->isChecked();
    panel.traseiro = cbTraseiro->isChecked();
    panel.pontaAgulha = cbPontaAgulha->isChecked();
    panel.dianteiro = cbDianteiro->isChecked();
    panel.imprimirNumeroEtiqueta = chkImprimirNumeroEtiqueta->isChecked();
    return panel;
}

double TF_RDisponibilidadeQuartos::lookupKeyValue() const
{
    // With no line shown the data is invalid, and the key falls back to 0.
    const QVariant key = DBLookupComboBoxLinha->currentData();
    return key.isValid() ? key.toDouble() : 0;
}

// Reads the data set's current record, not the combo box, so it is right only while both stand on
// the same line. Gives 0 when the list is closed or empty.
double TF_RDisponibilidadeQuartos::currentLineCompany() const
{
    const db::DataSet &lines = m_dataSets.cds_LinhaProducao;
    if (!lines.isOpen() || lines.isEmpty())
        return 0;
    return lines.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
}

// Walks the records to copy description and key into the combo box, which moves the data set's
// cursor.
void TF_RDisponibilidadeQuartos::fillLineList()
{
    db::DataSet &lines = m_dataSets.cds_LinhaProducao;
    DBLookupComboBoxLinha->clear();
    for (int row = 1; row <= lines.recordCount(); ++row) {
        lines.setRecNo(row);
        DBLookupComboBoxLinha->addItem(
            lines.fieldByName(QStringLiteral("DESCRICAO")).asString(),
            lines.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat());
    }
    // Back to record 1, to match index 0 selected below. Setting the index from code does not emit
    // activated, so nothing else would reposition the cursor.
    lines.first();
    // no rows: key value 0, no line shown
    DBLookupComboBoxLinha->setCurrentIndex(lines.isEmpty() ? -1 : 0);
}

// Must run before the window is shown, as QuartersExport::open does. The order matters at the end:
// the print option depends on the company of the current line, which exists once the list is open
// and filled.
void TF_RDisponibilidadeQuartos::FormShow()
{
    // the server's day, whatever the computer's clock says
    db::Connection &connection = m_dataSets.connection();
    // The day number loses its time of day before the conversion: 45000.73 becomes 45000.
    cxDateEditDataAbate->setDate(
        db::datetime::toDate(db::datetime::truncDay(session::GetDataServidor(connection))));
    edtDataBase->setDate(
        db::datetime::toDate(db::datetime::truncDay(session::GetDataServidor(connection))));

    m_dataSets.openLinhaProducao();
    fillLineList();
    m_run.readPrintOption(currentLineCompany());
}

void TF_RDisponibilidadeQuartos::DBLookupComboBoxLinhaCloseUp()
{
    m_run.readPrintOption(currentLineCompany());
}

void TF_RDisponibilidadeQuartos::edtCamaraExit()
{
    // Spaces and line breaks alone count as blank. With something typed the label is emptied,
    // since it would no longer be true.
    txtCamara->setText(edtCamara->toPlainText().trimmed().isEmpty() ? QLatin1String(todas)
                                                                    : QString());
}

void TF_RDisponibilidadeQuartos::edtDestinosExit()
{
    lblDestinos->setText(edtDestinos->toPlainText().trimmed().isEmpty() ? QLatin1String(todas)
                                                                        : QString());
}

// Clears the three ticks both ways: switching the filter off leaves no hidden choice behind, and
// switching it on starts with no piece chosen.
void TF_RDisponibilidadeQuartos::cbFiltroTipoPecaClick()
{
    const bool on = cbFiltroTipoPeca->isChecked();
    for (QCheckBox *box : {cbTraseiro, cbPontaAgulha, cbDianteiro}) {
        box->setEnabled(on);
        box->setChecked(false);
    }
}

void TF_RDisponibilidadeQuartos::CarregarFiltroProcedencia()
{
    m_run.CarregarFiltroProcedencia(filterPanel());
}

void TF_RDisponibilidadeQuartos::CarregarFiltroTipoPeca()
{
    m_run.CarregarFiltroTipoPeca(filterPanel());
}

void TF_RDisponibilidadeQuartos::btnCamaraClick()
{
    // key 1 first, so that the picker leaves the listed chambers out
    const FilterPanel panel = filterPanel();
    // The snapshot taken above also supplies the day bound below, so the filter and the query rest
    // on the same state of the controls. An empty date box binds a null.
    m_run.CarregarFiltroCamara(panel);
    // the company and the day are bound: a date written into the text
    // would depend on the session's date format
    pick(edtCamara, sql::camaraPicker(),
         {{QStringLiteral("CODIGO_EMPRESA"), db::Value::fromDouble(currentLineCompany())},
          {QStringLiteral("DATA_ABATE"),
           panel.dataAbate ? db::Value::fromDateTime(*panel.dataAbate) : db::Value::null()}});
    // Codes added by the picker cause no loss of focus by themselves, so the label is refreshed
    // here.
    edtCamaraExit();
}

void TF_RDisponibilidadeQuartos::b_pesquisaDestinoClick()
{
    // The codes already in the memo are loaded before the picker opens, in the same order as for
    // the chambers.
    m_run.CarregarFiltroProcedencia(filterPanel());
    pick(edtDestinos, sql::destinoPicker(), {});
    edtDestinosExit();
}

// Runs the shared search dialog with the given query and appends the chosen codes to the memo, one
// per line, after those already there. It does not check for duplicates.
void TF_RDisponibilidadeQuartos::pick(QPlainTextEdit *memo, const QStringList &sql,
                                      std::vector<std::pair<QString, db::Value>> params)
{
    // The dialog belongs to the library and is shared by both pickers, so its query, parameters
    // and multiple selection are set anew before it opens.
    search::TF_PesquisaGlobal7Report *dialog = search::F_PesquisaGlobal7Report;
    if (!dialog)
        throw ui::Error(QStringLiteral("A pesquisa não está disponível: a biblioteca já foi "
                                       "liberada."));
    dialog->parametrosPesquisa.Sql = sql.join(QLatin1Char('\n'));
    dialog->parametrosPesquisa.Parametros = std::move(params);
    dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
    const std::unique_ptr<QStringList> chosen = dialog->Open();
    // No list means that nothing was chosen, and the memo stays as it was.
    if (!chosen)
        return;
    for (const QString &code : *chosen)
        appendLine(memo, code);
    memo->setFocus();
}

// Serves both commands. The run is prepared from the current controls each time, so a changed
// filter takes effect without reopening the window.
void TF_RDisponibilidadeQuartos::B_VisualizaClick(QObject *Sender)
{
    try {
        m_run.prepare(filterPanel());
    } catch (const PieceTypeRequired &e) {
        ui::MessageService::warning(this, e.message());
        // The user has just read the warning; the throw ends the command before a preview or a
        // printout is made from an unprepared run.
        throw ui::SilentAbort();
    }
    if (Sender == B_Imprime)
        print();
    else
        preview();
}

// The preview receives the report itself, whereas print() has the document generated first.
void TF_RDisponibilidadeQuartos::preview()
{
    // owned by this window, released when it returns, also when it fails
    std::unique_ptr<forms::TCF_Preview7> window = std::make_unique<forms::TCF_Preview7>(this);
    forms::CF_Preview7 = window.get();
    window->Execute(m_run.report().ppRel());
}

void TF_RDisponibilidadeQuartos::print()
{
    // The pages are complete before a printer is involved, because the dialog below needs their
    // count.
    const std::shared_ptr<report::Document> document = m_run.generate();
    // Holds the document by reference, so it must be called before this method returns.
    const auto pages
        = [&document](QPrinter &printer) { report::PainterDevice::print(*document, printer); };
    // An installed setup configures the printer in place of the dialog, and the same pages are
    // painted.
    if (printerSetup()) {
        QPrinter printer(QPrinter::HighResolution);
        printerSetup()(printer);
        forms::ReportPrinting::printOn(printer, pages);
        return;
    }
    // Cancelled: nothing printed, the window ready for the next command.
    forms::ReportPrinting::print(this, windowTitle(), document->pageCount(), pages);
}

} // namespace r120::quarters
