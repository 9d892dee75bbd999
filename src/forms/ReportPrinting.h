#pragma once

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace r120::forms {

// Printing a report as a person does it from a report window or the
// preview: the print dialog (printer, copies, page range, or a PDF file),
// then the pages. With no printer installed the dialog offers the PDF file;
// where the platform's print dialog takes installed printers only (Windows),
// a save dialog asks for the PDF file instead. Every failure reaches the
// user in Portuguese.
class ReportPrinting
{
public:
    // Sends the pages to the printer the dialog set up; may throw.
    using PrintPages = std::function<void(QPrinter &)>;
    // Stands in for the person at the dialog (a scheduled or tested run):
    // sets the printer up and says whether to print. Empty: the real dialog.
    using DialogAnswer = std::function<bool(QPrinter &)>;

    // Shows the dialog over `parent` for a document of `pageCount` pages (0:
    // not known yet) and prints with `printPages` when accepted. False when
    // cancelled: nothing is printed and nothing changes. A printer that
    // cannot start, or fails or goes away while printing, and a PDF file
    // that cannot be written raise ui::Error with a Portuguese message
    // naming the printer or file.
    static bool print(QWidget *parent, const QString &documentName, int pageCount,
                      const PrintPages &printPages);

    // What print() does after the dialog, for a printer already set up.
    static void printOn(QPrinter &printer, const PrintPages &printPages);

    static void setDialogAnswer(DialogAnswer answer);

    // Whether a machine without printers asks for the PDF file in a save
    // dialog rather than in the print dialog: on Windows by default; tests
    // turn it on to take that road anywhere.
    static void setSaveDialogWithoutPrinter(bool on);
};

} // namespace r120::forms
