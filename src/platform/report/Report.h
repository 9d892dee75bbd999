#pragma once

#include "platform/report/FormatSettings.h"
#include "platform/report/PageSetup.h"
#include "platform/report/Problem.h"
#include "platform/report/ReportBody.h"

#include <functional>

namespace r120::report {

// A banded report: page setup, the main pipeline, bands (title, page header,
// group headers, detail, group footers, page footer, summary), groups and
// the objects in the bands, sub-reports included. Generator turns it into
// pages; the devices draw them.
class Report : public ReportBody
{
public:
    using Callback = std::function<void(Report &)>;
    using ProblemHandler = std::function<void(const Problem &)>;

    explicit Report(QString name = QString());
    ~Report() override;

    PageSetup &pageSetup() { return m_pageSetup; }
    const PageSetup &pageSetup() const { return m_pageSetup; }

    // Separators and names for display formats and system variables;
    // pt-BR unless set otherwise.
    FormatSettings &formatSettings() { return m_settings; }
    const FormatSettings &formatSettings() const { return m_settings; }

    // Runs once at the start of each generation, before the pipeline opens.
    const Callback &beforePrint() const { return m_beforePrint; }
    void setBeforePrint(Callback callback) { m_beforePrint = std::move(callback); }

    // Runs once when a generation that started ends, however it ends: its
    // last page made, a failure, or its generator let go before the last
    // page (a preview closed early). It must not throw.
    const Callback &afterGeneration() const { return m_afterGeneration; }
    void setAfterGeneration(Callback callback) { m_afterGeneration = std::move(callback); }

    // Called once for each distinct problem found while generating (the
    // generated document lists them too).
    const ProblemHandler &problemHandler() const { return m_problemHandler; }
    void setProblemHandler(ProblemHandler handler) { m_problemHandler = std::move(handler); }

    // An outline of groups and pages for the viewer and the PDF bookmarks;
    // page thumbnails in the viewer.
    bool outlineEnabled() const { return m_outline; }
    void setOutlineEnabled(bool on) { m_outline = on; }
    bool thumbnailsEnabled() const { return m_thumbnails; }
    void setThumbnailsEnabled(bool on) { m_thumbnails = on; }

private:
    PageSetup m_pageSetup;
    FormatSettings m_settings = FormatSettings::ptBR();
    Callback m_beforePrint;
    Callback m_afterGeneration;
    ProblemHandler m_problemHandler;
    bool m_outline = true;
    bool m_thumbnails = true;
};

} // namespace r120::report
