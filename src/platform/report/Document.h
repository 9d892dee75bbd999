#pragma once

#include "platform/report/DisplayFormat.h"
#include "platform/report/Font.h"
#include "platform/report/FormatSettings.h"
#include "platform/report/OutlineNode.h"
#include "platform/report/Page.h"
#include "platform/report/PageSetup.h"
#include "platform/report/Problem.h"
#include "platform/report/TextMetrics.h"

#include <QImage>
#include <memory>
#include <vector>

namespace r120::report {

// A generated report: its pages as display lists, the fonts, images and
// formats they refer to, the outline and the problems met. Pages are added
// as they are generated; page numbers and the page count are resolved when
// a page is drawn, so the count is right once the document is complete.
class Document
{
public:
    Document();
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    const PageSetup &pageSetup() const { return m_pageSetup; }
    void setPageSetup(const PageSetup &setup) { m_pageSetup = setup; }
    const FormatSettings &formatSettings() const { return m_settings; }
    void setFormatSettings(const FormatSettings &settings) { m_settings = settings; }
    bool outlineEnabled() const { return m_outlineEnabled; }
    void setOutlineEnabled(bool on) { m_outlineEnabled = on; }
    bool thumbnailsEnabled() const { return m_thumbnailsEnabled; }
    void setThumbnailsEnabled(bool on) { m_thumbnailsEnabled = on; }
    double printDateTime() const { return m_printDateTime; } // day number
    void setPrintDateTime(double days) { m_printDateTime = days; }

    int pageCount() const { return static_cast<int>(m_pages.size()); }
    const Page &page(int index) const { return *m_pages[static_cast<size_t>(index)]; }
    Page &page(int index) { return *m_pages[static_cast<size_t>(index)]; }
    void appendPage(std::unique_ptr<Page> page);

    // Whether generation has finished (the page count is final).
    bool isComplete() const { return m_complete; }
    void setComplete(bool on) { m_complete = on; }

    int fontIndex(const Font &font); // adds the font when new
    const std::vector<Font> &fonts() const { return m_fonts; }
    TextMetrics::Face face(int fontIndex) const { return m_faces[static_cast<size_t>(fontIndex)]; }

    int addImage(const QImage &image);
    const std::vector<QImage> &images() const { return m_images; }

    int formatIndex(const QString &pattern); // adds the format when new
    const std::vector<DisplayFormat> &formats() const { return m_formats; }

    std::vector<OutlineNode> &outline() { return m_outline; }
    const std::vector<OutlineNode> &outline() const { return m_outline; }

    const std::vector<Problem> &problems() const { return m_problems; }
    void addProblem(const Problem &problem) { m_problems.push_back(problem); }

    // The WinAnsi text of a page-number item on page `pageIndex`, with the
    // left edge and width it takes in its box.
    QByteArray pageText(const DisplayItem &item, int pageIndex, float *x = nullptr,
                        float *width = nullptr) const;

private:
    PageSetup m_pageSetup;
    FormatSettings m_settings;
    bool m_outlineEnabled = true;
    bool m_thumbnailsEnabled = true;
    double m_printDateTime = 0;
    std::vector<std::unique_ptr<Page>> m_pages;
    bool m_complete = false;
    std::vector<Font> m_fonts;
    std::vector<TextMetrics::Face> m_faces;
    std::vector<QImage> m_images;
    std::vector<DisplayFormat> m_formats;
    std::vector<OutlineNode> m_outline;
    std::vector<Problem> m_problems;
};

} // namespace r120::report
