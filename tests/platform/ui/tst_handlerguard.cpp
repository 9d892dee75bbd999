/*
 * Checks that HandlerGuard keeps exceptions inside a handler and turns them into message boxes.
 * The guard is tried in three places: called directly with run(), wrapped around a slot with
 * wrap(), and inside an overridden event handler. In each test a MessageRecorder is created first;
 * it takes the requests in place of real boxes, so the tests can count them and read their texts.
 */
#include "platform/ui/Error.h"
#include "platform/ui/HandlerGuard.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/ui/SilentAbort.h"

#include <QLineEdit>
#include <QtTest>
#include <stdexcept>

using r120::ui::Error;
using r120::ui::HandlerGuard;
using r120::ui::MessageRecorder;
using r120::ui::SilentAbort;

namespace {

// A signal with two arguments, to show that a wrapped slot receives both.
class Emitter : public QObject
{
    Q_OBJECT
signals:
    void changed(int value, const QString &text);
};

// An edit whose key handler fails on a digit.
class FailingEdit : public QLineEdit
{
protected:
    // The guard sits inside the override because Qt does not support exceptions passing through
    // its event delivery. For "1" the throw comes before the base class is called, so the
    // character is never inserted.
    void keyPressEvent(QKeyEvent *event) override
    {
        HandlerGuard::run([&] {
            if (event->text() == QLatin1String("1"))
                throw Error(QStringLiteral("Tecla recusada"));
            QLineEdit::keyPressEvent(event);
        });
    }
};

} // namespace

class tst_HandlerGuard : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data()
    {
        QTest::addColumn<int>("kind");
        // What run() returns: true only when the handler reached its end.
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QString>("message"); // empty: no box
        QTest::newRow("no exception") << 0 << true << QString();
        QTest::newRow("silent abort") << 1 << false << QString();
        QTest::newRow("library error") << 2 << false << QStringLiteral("Informe a data de abate.");
        // Database errors and other standard exceptions carry UTF-8 texts.
        QTest::newRow("standard exception")
            << 3 << false << QStringLiteral("ORA-00942: tabela não existe");
        QTest::newRow("anything else") << 4 << false << QStringLiteral("Erro desconhecido.");
    }
    void outcomes()
    {
        QFETCH(int, kind);
        QFETCH(bool, finished);
        QFETCH(QString, message);
        MessageRecorder recorder;
        // Each kind throws a different type, so each row meets another branch of the guard; kind 0
        // falls to the default and throws nothing.
        const bool result = HandlerGuard::run([&] {
            switch (kind) {
            case 1:
                throw SilentAbort();
            case 2:
                throw Error(QStringLiteral("Informe a data de abate."));
            case 3:
                // toStdString() gives UTF-8, so the "ã" shows whether the guard decodes what() as
                // UTF-8.
                throw std::runtime_error(
                    QStringLiteral("ORA-00942: tabela não existe").toStdString());
            case 4:
                // An int has no text to show, so the guard must supply a general message.
                throw 42;
            default:
                break;
            }
        });
        QCOMPARE(result, finished);
        // A silent abort shows no box, yet run() still returns false; only the return value tells
        // it from success.
        if (message.isEmpty()) {
            QCOMPARE(recorder.count(), 0);
        } else {
            QCOMPARE(recorder.count(), 1);
            QCOMPARE(recorder.last().text, message);
            QCOMPARE(recorder.last().icon, QMessageBox::Critical);
            QCOMPARE(recorder.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
    }

    void wrappedSlotGetsTheSignalsArguments()
    {
        MessageRecorder recorder;
        Emitter emitter;
        int seen = 0;
        QString text;
        QObject::connect(&emitter, &Emitter::changed, &emitter,
                         HandlerGuard::wrap([&](int value, const QString &t) {
                             // Both values are stored before the throw, so the second emit shows
                             // that the slot did run, with -2, before it failed.
                             seen = value;
                             text = t;
                             if (value < 0)
                                 throw Error(QStringLiteral("negativo: %1").arg(value));
                         }));
        emit emitter.changed(5, QStringLiteral("cinco"));
        QCOMPARE(seen, 5);
        QCOMPARE(text, QStringLiteral("cinco"));
        QCOMPARE(recorder.count(), 0);
        // Sender and receiver share a thread, so the slot runs within the emit and an exception
        // leaving it would come out here.
        emit emitter.changed(-2, QStringLiteral("x")); // must not leave the slot
        QCOMPARE(seen, -2);
        QCOMPARE(recorder.count(), 1);
        QCOMPARE(recorder.last().text, QStringLiteral("negativo: -2"));
    }

    void eventHandlerFailureIsShownAndTheLoopGoesOn()
    {
        MessageRecorder recorder;
        FailingEdit edit;
        edit.show();
        // Sends three separate key presses. "b" after the refused "1" shows that the edit goes on
        // working.
        QTest::keyClicks(&edit, QStringLiteral("a1b"));
        QCOMPARE(edit.text(), QStringLiteral("ab"));
        QCOMPARE(recorder.count(), 1);
        QCOMPARE(recorder.last().text, QStringLiteral("Tecla recusada"));
    }
};

QTEST_MAIN(tst_HandlerGuard)
#include "tst_handlerguard.moc"
