/*
 * Turns the user's filter panel into filter-key rows and flags that the report's statements read,
 * then produces the report from them. prepare() rejects an incomplete piece-type choice, begins a
 * run on the shared data sets, writes the keys and opens the chamber list with filters(). A
 * successful prepare() leaves the run open for generate(), which ends it whether or not generation
 * succeeds.
 */
#include "reports/quarters/run/QuartersRun.h"

#include "platform/db/Value.h"
#include "platform/report/Document.h"
#include "platform/report/Generator.h"
#include "reports/quarters/run/FilterKey.h"
#include "session/DatabaseUtils.h"

namespace r120::quarters {

namespace {

constexpr int keyCamaras = keyNumber(FilterKey::Camaras);
constexpr int keyDestinos = keyNumber(FilterKey::Destinos);
constexpr int keyTipoPeca = keyNumber(FilterKey::TipoPeca);

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

} // namespace

// The scan admits ASCII digits and a leading sign followed by something; toInt() then enforces the
// 32-bit range. So " +7 " gives 7, "-" and "1-2" fail the scan, and "3000000000" passes it but
// fails the conversion. The exception carries the line untrimmed.
qint32 wholeNumber(const QString &line)
{
    const QString text = line.trimmed();
    bool ok = !text.isEmpty();
    for (int i = 0; ok && i < text.size(); ++i) {
        const QChar c = text.at(i);
        ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (i == 0 && text.size() > 1 && (c == QLatin1Char('-') || c == QLatin1Char('+')));
    }
    qint32 value = 0;
    if (ok)
        value = text.toInt(&ok, 10);
    if (!ok)
        throw InvalidInteger(line);
    return value;
}

PieceTypeRequired::PieceTypeRequired()
    : ui::Error(text())
{
}

QString PieceTypeRequired::text()
{
    return QStringLiteral("Ao marcar \"Filtrar Tipo Peça\", é obrigatório marcarao menos uma das "
                          "opções: Traseiro, Ponta de Agulha ou Dianteiro.");
}

InvalidInteger::InvalidInteger(const QString &text)
    : ui::Error(QStringLiteral("'%1' não é um número inteiro válido").arg(text))
{
}

// m_report is the last member declared, so the panel and the filter flags are already initialised
// when it receives *this.
QuartersRun::QuartersRun(QuartersDataSets &dataSets)
    : m_dataSets(dataSets)
    , m_report(dataSets, *this)
{
}

QuartersRun::~QuartersRun() = default;

// Both flags come from the members the loaders set, not from the panel's check boxes, so the
// loaders must run first.
RunFilters QuartersRun::filters() const
{
    RunFilters f;
    f.panel = m_panel;
    f.filtrarProcedencia = filtrarProcedencia;
    f.filtrarTipoPeca = filtrarTipoPeca;
    return f;
}

void QuartersRun::readPrintOption(double codigoEmpresa)
{
    ImprimiDataEmissao = m_dataSets.readPrintOption(codigoEmpresa);
}

void QuartersRun::CarregarFiltroProcedencia(const FilterPanel &panel)
{
    db::Connection &conn = m_dataSets.connection();
    session::DeleteClausulaIn(conn, keyDestinos);
    filtrarProcedencia = 0;
    listaProcedenciaFiltro.clear();
    for (const QString &line : panel.destinos) {
        if (isBlank(line))
            continue;
        // as written: a code with blanks around it matches no destination
        session::InsertClausulaIn(conn, keyDestinos, db::Value::fromString(line));
        // Set only once a non-blank line is stored: at 0 the statements skip the destination
        // condition instead of matching against an empty key.
        filtrarProcedencia = 1;
        if (isBlank(listaProcedenciaFiltro))
            listaProcedenciaFiltro = line;
        else
            listaProcedenciaFiltro += QStringLiteral(", ") + line;
    }
    if (isBlank(listaProcedenciaFiltro))
        listaProcedenciaFiltro = QStringLiteral("<Todas>");
}

void QuartersRun::CarregarFiltroTipoPeca(const FilterPanel &panel)
{
    db::Connection &conn = m_dataSets.connection();
    session::DeleteClausulaIn(conn, keyTipoPeca);
    filtrarTipoPeca = panel.filtrarTipoPeca ? 1 : 0;
    // The numbers are the TIPO_PECA values the statements compare with: 1 fills the QTDE_TRASEIRO
    // column, 2 QTDE_PA and 3 QTDE_DIANTEIRO.
    if (panel.traseiro)
        session::InsertClausulaIn(conn, keyTipoPeca, db::Value::fromUInt8(1));
    if (panel.pontaAgulha)
        session::InsertClausulaIn(conn, keyTipoPeca, db::Value::fromUInt8(2));
    if (panel.dianteiro)
        session::InsertClausulaIn(conn, keyTipoPeca, db::Value::fromUInt8(3));
    filtrarTipoPeca = (panel.traseiro || panel.pontaAgulha || panel.dianteiro) ? 1 : 0;
}

// Needs no flag: when key 1 ends up empty, the statements take every chamber.
void QuartersRun::CarregarFiltroCamara(const FilterPanel &panel)
{
    db::Connection &conn = m_dataSets.connection();
    session::DeleteClausulaIn(conn, keyCamaras);
    for (const QString &line : panel.camaras) {
        if (isBlank(line))
            continue;
        session::InsertClausulaIn(conn, keyCamaras, db::Value::fromInt32(wholeNumber(line)));
    }
}

void QuartersRun::prepare(const FilterPanel &panel)
{
    const bool anyPiece = panel.traseiro || panel.pontaAgulha || panel.dianteiro;
    // Checked before anything changes, so a refused panel leaves the previous m_panel, flags and
    // keys in place.
    if (panel.filtrarTipoPeca && !anyPiece)
        throw PieceTypeRequired();
    m_panel = panel;
    // Everything the run reads, from its own filter keys to the legend,
    // comes from one committed state of the plant.
    m_dataSets.beginRun();
    try {
        if (panel.filtrarTipoPeca)
            CarregarFiltroTipoPeca(panel);
        else
            filtrarTipoPeca = 0; // key 6 stays as it is: the flag turns it off

        CarregarFiltroProcedencia(panel);
        CarregarFiltroCamara(panel);
        // Comes after the loaders because filters() copies m_panel and the flags they have just
        // set.
        m_dataSets.openRelatorio(filters());
    } catch (...) {
        // the keys written so far stay, as the session's automatic commit
        // would have kept them
        m_dataSets.endRun();
        throw;
    }
    m_report.showLabelNumbers(panel.imprimirNumeroEtiqueta);
}

std::shared_ptr<report::Document> QuartersRun::generate()
{
    try {
        std::shared_ptr<report::Document> document = report::Generator::generate(m_report.ppRel());
        m_dataSets.endRun();
        return document;
    } catch (...) {
        m_dataSets.endRun();
        throw;
    }
}

// Unlike generate(), this does not call endRun(): the run begun by prepare() is still open when
// the generator is handed over.
std::unique_ptr<report::Generator> QuartersRun::generator()
{
    return std::make_unique<report::Generator>(m_report.ppRel());
}

} // namespace r120::quarters
