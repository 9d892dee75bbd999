/*
 * Takes a report from the request to print to paper or to a PDF file. print() makes a fresh
 * QPrinter for each call, has it set up by one of three sources (an installed answer, the save
 * dialog or the print dialog) and then hands it to printOn(), which runs the caller's page
 * function and checks what came of it. Two process-wide settings steer the choice of source, and
 * an installed answer goes before both dialogs. Declining ends in false before any page is made,
 * while a failed print leaves as a ui::Error.
 */
#include "forms/ReportPrinting.h"

#include "platform/ui/Error.h"
#include "platform/ui/LibraryLocale.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <exception>

namespace r120::forms {

namespace {

ReportPrinting::DialogAnswer &dialogAnswer()
{
    // Made on the first call, so it is ready even when used during static initialization. The
    // reference gives setDialogAnswer() and print() the same object.
    static ReportPrinting::DialogAnswer answer;
    return answer;
}

// Qt's Windows print dialog refuses a PDF printer (it shows nothing and
// returns as if cancelled), so there a PDF needs a dialog of its own.
bool &saveDialogWithoutPrinter()
{
#ifdef Q_OS_WIN
    static bool on = true;
#else
    static bool on = false;
#endif
    return on;
}

bool printsToFile(const QPrinter &printer)
{
    // Either sign is enough: a PDF printer counts even while its file name is empty, and an
    // ordinary printer counts once its output has been sent to a file.
    return printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty();
}

QString targetName(const QPrinter &printer)
{
    if (printsToFile(printer))
        return QDir::toNativeSeparators(printer.outputFileName());
    return printer.printerName();
}

// Where a PDF goes when the person does not choose: the documents folder.
QString defaultPdfFile(const QString &documentName)
{
    // The location can be empty or name a folder that does not exist yet; the home folder serves
    // in both cases.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    // The name may be a window title, so characters that Windows forbids in file names become
    // dashes: "Vendas 01/02" gives "Vendas 01-02.pdf".
    QString name = documentName.isEmpty() ? QStringLiteral("Relatorio") : documentName;
    for (const QChar bad : QStringLiteral("/\\:*?\"<>|"))
        name.replace(bad, QLatin1Char('-'));
    return QDir(folder).filePath(name.trimmed() + QStringLiteral(".pdf"));
}

// The save dialog of a machine without printers: false when cancelled.
bool askPdfFile(QWidget *parent, QPrinter &printer)
{
    // print() has already put the default PDF path in the printer, so the dialog opens on that
    // folder and name.
    QFileDialog dialog(parent, QStringLiteral("Salvar relatório em PDF"), printer.outputFileName(),
                       QStringLiteral("Arquivos PDF (*.pdf)"));
    dialog.setObjectName(QStringLiteral("PdfFileDialog"));
    ui::LibraryLocale::apply(&dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets one: "vendas" is returned as "vendas.pdf".
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Salvar"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Nome do arquivo:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo:"));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Salvar em:"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    printer.setOutputFileName(dialog.selectedFiles().constFirst());
    return true;
}

} // namespace

void ReportPrinting::setDialogAnswer(DialogAnswer answer)
{
    // The answer stays in force for later calls until replaced; an empty function brings the
    // dialogs back.
    dialogAnswer() = std::move(answer);
}

void ReportPrinting::setSaveDialogWithoutPrinter(bool on)
{
    saveDialogWithoutPrinter() = on;
}

bool ReportPrinting::print(QWidget *parent, const QString &documentName, int pageCount,
                           const PrintPages &printPages)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    // Asked on each call, so a printer installed while the program runs is found the next time.
    const bool noPrinter = QPrinterInfo::availablePrinterNames().isEmpty();
    if (noPrinter) {
        // No printer here: the PDF file is what can be printed.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(defaultPdfFile(documentName));
    }
    // The condition tests whether the function is empty. An answer sees the PDF defaults set above
    // when there is no printer, and may change them.
    if (const DialogAnswer &answer = dialogAnswer()) {
        if (!answer(printer))
            return false;
    } else if (noPrinter && saveDialogWithoutPrinter()) {
        if (!askPdfFile(parent, printer))
            return false;
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("PrintDialog"));
        ui::LibraryLocale::apply(&dialog);
        dialog.setWindowTitle(QStringLiteral("Imprimir"));
        // setOptions() replaces the whole set, so what is not listed, such as printing a
        // selection, is not offered.
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                          | QAbstractPrintDialog::PrintCollateCopies
                          | QAbstractPrintDialog::PrintShowPageSize);
        // With 12 pages the range runs from 1 to 12. An unknown count (0) leaves the dialog's own
        // limits, as 1 to 0 would be no range.
        if (pageCount > 0)
            dialog.setMinMax(1, pageCount);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    printOn(printer, printPages);
    return true;
}

void ReportPrinting::printOn(QPrinter &printer, const PrintPages &printPages)
{
    // Both are read before printing, so a message names the destination as it was set up, whatever
    // the page function does to the printer.
    const bool toFile = printsToFile(printer);
    const QString target = targetName(printer);
    try {
        printPages(printer);
    } catch (const std::exception &) {
        // The engine's own reason is in English and says no more than this.
        if (toFile) {
            throw ui::Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\": verifique "
                                           "a pasta e se o arquivo está aberto em outro "
                                           "programa.")
                                .arg(target));
        }
        throw ui::Error(QStringLiteral("Não foi possível iniciar a impressão na impressora "
                                       "\"%1\": verifique se ela está ligada e disponível.")
                            .arg(target));
    }
    // A printer can fail midway without an exception, so its state is checked even after a normal
    // return.
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        throw ui::Error(QStringLiteral("A impressora \"%1\" falhou durante a impressão (desligada "
                                       "ou removida?); o relatório pode não ter sido impresso "
                                       "por inteiro.")
                            .arg(target));
    }
    if (toFile) {
        // The page function must have ended its painter by now, because Qt completes a PDF when
        // painting ends. A missing or empty file counts as a failure.
        const QFileInfo written(printer.outputFileName());
        if (!written.isFile() || written.size() == 0) {
            throw ui::Error(QStringLiteral("O arquivo \"%1\" não foi gravado por inteiro: "
                                           "verifique o espaço livre e a pasta.")
                                .arg(target));
        }
    }
}

} // namespace r120::forms
