#pragma once

// What the form framework's tests share: a report of many pages that counts
// its generations and can fail, and a way to act inside a modal showing.

#include "platform/report/DataText.h"
#include "platform/report/Report.h"
#include "platform/report/SystemVariable.h"
#include "platform/report/TablePipeline.h"
#include "platform/ui/Error.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace r120::forms::test {

// One row per page, `pages` pages, with the page number in the footer.
struct PagedReport
{
    report::TablePipeline rows {QStringList {"T"}};
    report::Report report;
    int generations = 0;
    // The next generations that fail, as a database error in a data
    // pipeline would.
    int failures = 0;

    explicit PagedReport(int pages)
    {
        for (int i = 0; i < pages; ++i)
            rows.addRow({db::Value::fromString(QStringLiteral("Página de dados %1").arg(i + 1))});
        report.setPipeline(&rows);
        report.setBeforePrint([this](report::Report &) {
            ++generations;
            if (failures > 0) {
                --failures;
                throw ui::Error(
                    QStringLiteral("ORA-03113: fim de arquivo no canal de comunicação"));
            }
        });
        auto &detail = report.addBand(report::Band::Type::Detail, "detail", 200);
        detail.setStartsNewPage(true);
        detail.add<report::DataText>("text", "T").setGeometry(0, 0, 80, 10);
        report.addBand(report::Band::Type::PageFooter, "footer", 5)
            .add<report::SystemVariable>("page")
            .setGeometry(100, 0, 90, 5);
    }
};

// Runs `action` with the modal window once one is shown and `ready` says
// so (polling the event loop that the modal showing runs). The action must
// not wait for the window itself: it may run inside an event loop that the
// window runs. A failed check inside `action` must still close the window,
// so callers close it in a guard.
inline void whenModal(std::function<void(QWidget *)> action,
                      std::function<bool(QWidget *)> ready = {})
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action, ready] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || (ready && !ready(modal)))
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

// Answers a print dialog (the platform's own) as a person printing to a
// PDF file does: chooses the PDF entry of the printer list, types the file
// name and presses the dialog's print button. False when `modal` is no
// print dialog.
inline bool printToPdfFile(QWidget *modal, const QString &file)
{
    auto *dialog = qobject_cast<QDialog *>(modal);
    if (!dialog || !QByteArray(modal->metaObject()->className()).contains("PrintDialog"))
        return false;
    auto *printers = modal->findChild<QComboBox *>(QStringLiteral("printers"));
    auto *fileName = modal->findChild<QLineEdit *>(QStringLiteral("filename"));
    if (!printers || !fileName) {
        dialog->reject();
        return false;
    }
    // the PDF entry is the list's last, after the printers
    printers->setCurrentIndex(printers->count() - 1);
    fileName->setText(file);
    dialog->accept();
    return true;
}

// Closes a window when it goes out of scope.
class CloseOnExit
{
public:
    explicit CloseOnExit(QWidget *w)
        : m_w(w)
    {
    }
    ~CloseOnExit()
    {
        if (m_w)
            m_w->close();
    }
    CloseOnExit(const CloseOnExit &) = delete;
    CloseOnExit &operator=(const CloseOnExit &) = delete;

private:
    QPointer<QWidget> m_w;
};

} // namespace r120::forms::test
