#include "forms/ReportPrinting.h"

#include "platform/ui/Error.h"
#include "platform/ui/LibraryLocale.h"

#include <QDir>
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
    static ReportPrinting::DialogAnswer answer;
    return answer;
}

bool printsToFile(const QPrinter &printer)
{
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
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QString name = documentName.isEmpty() ? QStringLiteral("Relatorio") : documentName;
    for (const QChar bad : QStringLiteral("/\\:*?\"<>|"))
        name.replace(bad, QLatin1Char('-'));
    return QDir(folder).filePath(name.trimmed() + QStringLiteral(".pdf"));
}

} // namespace

void ReportPrinting::setDialogAnswer(DialogAnswer answer)
{
    dialogAnswer() = std::move(answer);
}

bool ReportPrinting::print(QWidget *parent, const QString &documentName, int pageCount,
                           const PrintPages &printPages)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        // No printer here: the dialog offers the PDF file.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(defaultPdfFile(documentName));
    }
    if (const DialogAnswer &answer = dialogAnswer()) {
        if (!answer(printer))
            return false;
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("PrintDialog"));
        ui::LibraryLocale::apply(&dialog);
        dialog.setWindowTitle(QStringLiteral("Imprimir"));
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                          | QAbstractPrintDialog::PrintCollateCopies
                          | QAbstractPrintDialog::PrintShowPageSize);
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
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        throw ui::Error(QStringLiteral("A impressora \"%1\" falhou durante a impressão (desligada "
                                       "ou removida?); o relatório pode não ter sido impresso "
                                       "por inteiro.")
                            .arg(target));
    }
    if (toFile) {
        const QFileInfo written(printer.outputFileName());
        if (!written.isFile() || written.size() == 0) {
            throw ui::Error(QStringLiteral("O arquivo \"%1\" não foi gravado por inteiro: "
                                           "verifique o espaço livre e a pasta.")
                                .arg(target));
        }
    }
}

} // namespace r120::forms
