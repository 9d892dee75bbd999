#pragma once

#include "platform/db/Connection.h"

#include <QObject>
#include <QString>

namespace r120::session {

// The session data module: the library's database connections, the session
// set-up run each time the main connection opens, the company switch and
// the daily log. One instance, named Global_Library, lives from the
// library's load to LibExit; every data set and command of the library runs
// on its DBXConnection.
class TGlobal_Library : public QObject
{
    Q_OBJECT
public:
    explicit TGlobal_Library(QObject *owner = nullptr);
    ~TGlobal_Library() override;

    // The main connection; database, user and password come from DBSyncXE.
    db::Connection DBXConnection;
    // The second connection, prepared by its before-connect step; nothing
    // in this library opens it.
    db::Connection SQLconectionThreads;

    // Offline mode: no session set-up on the main connection, and the second
    // connection logs in with the offline account.
    bool ePDVOFFLine() const { return FePDVOFFLine; }
    void setEPDVOFFLine(bool on) { FePDVOFFLine = on; }

    // Makes the code the working company of the main connection's session.
    void SetEmpresa(double codigo_empresa);
    // Appends to today's log file in the folder LogPDV beside the host's
    // executable; `Nome` chooses the file (empty: "Notificacoes_").
    void SaveLog(const QString &msg, const QString &Nome);
    static QString logFolder();

    // Handlers of the data module's components.
    void FormCreate(QObject *Sender);
    void DBXConnectionAfterConnect(db::Connection &Sender);
    void SQLconectionThreadsBeforeConnect(db::Connection &Sender);

    // The company code that the session set-up reads from a connection's
    // "DEFAULT COMPANY": the number written with the regional decimal
    // separator, 0 when missing, empty or not a number.
    static double defaultCompany(const db::Connection &connection);

private:
    bool FePDVOFFLine = false;
};

// The one instance; empty before load and after LibExit.
extern TGlobal_Library *Global_Library;

} // namespace r120::session
