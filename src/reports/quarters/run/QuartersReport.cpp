/*
 * Builds the R120 report in the constructor as a tree of bands and child reports, then fills it
 * through band events while it generates. The main report walks the chamber rows, and each
 * chamber's group header opens that chamber's lots and carcasses before the sub-reports read them.
 * The closing summary opens its own rows in the same way, and its totals band writes their codes
 * under a filter key before opening the legend. The data sets are shared state, so the result
 * depends on the order in which bands print. Events also change captions, visibility and pipelines
 * through pointers kept while building.
 */
#include "reports/quarters/run/QuartersReport.h"

#include "platform/db/Value.h"
#include "platform/report/CalcText.h"
#include "platform/report/ChildReport.h"
#include "platform/report/DataText.h"
#include "platform/report/Image.h"
#include "platform/report/Label.h"
#include "platform/report/Line.h"
#include "platform/report/Shape.h"
#include "platform/report/SubReport.h"
#include "platform/report/SystemVariable.h"
#include "platform/report/TextMetrics.h"
#include "reports/quarters/run/FilterKey.h"
#include "reports/quarters/run/QuartersDataSets.h"
#include "reports/quarters/run/QuartersRun.h"
#include "session/DatabaseUtils.h"

#include <vector>

namespace r120::quarters {

using namespace r120::report;

namespace {

constexpr QColor silver(0xC0, 0xC0, 0xC0);
// Two sections: the first groups thousands and keeps one digit, so a zero count still shows 0; the
// second does the same for negatives with their sign.
constexpr char countFormat[] = "#,0;-#,0";
// CarregarLegenda clears and refills the codes stored under this key.
constexpr int keyLegenda = keyNumber(FilterKey::Legenda);

// Line height of a one-line text box at 8 points.
constexpr double text8 = 3.4;
// Room left between a cell's border and its text.
constexpr double inset = 0.6;

// Sets size and weight alone; the face and other attributes stay as a default Font has them.
Font arial(double size, bool bold)
{
    Font f;
    f.size = size;
    f.bold = bold;
    return f;
}

// Returns the object with its concrete type, so a caller can chain setters of Label, Shape or Line
// straight after placing it.
template<class T> T &place(T &object, double left, double top, double width, double height)
{
    object.setGeometry(left, top, width, height);
    return object;
}

// Bold by default, unlike field(). The default height fits one line at 8 points, so a larger font
// needs its own height, as the 14-point title passes 5.8.
Label &label(Band &band, const QString &name, const QString &caption, double left, double top,
             double width, HAlign align = HAlign::Left, const Font &font = arial(8, true),
             double height = text8)
{
    auto &l = place(band.add<Label>(name, caption), left, top, width, height);
    l.setFont(font);
    l.setAlignment(align);
    return l;
}

// Sets no pipeline. A text that must read a particular one gets it from the caller through the
// returned reference.
DataText &field(Band &band, const QString &name, const QString &fieldName, double left, double top,
                double width, HAlign align = HAlign::Left, const Font &font = arial(8, false),
                double height = text8)
{
    auto &t = place(band.add<DataText>(name, fieldName), left, top, width, height);
    t.setFont(font);
    t.setAlignment(align);
    return t;
}

// A pen width of 0 stands for no border. Callers that want no fill pass QColor(), which Qt treats
// as an invalid colour.
Shape &box(Band &band, const QString &name, double left, double top, double width, double height,
           const QColor &fill, bool border)
{
    auto &s = place(band.add<Shape>(name), left, top, width, height);
    s.setFillColor(fill);
    s.setPenWidth(border ? 0.75 : 0);
    return s;
}

// The rule is the left edge of a box 1 wide, so x is where the line itself falls. It stretches
// with the band to keep table borders unbroken when a wrapped status makes the row taller.
Line &verticalRule(Band &band, const QString &name, double x, double height)
{
    auto &l = place(band.add<Line>(name, Line::Position::Left), x, 0, 1, height);
    l.setWeight(0.75);
    l.setStretchesWithBand(true);
    return l;
}

// A column of a table: its box on the page and how its text sits in it.
struct Column
{
    // Read as UTF-8 because headings carry accents; the field and component names are plain ASCII
    // and go through fromLatin1.
    const char *heading;
    double left;
    double width;
    HAlign headingAlign;
    // Also selects the cell's layout: the loops compare it with "STATUS" to decide which cell
    // wraps.
    const char *field;
    const char *name; // of the cell's data text
    HAlign align;
};

// A text inside a box, kept off its borders.
template<class T> T &inside(T &text, double left, double top, double width, double height)
{
    // The inset is taken from both sides: a box at 0.3 with width 55.0 gives a text at 0.9 with
    // width 53.8, ending at 54.7 inside the border at 55.3.
    place(text, left + inset, top, width - 2 * inset, height);
    text.setVerticalAlignment(VAlign::Middle);
    return text;
}

// A cell of a row whose text, too long for one line, wraps onto more lines
// and makes the row grow: its first line where a one-line text centred in
// the row would be (beside the row's other cells), the same room below its
// last line. The text is never cut nor printed smaller.
DataText &wrapping(DataText &text, double left, double width, double rowHeight)
{
    // The height is measured from the text's own font, so the font must be set before this call.
    // With a measured line of 3.0 in a row of 4.8, the text starts at 0.9 and leaves 0.9 below.
    // The band must be set to grow for the extra lines to find room.
    const double line = TextMetrics::lineHeight(TextMetrics::face(text.font()), text.font().size);
    place(text, left + inset, (rowHeight - line) / 2, width - 2 * inset, line);
    text.setWordWrap(true);
    text.setStretches(true);
    return text;
}

} // namespace

// Keeps references to both arguments, so they must outlive the report. The pipelines are
// initialised from the parameter, not from m_dataSets, because they are declared before that
// member and it is not yet bound when they are constructed.
QuartersReport::QuartersReport(QuartersDataSets &dataSets, const QuartersRun &run)
    : ppBDEPipeline1(&dataSets.cds_Relatorio, QStringLiteral("ppBDEPipeline1"))
    , ppBDEPipeline2(&dataSets.cds_classificado, QStringLiteral("ppBDEPipeline2"))
    , ppBDEPipeline3(&dataSets.cds_Legenda, QStringLiteral("ppBDEPipeline3"))
    , ppBDEPipeline4(&dataSets.cds_Resumo, QStringLiteral("ppBDEPipeline4"))
    , ppBDEPipeline5(&dataSets.cds_lotes, QStringLiteral("ppBDEPipeline5"))
    , m_dataSets(dataSets)
    , m_run(run)
    , m_ppRel(QStringLiteral("ppRel"))
    , m_filtersChosen({QStringLiteral("DESCRICAO_LINHA"), QStringLiteral("DATA_ABATE"),
                       QStringLiteral("DATA_BASE"), QStringLiteral("DESCRICAOFILTROCAMARA")},
                      QStringLiteral("ppFiltrosEscolhidos"))
{
    PageSetup &page = m_ppRel.pageSetup();
    // Starts from default page settings, so the two names below are the only ones chosen here.
    page = PageSetup();
    page.printerName = QStringLiteral("Default");
    page.documentName = QStringLiteral("Report");
    m_ppRel.setOutlineEnabled(true);
    m_ppRel.setThumbnailsEnabled(true);
    m_ppRel.setPipeline(&ppBDEPipeline1);
    // The handlers capture this; the class cannot be copied, so the pointer stays good as long as
    // the report object lives.
    m_ppRel.setBeforePrint([this](Report &) { ppRelBeforePrint(); });
    // The legend ends the run's snapshot; a generation that stops before it
    // (the preview or the window closed, a failure) ends it here, so that
    // the window's later statements read the plant as it then stands.
    m_ppRel.setAfterGeneration([this](Report &) { m_dataSets.endRun(); });

    buildPageHeader();
    buildChamberGroup();
    buildPageFooter();
    buildSummary();
    // Has to follow buildChamberGroup, since it looks up the carcass cells by name. It also gives
    // the three piece columns their count format, which buildCarcassList leaves unset.
    showLabelNumbers(false);
}

QuartersReport::~QuartersReport() = default;

// Components whose content or visibility changes per generation are kept in members; the
// BeforePrint handlers work through those pointers.
void QuartersReport::buildPageHeader()
{
    Band &band = m_ppRel.addBand(Band::Type::PageHeader, QStringLiteral("ppHeaderBand2"), 45);
    band.setGrows(true);
    band.setBeforePrint([this](Band &) { ppHeaderBand2BeforePrint(); });

    // An empty frame until ppRelBeforePrint supplies the logo. The picture is fitted to 40.7 by
    // 15.3 whatever its own proportions.
    m_ppImage2 = &place(band.add<Image>(QStringLiteral("ppImage2")), 0.5, 0, 40.7, 15.3);
    m_ppImage2->setStretches(true);
    m_ppImage2->setKeepsAspectRatio(false);

    label(band, QStringLiteral("ppLabel11"),
          QStringLiteral("Disponibilidade de Quartos para Desossa / Expedição"), 60.0, 8.7, 133.9,
          HAlign::Right, arial(14, true), 5.8);

    // The frame grows with the texts that wrap inside it (long lists of
    // destinations or chambers).
    box(band, QStringLiteral("ppShape1"), 0.3, 15.3, 196.6, 29.3, QColor(), true)
        .setStretchesWithBand(true);

    // Captions end at 26.7, their values start at 27.5; the data texts read
    // the chamber pipeline's current row (the first row on page 1).
    auto caption = [&](const QString &name, const QString &text, double top) {
        label(band, name, text, 0.8, top, 25.9, HAlign::Right);
    };
    auto value = [&](const QString &name, const QString &fieldName, double top,
                     double width) -> DataText & {
        auto &t = field(band, name, fieldName, 27.5, top, width);
        t.setPipeline(&ppBDEPipeline1);
        return t;
    };
    caption(QStringLiteral("ppLabel12"), QStringLiteral("Linha Produção:"), 18.0);
    // The texts gathered in m_filterTexts read fields named exactly like the columns of
    // m_filtersChosen. That lets showFiltersChosen swap their pipeline without touching the field
    // names; a text added to the list needs a column and a value there too.
    m_filterTexts.push_back(
        &value(QStringLiteral("ppDBText11"), QStringLiteral("DESCRICAO_LINHA"), 18.0, 154.3));
    caption(QStringLiteral("ppLabel13"), QStringLiteral("Data do Abate:"), 21.7);
    m_filterTexts.push_back(
        &value(QStringLiteral("ppDBText12"), QStringLiteral("DATA_ABATE"), 21.7, 40.0));
    caption(QStringLiteral("ppLabel14"), QStringLiteral("Data Base:"), 25.4);
    m_filterTexts.push_back(
        &value(QStringLiteral("ppDBText13"), QStringLiteral("DATA_BASE"), 25.4, 40.0));
    caption(QStringLiteral("ppLabel15"), QStringLiteral("Habilitação:"), 29.1);
    // Created without a caption, because the list of destinations belongs to the run and is copied
    // in by ppRelBeforePrint. It wraps since that list has no fixed length.
    m_pplblProcedencia = &label(band, QStringLiteral("pplblProcedencia"), QString(), 27.5, 29.1,
                                154.3, HAlign::Left, arial(8, false));
    m_pplblProcedencia->setWordWrap(true);
    m_pplblProcedencia->setStretches(true);
    caption(QStringLiteral("ppLabel16"), QStringLiteral("Câmara:"), 32.8);
    auto &chambers
        = value(QStringLiteral("ppDBText14"), QStringLiteral("DESCRICAOFILTROCAMARA"), 32.8, 154.3);
    chambers.setWordWrap(true);
    chambers.setStretches(true);
    m_filterTexts.push_back(&chambers);

    // This caption is a starting value; ppRelBeforePrint rewrites it with the pieces ticked in the
    // panel.
    m_pplblTipoPeca = &label(band, QStringLiteral("pplblTipoPeca"), QStringLiteral("Tipo Peça: "),
                             10.8, 36.3, 150.0);

    // The width is written as right edge minus left edge, so the right-aligned text ends at 182.3,
    // just before the code box at 185.8. This text is not in m_filterTexts and stays on the
    // chamber pipeline even when no chamber was found.
    field(band, QStringLiteral("ppDBText15"), QStringLiteral("SIF"), 63.0, 40.7, 182.3 - 63.0,
          HAlign::Right)
        .setPipeline(&ppBDEPipeline1);

    auto &code = label(band, QStringLiteral("ppLabel17"), QStringLiteral("R120"), 185.8, 38.9, 10.6,
                       HAlign::Center, arial(11, true), 5.5);
    code.setBackgroundColor(silver);
    code.setVerticalAlignment(VAlign::Middle);
}

void QuartersReport::buildChamberGroup()
{
    // A group per chamber by its identity: two chambers that share a number
    // each keep their header and carcasses.
    Group &group = m_ppRel.addGroup(QStringLiteral("ppGroup2"), QStringLiteral("ID_CAMARA"));
    group.setStartsNewPage(true);
    group.setOutlineField(QStringLiteral("CAMARA"));
    group.footer().setName(QStringLiteral("ppGroupFooterBand2"));
    // Nothing is printed after a chamber, so the footer is hidden and takes no height.
    group.footer().setHeight(0);
    group.footer().setVisible(false);

    Band &header = group.header();
    header.setName(QStringLiteral("ppGroupHeaderBand2"));
    header.setHeight(18);
    header.setGrows(true);
    // This handler must run before the header's contents are read: the carcass total and the lot
    // list in this band, and the carcass list in the detail below, come from rows it opens for the
    // chamber.
    header.setBeforePrint([this](Band &) { ppGroupHeaderBand2BeforePrint(); });

    box(header, QStringLiteral("ppShape2"), 0.3, 0, 196.3, 18, QColor(), true)
        .setStretchesWithBand(true);
    box(header, QStringLiteral("ppShape3"), 0.3, 0, 195.8, 5.6, silver, false);
    label(header, QStringLiteral("ppLabel18"), QStringLiteral("Câmara:"), 0.8, 1.1, 14.0,
          HAlign::Right);
    field(header, QStringLiteral("ppDBText16"), QStringLiteral("CAMARA"), 15.6, 1.1, 88.1,
          HAlign::Left, arial(8, true));
    // The black cell closes the grey strip: 161.1 + 35.5 = 196.6 is also the right edge of the
    // frame (0.3 + 196.3), and its height of 5.6 equals the strip's.
    auto &maturacao = field(header, QStringLiteral("ppDBText17"), QStringLiteral("DESC_MATURACAO"),
                            161.1, 0, 35.5, HAlign::Center, arial(8, true), 5.6);
    maturacao.setBackgroundColor(Qt::black);
    maturacao.setTextColor(Qt::white);
    maturacao.setVerticalAlignment(VAlign::Middle);

    // Minutes are written nn because mm is the month. The single h gives no leading zero, so five
    // past seven reads 7:05:00.
    const QString timeFormat = QStringLiteral("dd/mm/yyyy h:nn:ss ");
    label(header, QStringLiteral("ppLabel19"), QStringLiteral("Data Fechamento:"), 0.8, 6.4, 28.3,
          HAlign::Right);
    field(header, QStringLiteral("ppDBText18"), QStringLiteral("DATA_FECHAMENTO_CAMARA"), 29.9, 6.4,
          45.0, HAlign::Left, arial(8, true))
        .setDisplayFormat(timeFormat);
    label(header, QStringLiteral("ppLabel20"), QStringLiteral("Data Abertura:"), 0.8, 10.3, 28.3,
          HAlign::Right);
    field(header, QStringLiteral("ppDBText19"), QStringLiteral("DATA_ABERTURA_CAMARA"), 29.9, 10.3,
          45.0, HAlign::Left, arial(8, true))
        .setDisplayFormat(timeFormat);

    label(header, QStringLiteral("ppLabel21"), QStringLiteral("Número de Carcaças na Câmara:"),
          106.1, 6.4, 49.0);
    // Taken from the carcass rows just opened for this chamber, not from the chamber row, hence
    // the explicit pipeline. A total of zero prints as blank.
    auto &total = field(header, QStringLiteral("ppDBText20"), QStringLiteral("TOTAL_CAMARA"), 155.6,
                        6.4, 176.2 - 155.6, HAlign::Right);
    total.setPipeline(&ppBDEPipeline2);
    total.setBlankWhenZero(true);

    label(header, QStringLiteral("ppLabel22"), QStringLiteral("Identificação dos Lotes:"), 106.1,
          10.3, 34.5);
    auto &lots = place(header.add<SubReport>(QStringLiteral("ppSubReport1")), 140.8, 10.1, 55.0, 4);
    lots.setStretches(true);
    ChildReport &lotList = lots.report();
    lotList.setName(QStringLiteral("ppChildReport1"));
    lotList.setPipeline(&ppBDEPipeline5);
    lotList.setLeftMargin(3.81);
    // Eight lots side by side. Each start is about 5.03 after the one before (3.81, 8.842, and so
    // on), so the last cell runs from 39.032 to about 44.06, inside the sub-report's width of
    // 55.0.
    lotList.setColumns(8, 5.03, {3.81, 8.842, 13.874, 18.905, 23.937, 28.969, 34.001, 39.032});
    Band &lotCell = lotList.addBand(Band::Type::Detail, QStringLiteral("ppDetailBand1"), 3.7);
    field(lotCell, QStringLiteral("ppDBText1"), QStringLiteral("LOTE"), 0, 0.15, 5.03,
          HAlign::Right)
        .setBlankWhenZero(true);

    // The main detail prints no field of its own and just carries the carcass list. Both the band
    // and the sub-report have to grow, because the number of carcasses is known only once the
    // chamber's rows are open.
    Band &detail = m_ppRel.addBand(Band::Type::Detail, QStringLiteral("ppDetailBand3"), 5);
    detail.setGrows(true);
    auto &carcasses = place(detail.add<SubReport>(QStringLiteral("ppSubReport4")), 0, 0, 197.4, 5);
    carcasses.setStretches(true);
    buildCarcassList(carcasses);
}

// One table of columns drives both the lot headings and the carcass cells, so a changed position
// or width moves the two together.
void QuartersReport::buildCarcassList(SubReport &sub)
{
    ChildReport &child = sub.report();
    child.setName(QStringLiteral("ppChildReport4"));
    child.setPipeline(&ppBDEPipeline2);

    Group &lot = child.addGroup(QStringLiteral("ppGroup1"), QStringLiteral("SEQ_LOTE"));
    // Asks the layout to keep a lot's headings, carcasses and total on one page.
    lot.setKeepsTogether(true);
    Band &header = lot.header();
    header.setName(QStringLiteral("ppGroupHeaderBand1"));
    // 7.4 of blank space between lots plus 5.0 of heading boxes. The boxes start at 7.4 and reach
    // the band's bottom edge, so they join the first carcass row without a gap.
    header.setHeight(12.4);
    Band &footer = lot.footer();
    footer.setName(QStringLiteral("ppGroupFooterBand1"));
    footer.setHeight(5.3);
    Band &detail = child.addBand(Band::Type::Detail, QStringLiteral("ppDetailBand6"), 4.8);
    detail.setGrows(true); // with a status of more than one line

    // The status cell is as wide as its heading: started further left it
    // would cover the right end of the P.A. cell, where its count prints.
    const std::vector<Column> columns {
        {"Lote", 0.3, 8.2, HAlign::Right, "SEQ_LOTE", "ppDBText2", HAlign::Right},
        {"Seq.", 8.2, 8.5, HAlign::Right, "SEQUENCIA_ABATE", "ppDBText3", HAlign::Right},
        {"Banda", 16.4, 10.6, HAlign::Center, "BANDA", "ppDBText4", HAlign::Right},
        {"Sisbov", 26.7, 26.7, HAlign::Center, "NUMERO_DIA", "ppDBText5", HAlign::Center},
        {"Habilitação", 53.2, 16.9, HAlign::Left, "CLASSIFICACAO", "ppDBText6", HAlign::Left},
        {"Traseiro", 69.9, 24.6, HAlign::Center, "QTDE_TRASEIRO", "ppDBText7", HAlign::Right},
        {"Dianteiro", 94.2, 24.6, HAlign::Center, "QTDE_DIANTEIRO", "ppDBText9", HAlign::Right},
        {"P.A.", 118.5, 24.6, HAlign::Center, "QTDE_PA", "ppDBText10", HAlign::Right},
        {"Conforme Para", 142.9, 54.5, HAlign::Center, "STATUS", "ppDBText8", HAlign::Center},
    };
    // The boxes overlap by 0.2 or 0.3 so that neighbouring borders fall together: Lote ends at 0.3
    // + 8.2 = 8.5 while Seq. starts at 8.2. The last one ends at 142.9 + 54.5 = 197.4, the
    // sub-report's full width. The counter starts at 1 in the component names.
    int n = 0;
    for (const Column &c : columns) {
        ++n;
        box(header, QStringLiteral("ppShapeLote%1").arg(n), c.left, 7.4, c.width, 5.0, silver,
            true);
        // Position, width and height given to label() are placeholders; inside() replaces them
        // with the heading box less its inset.
        inside(label(header, QStringLiteral("ppLabelLote%1").arg(n), QString::fromUtf8(c.heading),
                     0, 0, 0, c.headingAlign, arial(7, true)),
               c.left, 7.4, c.width, 5.0);

        box(detail, QStringLiteral("ppShapeCarcaca%1").arg(n), c.left, 0, c.width, 4.8, QColor(),
            true)
            .setStretchesWithBand(true);
        // The zero geometry is temporary, but the font is not: wrapping() measures it for the
        // status cell.
        auto &cell = field(detail, QString::fromLatin1(c.name), QString::fromLatin1(c.field), 0, 0,
                           0, c.align, arial(7, false));
        // The status may take several lines and decides the row's height; the other cells keep one
        // line centred in the first 4.8, level with the status's first line.
        if (qstrcmp(c.field, "STATUS") == 0) {
            wrapping(cell, c.left, c.width, 4.8);
            cell.setTextColor(Qt::black);
            cell.setBackgroundColor(Qt::white);
        } else {
            inside(cell, c.left, 0, c.width, 4.8);
        }
    }

    box(footer, QStringLiteral("ppShape4"), 0.3, 0, 197.1, 5.3, QColor(), true);
    // inside() adds the inset back, so the text starts at exactly 1.3 and is 12.0 - 1.2 = 10.8
    // wide.
    inside(label(footer, QStringLiteral("ppLabel23"), QStringLiteral("TOTAL:"), 0, 0, 0,
                 HAlign::Left, arial(7, true)),
           1.3 - inset, 0, 12.0, 5.3);
    struct Total
    {
        const char *name;
        CalcText::Function function;
        const char *field;
        double left;
        double width;
    };
    // The sums end under the digits of their columns, to within 0.2. For Traseiro the cell text
    // ends at 69.9 + 24.6 - 0.6 = 93.9, and its total at 78.6 + 15.3 = 93.9. They add the QTDE
    // fields even while showLabelNumbers has the rows showing label numbers.
    const Total totals[] = {
        {"ppDBCalc1", CalcText::Function::Count, "SEQUENCIA_ABATE", 13.5, 7.7},
        {"ppDBCalc2", CalcText::Function::Sum, "QTDE_TRASEIRO", 78.6, 15.3},
        {"ppDBCalc3", CalcText::Function::Sum, "QTDE_DIANTEIRO", 101.3, 16.7},
        {"ppDBCalc7", CalcText::Function::Sum, "QTDE_PA", 127.0, 15.6},
    };
    for (const Total &t : totals) {
        auto &calc = place(footer.add<CalcText>(QString::fromLatin1(t.name), t.function,
                                                QString::fromLatin1(t.field)),
                           t.left, 0, t.width, 5.3);
        calc.setFont(arial(7, true));
        calc.setAlignment(HAlign::Right);
        calc.setVerticalAlignment(VAlign::Middle);
        calc.setDisplayFormat(QLatin1String(countFormat));
        // Restarts the count and the sums with each lot; without it they would run on through the
        // chamber's later lots.
        calc.setResetGroup(&lot);
    }
}

void QuartersReport::buildPageFooter()
{
    Band &band = m_ppRel.addBand(Band::Type::PageFooter, QStringLiteral("ppFooterBand2"), 5.3);
    auto &rule
        = place(band.add<Line>(QStringLiteral("ppLine1"), Line::Position::Top), 0, 0.4, 197.0, 1);
    rule.setWeight(0.75);
    const Font plain = arial(8, false);
    const double top = 1.5;
    label(band, QStringLiteral("ppLabel34"), QStringLiteral("QUILLON Software"), 2.1, top, 40.0,
          HAlign::Left, plain);
    label(band, QStringLiteral("ppLabel35"), QStringLiteral("Usuário:"), 52.7, top, 20.0,
          HAlign::Right, plain);
    field(band, QStringLiteral("ppDBText21"), QStringLiteral("USUARIO"), 73.6, top, 50.0)
        .setPipeline(&ppBDEPipeline1);
    // This label and the print time beside it are kept in members because ppHeaderBand2BeforePrint
    // shows or hides the pair.
    m_ppLabel40 = &label(band, QStringLiteral("ppLabel40"), QStringLiteral("Emissão:"), 129.4, top,
                         12.0, HAlign::Left, plain);
    auto &printed = place(band.add<SystemVariable>(QStringLiteral("ppSystemVariable2"),
                                                   SystemVariable::Variable::PrintDateTime),
                          141.8, top, 34.0, text8);
    printed.setFont(plain);
    printed.setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
    m_ppSystemVariable2 = &printed;
    // Right-aligned to the page's edge: "Página 12 de 40" is wider than the
    // box and grows to the left.
    auto &pages = place(band.add<SystemVariable>(QStringLiteral("ppSystemVariable4"),
                                                 SystemVariable::Variable::PageSetDescription),
                        184.4, top, 197.0 - 184.4, text8);
    pages.setFont(plain);
    pages.setAlignment(HAlign::Right);
}

void QuartersReport::buildSummary()
{
    Band &band = m_ppRel.addBand(Band::Type::Summary, QStringLiteral("ppSummaryBand4"), 10);
    band.setStartsNewPage(true);
    band.setGrows(true);
    // Opens the summary rows before the sub-report in this band reads them through ppBDEPipeline4.
    band.setBeforePrint([this](Band &) { ppSummaryBand4BeforePrint(); });

    // A line above the summary when no chamber was found; the summary moves
    // down by its height.
    m_nothingFound = &label(band, QStringLiteral("ppLabelNenhumQuarto"), nothingFound(), 0.8, 0,
                            196.0, HAlign::Left, arial(8, true), 0);
    // Created with height 0 and hidden, the line takes no room in a normal run. When
    // showFiltersChosen makes it visible, stretching gives it the height of its text.
    m_nothingFound->setStretches(true);
    m_nothingFound->setVisible(false);

    auto &sub = place(band.add<SubReport>(QStringLiteral("ppSubReport5")), 0, 3.2, 197.0, 5);
    sub.setKeepsTogether(true);
    sub.setStretches(true);
    ChildReport &child = sub.report();
    child.setName(QStringLiteral("ppChildReport5"));
    child.setPipeline(&ppBDEPipeline4);

    Band &title = child.addBand(Band::Type::Title, QStringLiteral("ppTitleBand1"), 8.5);
    // The column headings head every page the summary's rows reach.
    title.setReprintsOnNewPage(true);
    Band &detail = child.addBand(Band::Type::Detail, QStringLiteral("ppDetailBand7"), 4.5);
    detail.setGrows(true); // with a status of more than one line
    Band &totals = child.addBand(Band::Type::Summary, QStringLiteral("ppSummaryBand5"), 13.0);
    totals.setGrows(true);
    // The handler collects the legend codes from the summary rows and opens the legend, which must
    // happen before the legend sub-report at the bottom of this same band prints.
    totals.setBeforePrint([this](Band &) { ppSummaryBand5BeforePrint(); });

    const std::vector<Column> columns {
        {"Câmara", 0.3, 55.0, HAlign::Center, "CAMARA", "ppDBText22", HAlign::Left},
        {"Banda", 55.0, 15.1, HAlign::Center, "BANDA", "ppDBText23", HAlign::Center},
        {"Habilitação", 69.9, 23.0, HAlign::Center, "CLASSIFICACAO_RASTREABILIDADE", "ppDBText24",
         HAlign::Left},
        {"Conforme Para", 92.6, 34.7, HAlign::Center, "STATUS", "ppDBText25", HAlign::Left},
        {"Total", 127.0, 12.2, HAlign::Center, "TOTAL_CAMARA", "ppDBText26", HAlign::Right},
        {"Desclassificadas Abate", 138.9, 35.7, HAlign::Center, "DESCLASSIFICADOS", "ppDBText27",
         HAlign::Right},
    };
    int n = 0;
    for (const Column &c : columns) {
        ++n;
        box(title, QStringLiteral("ppShapeResumo%1").arg(n), c.left, 0, c.width, 8.5, silver, true);
        auto &heading = inside(label(title, QStringLiteral("ppLabelResumo%1").arg(n),
                                     QString::fromUtf8(c.heading), 0, 0, 0, c.headingAlign),
                               c.left, 0, c.width, 8.5);
        // The heading box is 8.5 high, room for two lines of 3.4, so a long heading can break
        // instead of running out of its column.
        heading.setWordWrap(true);

        // Rows are divided by vertical rules alone, one at each column's left edge, so no
        // horizontal lines appear between chambers.
        verticalRule(detail, QStringLiteral("ppLineResumo%1").arg(n), c.left, 4.5);
        auto &cell = field(detail, QString::fromLatin1(c.name), QString::fromLatin1(c.field), 0, 0,
                           0, c.align);
        if (qstrcmp(c.field, "STATUS") == 0)
            wrapping(cell, c.left, c.width, 4.5);
        else
            inside(cell, c.left, 0, c.width, 4.5);
        // Right alignment doubles as the mark of a count column here: Total and Desclassificadas
        // Abate. A text column aligned right would receive the number format as well.
        if (c.align == HAlign::Right)
            cell.setDisplayFormat(QLatin1String(countFormat));

        // Each column gets a box in the totals row, including those without a sum, so the table
        // closes with an unbroken frame.
        box(totals, QStringLiteral("ppShapeTotal%1").arg(n), c.left, 0, c.width, 5.6, QColor(),
            true);
    }
    const Column &last = columns.back();
    // Closes the table on the right at 138.9 + 35.7 = 174.6. The counter is 6 after the loop, so
    // this rule is ppLineResumo7.
    verticalRule(detail, QStringLiteral("ppLineResumo%1").arg(n + 1), last.left + last.width, 4.5);

    inside(label(totals, QStringLiteral("ppLabel36"), QStringLiteral("Total"), 0, 0, 0), 0.3, 0,
           55.0, 5.6);
    // No reset group is set, unlike the lot totals, so each sum covers the whole summary.
    auto sum = [&](const QString &name, const QString &fieldName, const Column &c) {
        auto &calc = inside(totals.add<CalcText>(name, CalcText::Function::Sum, fieldName), c.left,
                            0, c.width, 5.6);
        calc.setFont(arial(8, false));
        calc.setAlignment(HAlign::Right);
        calc.setDisplayFormat(QLatin1String(countFormat));
    };
    // The columns are picked by position, 4 and 5 counting from zero; inserting or moving a column
    // in the table above means changing these indexes.
    sum(QStringLiteral("ppDBCalc4"), QStringLiteral("TOTAL_CAMARA"), columns[4]);
    sum(QStringLiteral("ppDBCalc5"), QStringLiteral("DESCLASSIFICADOS"), columns[5]);

    // Starts 2.3 below the totals boxes, which end at 5.6.
    auto &legend = place(totals.add<SubReport>(QStringLiteral("ppSubReport6")), 0, 7.9, 107.5, 4);
    legend.setKeepsTogether(true);
    legend.setStretches(true);
    buildLegend(legend);
}

void QuartersReport::buildLegend(SubReport &sub)
{
    ChildReport &child = sub.report();
    child.setName(QStringLiteral("ppChildReport6"));
    child.setPipeline(&ppBDEPipeline3);

    Band &title = child.addBand(Band::Type::Title, QStringLiteral("ppTitleBand4"), 5.0);
    box(title, QStringLiteral("ppShape5"), 0.3, 0, 106.9, 5.0, silver, true);
    inside(label(title, QStringLiteral("ppLabel37"), QStringLiteral("Legenda"), 0, 0, 0,
                 HAlign::Center, arial(9, true), 5.0),
           0.3, 0, 106.9, 5.0);

    Band &detail = child.addBand(Band::Type::Detail, QStringLiteral("ppDetailBand8"), 4.0);
    // The outer rules line up with the title box: it starts at 0.3 and ends at 0.3 + 106.9 =
    // 107.2. The middle one parts the code from its description.
    verticalRule(detail, QStringLiteral("ppLine2"), 0.3, 4.0);
    verticalRule(detail, QStringLiteral("ppLine3"), 15.9, 4.0);
    verticalRule(detail, QStringLiteral("ppLine4"), 107.2, 4.0);
    field(detail, QStringLiteral("ppDBText28"), QStringLiteral("SIGLA"), 1.9, 0, 13.5, HAlign::Left,
          arial(8, false), 4.0)
        .setVerticalAlignment(VAlign::Middle);
    field(detail, QStringLiteral("ppDBText29"), QStringLiteral("DESCRICAO"), 17.7, 0, 88.9,
          HAlign::Left, arial(8, false), 4.0)
        .setVerticalAlignment(VAlign::Middle);

    // The rows have only vertical rules, so this band draws the bottom edge of the legend under
    // the last one.
    Band &end = child.addBand(Band::Type::Summary, QStringLiteral("ppSummaryBand1"), 1.0);
    auto &rule
        = place(end.add<Line>(QStringLiteral("ppLine5"), Line::Position::Top), 0.3, 0, 106.9, 1);
    rule.setWeight(0.75);
}

// Changes field and format together. Label numbers get an empty format so they print as stored,
// without the digit grouping meant for counts. The lot totals are not touched and go on adding
// pieces.
void QuartersReport::showLabelNumbers(bool on)
{
    const struct
    {
        const char *name;
        const char *count;
        const char *label;
    } pieces[] = {{"ppDBText7", "QTDE_TRASEIRO", "ETIQUETA_TRASEIRO"},
                  {"ppDBText9", "QTDE_DIANTEIRO", "ETIQUETA_DIANTEIRO"},
                  {"ppDBText10", "QTDE_PA", "ETIQUETA_PA"}};
    for (const auto &p : pieces) {
        // The result is used without a test, so these names must match the ones buildCarcassList
        // gives the cells.
        DataText *t = m_ppRel.find<DataText>(QString::fromLatin1(p.name));
        t->setField(QString::fromLatin1(on ? p.label : p.count));
        t->setDisplayFormat(on ? QString() : QLatin1String(countFormat));
    }
}

// Brings the header up to date with the run at each generation, because the same report object can
// be generated again after the filters have changed.
void QuartersReport::ppRelBeforePrint()
{
    // The tag keeps the logo to one load per report object, also when it
    // failed: a later generation prints without it and asks nothing.
    if (m_ppImage2->isVisible() && m_ppImage2Tag == 0) {
        // Set before the load starts, so an attempt that throws counts as the one attempt too.
        m_ppImage2Tag = 1;
        std::optional<QImage> logo;
        try {
            // A source given through setLogoSource takes precedence over the company logo read on
            // the data sets' connection.
            logo = m_logoSource ? m_logoSource()
                                : session::GetLogotipoEmpresa(m_dataSets.connection());
        } catch (...) {
            logo.reset();
        }
        // A missing logo, a failed load and a null image end the same way: the frame is cleared
        // and the report prints without a picture.
        if (logo && !logo->isNull())
            m_ppImage2->setImage(*logo);
        else
            m_ppImage2->clear();
    }

    m_pplblProcedencia->setCaption(m_run.listaProcedenciaFiltro);

    const FilterPanel &panel = m_run.panel();
    // Pieces are appended in a fixed order, each bringing its own spaces and slash. Traseiro and
    // Dianteiro together give "Tipo Peça:  Traseiro /  Dianteiro"; with no box ticked only the
    // prompt remains.
    QString pieces = QStringLiteral("Tipo Peça: ");
    if (panel.traseiro)
        pieces += QStringLiteral(" Traseiro / ");
    if (panel.pontaAgulha)
        pieces += QStringLiteral(" Ponta de Agulha / ");
    if (panel.dianteiro)
        pieces += QStringLiteral(" Dianteiro");
    m_pplblTipoPeca->setCaption(pieces);

    showFiltersChosen();
}

QString QuartersReport::nothingFound()
{
    return QStringLiteral("Nenhum quarto encontrado para os filtros informados.");
}

void QuartersReport::showFiltersChosen()
{
    const bool nothing = m_dataSets.cds_Relatorio.isEmpty();
    m_nothingFound->setVisible(nothing);
    // Drops the row left by an earlier generation, so at most one row of filters exists.
    m_filtersChosen.clear();
    if (!nothing) {
        // The texts must be pointed back explicitly, since an earlier generation without chambers
        // may have left them on m_filtersChosen.
        for (DataText *text : m_filterTexts)
            text->setPipeline(&ppBDEPipeline1);
        return;
    }
    const FilterPanel &panel = m_run.panel();
    // The line as the chamber query writes it: "code - description", from
    // the window's list of lines.
    const qint64 id = qRound64(panel.linhaProducao);
    QString line = QString::number(id);
    const db::DataSet &lines = m_dataSets.cds_LinhaProducao;
    // A closed list or an absent field gives -1, which keeps the loop below from running at all.
    const int idField = lines.isOpen() ? lines.fieldIndex(QStringLiteral("ID_LINHA_PRODUCAO")) : -1;
    const int nameField = lines.isOpen() ? lines.fieldIndex(QStringLiteral("DESCRICAO")) : -1;
    for (int row = 0; idField >= 0 && nameField >= 0 && row < lines.recordCount(); ++row) {
        if (lines.valueAt(row, idField).toDouble() == panel.linhaProducao) {
            line += QStringLiteral(" - ") + lines.valueAt(row, nameField).toString();
            break;
        }
    }
    // A date not chosen becomes a null value instead of day zero.
    auto date = [](const std::optional<double> &day) {
        return day ? db::Value::fromDateTime(*day) : db::Value::null();
    };
    // The chamber codes of filter key 1, as the chamber query lists them.
    QStringList codes;
    // Blank entries are skipped, and the rest pass through a number, which drops spaces and
    // leading zeros: " 01", "" and "12" print as "1,12". If no code is left, the text is
    // "<Todas>".
    for (const QString &code : panel.camaras) {
        if (!code.trimmed().isEmpty())
            codes << QString::number(code.trimmed().toLongLong());
    }
    // The values must follow the order of the field names given to m_filtersChosen in the
    // constructor: line, slaughter date, base date, chambers.
    m_filtersChosen.addRow({db::Value::fromString(line), date(panel.dataAbate),
                            date(panel.dataBase),
                            db::Value::fromString(codes.isEmpty() ? QStringLiteral("<Todas>")
                                                                  : codes.join(QLatin1Char(',')))});
    m_filtersChosen.setCurrentRow(0);
    for (DataText *text : m_filterTexts)
        text->setPipeline(&m_filtersChosen);
}

// The two items sit in the page footer but are switched here, because the header prints first on a
// page and the choice is then settled when the footer is reached.
void QuartersReport::ppHeaderBand2BeforePrint()
{
    m_ppSystemVariable2->setVisible(m_run.ImprimiDataEmissao);
    m_ppLabel40->setVisible(m_run.ImprimiDataEmissao);
}

void QuartersReport::ppGroupHeaderBand2BeforePrint()
{
    // Opening comes before the callback, so a listener finds this chamber's lots and carcasses
    // ready. The test is needed because calling an empty std::function throws.
    m_dataSets.openChamber(m_run.filters());
    if (m_chamberOpened)
        m_chamberOpened();
}

void QuartersReport::ppSummaryBand4BeforePrint()
{
    m_dataSets.openResumo(m_run.filters());
}

void QuartersReport::ppSummaryBand5BeforePrint()
{
    // The codes have to be stored before the legend is opened, otherwise it would be read without
    // this summary's codes.
    CarregarLegenda();
    m_dataSets.openLegenda();
}

void QuartersReport::CarregarLegenda()
{
    db::Connection &conn = m_dataSets.connection();
    // Clears what an earlier run left under the key, so old codes do not mix with the ones
    // inserted below.
    session::DeleteClausulaIn(conn, keyLegenda);
    db::DataSet &resumo = m_dataSets.cds_Resumo;
    // The summary sub-report reads this data set's cursor: put it back.
    const int recNo = resumo.recNo();
    session::ClausulaInWriter legend(conn, keyLegenda);
    // Fetched once before the loop: the field belongs to the data set and gives the value of
    // whichever row the cursor is on.
    db::Field &code = resumo.fieldByName(QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"));
    // every row's code, repeated codes included: one row each
    for (resumo.first(); !resumo.eof(); resumo.next())
        legend.insert(db::Value::fromString(code.asString()));
    // With no current row there is no position to restore, as when the summary is empty.
    if (recNo > 0)
        resumo.setRecNo(recNo);
    // Completes the writing before the caller opens the legend; codes still held by the writer at
    // that point would be absent from it.
    legend.flush();
}

} // namespace r120::quarters
