#pragma once

#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "platform/report/TablePipeline.h"

#include <QImage>
#include <functional>
#include <optional>
#include <vector>

namespace r120::report {
class Image;
class Label;
class DataText;
class SubReport;
} // namespace r120::report

namespace r120::quarters {

class QuartersDataSets;
class QuartersRun;

// The printed R120 report "ppRel": one page group per chamber of
// cds_Relatorio (header with times, carcass count and traced lots, then the
// chamber's carcasses by slaughter lot with lot totals), then the summary by
// chamber with its legend on a new page. Components carry their given names
// so the window and the tests find them with ppRel().find<T>(name).
//
// The band events read the run's state (dates, flags, the destination list,
// the piece check boxes, ImprimiDataEmissao) and re-open the data sets as
// the report walks the chambers.
class QuartersReport
{
public:
    using LogoSource = std::function<std::optional<QImage>()>;

    QuartersReport(QuartersDataSets &dataSets, const QuartersRun &run);
    ~QuartersReport();
    QuartersReport(const QuartersReport &) = delete;
    QuartersReport &operator=(const QuartersReport &) = delete;

    report::Report &ppRel() { return m_ppRel; }
    const report::Report &ppRel() const { return m_ppRel; }

    // Where the header's logo comes from; the session company's logo of the
    // data sets' connection unless set otherwise.
    void setLogoSource(LogoSource source) { m_logoSource = std::move(source); }
    // The logo image's tag: 0 until the logo was loaded once for this
    // report object.
    int logoTag() const { return m_ppImage2Tag; }

    // Band events.
    void ppRelBeforePrint();
    void ppHeaderBand2BeforePrint();
    void ppGroupHeaderBand2BeforePrint();
    void ppSummaryBand4BeforePrint();
    void ppSummaryBand5BeforePrint();
    // Key 5 := the classification code of every summary row.
    void CarregarLegenda();

    // Piece columns of the carcass rows: label numbers (as stored) or
    // piece counts.
    void showLabelNumbers(bool on);

    // Called each time a chamber's header has opened its lots and carcass
    // rows (once per chamber), while the report generates; empty: none.
    void setChamberOpened(std::function<void()> callback) { m_chamberOpened = std::move(callback); }

    report::DataSetPipeline ppBDEPipeline1; // chambers
    report::DataSetPipeline ppBDEPipeline2; // carcasses of the chamber
    report::DataSetPipeline ppBDEPipeline3; // legend
    report::DataSetPipeline ppBDEPipeline4; // summary
    report::DataSetPipeline ppBDEPipeline5; // traced lots of the chamber

    // The message of a run that found no chamber, under the page header.
    static QString nothingFound();

private:
    void buildPageHeader();
    void buildChamberGroup();
    void buildCarcassList(report::SubReport &sub);
    void buildPageFooter();
    void buildSummary();
    void buildLegend(report::SubReport &sub);
    // With no chamber row to read them from, the page header shows the
    // filters as the run chose them, and the message says nothing was
    // found; with rows, both as designed.
    void showFiltersChosen();

    QuartersDataSets &m_dataSets;
    const QuartersRun &m_run;
    report::Report m_ppRel;
    LogoSource m_logoSource;
    std::function<void()> m_chamberOpened;
    int m_ppImage2Tag = 0;

    report::Image *m_ppImage2 = nullptr;
    report::Label *m_pplblProcedencia = nullptr;
    std::vector<report::DataText *> m_filterTexts; // header fields of the chamber row
    report::TablePipeline m_filtersChosen; // the same fields, from the run's panel
    report::Label *m_nothingFound = nullptr;
    report::Label *m_pplblTipoPeca = nullptr;
    report::Label *m_ppLabel40 = nullptr;
    report::ReportObject *m_ppSystemVariable2 = nullptr;
};

} // namespace r120::quarters
