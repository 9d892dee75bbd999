#pragma once

#include <functional>
#include <memory>

namespace r120::report {

class Document;
class Report;

// Turns a report into pages, one page per step, so that a viewer can show
// the first page while the rest are still to come. Band callbacks and
// pipelines run on the calling thread, inside step(); an exception they
// throw ends the generation and propagates to the caller.
//
//     Generator gen(report);
//     while (gen.step()) { }          // or Generator::generate(report)
//     PdfDevice::write(*gen.document(), "out.pdf");
class Generator
{
public:
    using PageReady = std::function<void(int pageIndex)>;

    explicit Generator(Report &report);
    ~Generator();
    Generator(const Generator &) = delete;
    Generator &operator=(const Generator &) = delete;

    // Called after each page is added to the document.
    void setPageReady(PageReady callback);

    // Generates the next page; false once the report is complete.
    bool step();
    // Generates every remaining page.
    void run();
    bool isFinished() const;

    // The document being generated; pages appear in it step by step.
    std::shared_ptr<Document> document() const;

    static std::shared_ptr<Document> generate(Report &report);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace r120::report
