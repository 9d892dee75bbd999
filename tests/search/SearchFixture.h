#pragma once

#include "session/DevDatabase.h"

#include "platform/ui/MessageRecorder.h"
#include "session/U_Global_Library.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

// Runs a statement that may throw; a throw fails the test with its message.
#define CHECKED(statement)                                                                         \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
        } catch (const std::exception &e_) {                                                       \
            QFAIL(qPrintable(QStringLiteral("%1 threw: %2")                                        \
                                 .arg(QStringLiteral(#statement), QString::fromUtf8(e_.what())))); \
        }                                                                                          \
    } while (false)

// The session of a search dialog test: a development database holding the
// table KORVA_MAT.LOCAL_TESTE (CODIGO, DESCRICAO, ATIVO) with the rows a
// test adds, and the session data module on it as Global_Library.
class SearchFixture
{
public:
    SearchFixture()
    {
        qputenv("R120_ROLE_PASSWORD", DevDatabase::RolePassword);
        QVERIFY(m_db.addSchema(QStringLiteral("KORVA_MAT"),
                               {QStringLiteral("CREATE TABLE LOCAL_TESTE (CODIGO NUMBER(8,0), "
                                               "DESCRICAO VARCHAR2(60), ATIVO NUMBER(1,0))")}));
        m_module = std::make_unique<r120::session::TGlobal_Library>();
        r120::db::Connection &c = m_module->DBXConnection;
        c.setDatabase(m_db.setting());
        c.setUserName(QLatin1String(DevDatabase::User));
        c.setPassword(QLatin1String(DevDatabase::Password));
        r120::session::Global_Library = m_module.get();
    }
    ~SearchFixture() { r120::session::Global_Library = nullptr; }

    // Adds a row; an empty description is stored as null.
    bool local(int codigo, const QString &descricao, int ativo = 1)
    {
        QString texto = descricao;
        texto.replace(QLatin1Char('\''), QLatin1String("''"));
        return m_db.addSchema(
            QStringLiteral("KORVA_MAT"),
            {QStringLiteral("INSERT INTO LOCAL_TESTE VALUES (%1, %2, %3)")
                 .arg(codigo)
                 .arg(descricao.isNull() ? QStringLiteral("NULL")
                                         : QLatin1Char('\'') + texto + QLatin1Char('\''))
                 .arg(ativo)});
    }

    // The rows most cases use (code, description, active):
    //   1 NORTE, 2 SUL, 3 LESTE (inactive), 4 OESTE, 5 null, 6 café, 7 d'água,
    //   8 SUDESTE (inactive).
    bool eightPlaces()
    {
        return local(1, QStringLiteral("NORTE")) && local(2, QStringLiteral("SUL"))
            && local(3, QStringLiteral("LESTE"), 0) && local(4, QStringLiteral("OESTE"))
            && local(5, QString()) && local(6, QStringLiteral("café"))
            && local(7, QStringLiteral("d'água")) && local(8, QStringLiteral("SUDESTE"), 0);
    }

    // Drops the table under an open session: the next statement on it fails
    // on the server.
    bool dropTable()
    {
        return m_db.addSchema(QStringLiteral("KORVA_MAT"),
                              {QStringLiteral("DROP TABLE LOCAL_TESTE")});
    }

private:
    DevDatabase m_db;
    std::unique_ptr<r120::session::TGlobal_Library> m_module;
};

// Runs `body` once the modal dialog is showing and its show-time work is
// done; a dialog still open afterwards is cancelled, so that a failing test
// never hangs. Stops when it goes out of scope.
class WhileShown
{
public:
    WhileShown(QDialog *dialog, std::function<void()> body)
        : m_dialog(dialog)
        , m_body(std::move(body))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    bool ran() const { return m_ran; }

private:
    void poll()
    {
        if (!m_dialog || !m_dialog->isVisible())
            return;
        m_timer.stop();
        // Two turns of the loop: the dialog's own show-time step is queued.
        QTimer::singleShot(0, m_dialog, [this] {
            QTimer::singleShot(0, m_dialog, [this] {
                m_ran = true;
                m_body();
                if (m_dialog && m_dialog->isVisible())
                    m_dialog->reject();
            });
        });
    }

    QPointer<QDialog> m_dialog;
    std::function<void()> m_body;
    QTimer m_timer;
    bool m_ran = false;
};
