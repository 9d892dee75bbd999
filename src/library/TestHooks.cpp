#include "forms/U_Preview7.h"
#include "library/Exports.h"
#include "platform/db/DataSet.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/DriverCalls.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/OracleFunctions.h"
#include "platform/report/Document.h"
#include "platform/report/Viewer.h"
#include "platform/ui/Error.h"
#include "platform/ui/MessageService.h"
#include "reports/quarters/window/QuartersExport.h"
#include "reports/quarters/window/U_RDisponibilidadeQuartos.h"
#include "session/U_Global_Library.h"

#include <QPrinter>
#include <QTextCodec>
#include <cmath>
#include <string>

// Test hooks of the test build (libr120-test.so, target r120_testbuild),
// never of the shipped library. Their names begin with r120_test_, which the
// test build's version script (r120-test.map) exports.

// Lets an end-to-end test that loads the library like a host read the
// session's state. It runs `sql` on
// Global_Library->DBXConnection and returns the first row's values joined
// by '|' (NULL for a null, "<no rows>" for an empty result), in UTF-8; the
// text lives until the next call. Failures leave it as exceptions, like the
// exports'.

extern "C" R120_EXPORT const char *r120_test_session_query(const char *sql)
{
    static std::string result;
    using r120::session::Global_Library;
    if (!Global_Library)
        throw r120::ui::Error(QStringLiteral("Global_Library does not exist"));
    r120::db::Query query(Global_Library->DBXConnection);
    query.setSql(QString::fromUtf8(sql ? sql : ""));
    const r120::db::ResultSet rows = query.fetchAll();
    if (rows.rows.empty()) {
        result = "<no rows>";
        return result.c_str();
    }
    QStringList values;
    for (const r120::db::Value &v : rows.rows.front())
        values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
    result = values.join(QLatin1Char('|')).toStdString();
    return result.c_str();
}

// Test hooks for the R120 window, end to end.
//
// r120_test_record_messages(1) answers every message box of the library
// with its default button (OK) and records it; 0 restores the real boxes.
// r120_test_take_messages() returns the recorded texts, one per line, in
// UTF-8, and forgets them; the text lives until the next call.

namespace {
QStringList &recordedMessages()
{
    static QStringList messages;
    return messages;
}
} // namespace

extern "C" R120_EXPORT void r120_test_record_messages(int on)
{
    recordedMessages().clear();
    if (!on) {
        r120::ui::MessageService::setHandler({});
        return;
    }
    r120::ui::MessageService::setHandler([](const r120::ui::MessageRequest &request) {
        recordedMessages() << request.text;
        return request.defaultButton != QMessageBox::NoButton ? request.defaultButton
                                                              : QMessageBox::Ok;
    });
}

extern "C" R120_EXPORT const char *r120_test_take_messages()
{
    static std::string result;
    result = recordedMessages().join(QLatin1Char('\n')).toStdString();
    recordedMessages().clear();
    return result.c_str();
}

// The development server's clock (SYSDATE) and the computer's clock as the
// export reads it, fixed at the given day numbers; NaN gives the real one
// back.
extern "C" R120_EXPORT void r120_test_set_clocks(double server, double local)
{
    if (std::isnan(server))
        r120::db::sqlite::setServerClock({});
    else
        r120::db::sqlite::setServerClock([server] { return server; });
    if (std::isnan(local))
        r120::quarters::QuartersExport::setLocalClock({});
    else
        r120::quarters::QuartersExport::setLocalClock([local] { return local; });
}

// "Imprime" of the R120 window prints to this PDF file instead of the
// default printer; null or empty restores the default printer.
extern "C" R120_EXPORT void r120_test_set_print_file(const char *path)
{
    const QString file = QString::fromUtf8(path ? path : "");
    if (file.isEmpty()) {
        r120::quarters::TF_RDisponibilidadeQuartos::setPrinterSetup({});
        return;
    }
    r120::quarters::TF_RDisponibilidadeQuartos::setPrinterSetup([file](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    });
}

// The texts of the open preview window's pages in drawing order, one per
// line, pages separated by a form feed, in UTF-8 ("<no preview>" when no
// preview window is open, "<no document>" until generation is complete).
extern "C" R120_EXPORT const char *r120_test_preview_texts()
{
    static std::string result;
    const r120::forms::TCF_Preview7 *preview = r120::forms::CF_Preview7;
    if (!preview) {
        result = "<no preview>";
        return result.c_str();
    }
    const std::shared_ptr<r120::report::Document> document = preview->ppViewer1->document();
    if (!document || !document->isComplete()) {
        result = "<no document>";
        return result.c_str();
    }
    QTextCodec *winAnsi = QTextCodec::codecForName("Windows-1252");
    QStringList pages;
    for (int i = 0; i < document->pageCount(); ++i) {
        const r120::report::DisplayList &list = document->page(i).content();
        QStringList texts;
        for (const r120::report::DisplayItem &item : list.items()) {
            if (item.type == r120::report::DisplayItem::Type::Text)
                texts << winAnsi->toUnicode(list.text(item));
        }
        pages << texts.join(QLatin1Char('\n'));
    }
    result = pages.join(QLatin1Char('\f')).toStdString();
    return result.c_str();
}

// Fault injection. r120_test_fail_driver_call(n) counts, from now on, the
// calls the driver makes to the database engine (connect, prepare, bind,
// step, fetch) and fails call number n (counted from 1) with a database
// error "[R120] injected failure: call N (kind)"; 0 only counts, -1 stops
// counting. r120_test_driver_calls() returns the calls counted since.
// r120_test_live_queries() and r120_test_live_datasets() return how many
// queries and data sets exist.

namespace {
long long driverCalls = 0;
long long failingCall = 0;

void countDriverCall(r120::db::DriverCall call)
{
    ++driverCalls;
    if (driverCalls != failingCall)
        return;
    throw r120::db::DatabaseError(r120::db::ErrorCategory::General, 0,
                                  QStringLiteral("[R120] injected failure: call %1 (%2)")
                                      .arg(driverCalls)
                                      .arg(QLatin1String(r120::db::driverCallName(call))));
}
} // namespace

extern "C" R120_EXPORT void r120_test_fail_driver_call(long long n)
{
    driverCalls = 0;
    failingCall = n;
    r120::db::setDriverCallObserver(n < 0 ? nullptr : countDriverCall);
}

extern "C" R120_EXPORT long long r120_test_driver_calls()
{
    return driverCalls;
}

extern "C" R120_EXPORT int r120_test_live_queries()
{
    return r120::db::Query::liveCount();
}

extern "C" R120_EXPORT int r120_test_live_datasets()
{
    return r120::db::DataSet::liveCount();
}

#if defined(R120_REPORT_ENTRY_SYMBOL)
// Test hook: the modal flag that Ex_F_RDisponibilidadeQuartos hands on to
// its body, so that a test calling the export through the host's
// register convention can see the low byte of EDX arrive. The link routes
// the export's call to its body through recordReportFlag (ld --wrap, see
// CMakeLists.txt); r120_test_take_report_flag returns the last flag, or -1
// when no call came since the last look.

namespace {
int lastReportFlag = -1;
} // namespace

void moduleReportEntry(int modal) __asm__("__real_" R120_REPORT_ENTRY_SYMBOL);
void recordReportFlag(int modal) __asm__("__wrap_" R120_REPORT_ENTRY_SYMBOL);

void recordReportFlag(int modal)
{
    lastReportFlag = modal;
    moduleReportEntry(modal);
}

extern "C" R120_EXPORT int r120_test_take_report_flag()
{
    const int flag = lastReportFlag;
    lastReportFlag = -1;
    return flag;
}
#endif
