#pragma once

#include <functional>
#include <string>

namespace r120::report {

// Deflates a page's finished content stream and puts it into libharu's page
// (an HPDF_Page, passed untyped: the page record is libharu's internal type,
// which its DLL header hides behind a void handle). Returns libharu's status
// of the write (HPDF_OK when it succeeded).
unsigned long writeDeflatedContents(void *page, const std::string &content);

enum class PageResource { Font, Image };

// The name (F1, X2...) under which a font or an image of the document
// stands in the page's resources, for the page's content stream; the
// resource is added to the page when it is not there yet. `use` makes
// libharu add it through a public call (setting the font, drawing the
// image): libharu's DLL exports no call that only gives the name, so there
// the call runs with the page's stream muted and the name is read from the
// page's resource dictionary. Null when libharu failed (its error handler
// has the reason).
const char *pageResourceName(void *page, void *resource, PageResource kind,
                             const std::function<void()> &use);

} // namespace r120::report
