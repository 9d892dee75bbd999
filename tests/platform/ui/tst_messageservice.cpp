/*
 * Checks how MessageService passes on its requests and chooses titles and answers. While a
 * MessageRecorder lives it receives the requests and answers them; without one, and without a
 * QApplication, the default button answers. The program creates no application, so no test can
 * open a real box.
 */
#include "platform/ui/MessageRecorder.h"
#include "platform/ui/MessageService.h"

#include <QtTest>

using r120::ui::MessageRecorder;
using r120::ui::MessageRequest;
using r120::ui::MessageService;

class tst_MessageService : public QObject
{
    Q_OBJECT

private slots:
    // The default title is static; emptied after each test, it lets
    // defaultTitleFallsBackToTheApplicationName() start without one.
    void cleanup() { MessageService::setDefaultTitle(QString()); }

    void recorderRecordsAndAnswers()
    {
        MessageService::setDefaultTitle(QStringLiteral("R120"));
        MessageRecorder recorder;
        MessageService::warning(nullptr, QStringLiteral("Atenção"));
        // Serves a single question: the first one takes No, and the next finds the queue empty.
        recorder.queueAnswer(QMessageBox::No);
        QCOMPARE(MessageService::question(nullptr, QStringLiteral("Continuar?")), QMessageBox::No);
        // Queue empty: the box's default button answers.
        QCOMPARE(MessageService::question(nullptr, QStringLiteral("De novo?"),
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
                 QMessageBox::Yes);
        MessageService::information(nullptr, QStringLiteral("Pronto"));
        MessageService::error(nullptr, QStringLiteral("Falhou"));

        // Two questions and one each of warning, information and error, kept in call order: the
        // questions are at 1 and 2, the error is last.
        QCOMPARE(recorder.count(), 5);
        const MessageRequest &first = recorder.requests().at(0);
        QCOMPARE(first.icon, QMessageBox::Warning);
        QCOMPARE(first.text, QStringLiteral("Atenção"));
        QCOMPARE(first.title, QStringLiteral("R120"));
        QCOMPARE(first.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(recorder.requests().at(1).icon, QMessageBox::Question);
        // The first question named no buttons, so this also fixes Yes and No as its default
        // choice.
        QCOMPARE(recorder.requests().at(1).buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(recorder.requests().at(3).icon, QMessageBox::Information);
        QCOMPARE(recorder.last().icon, QMessageBox::Critical);
        QCOMPARE(recorder.last().text, QStringLiteral("Falhou"));
    }

    void explicitTitleIsKept()
    {
        MessageRecorder recorder;
        MessageRequest request;
        request.title = QStringLiteral("Outro título");
        request.text = QStringLiteral("x");
        MessageService::show(request);
        // No default title is set here; a request's own title must come through as given.
        QCOMPARE(recorder.last().title, QStringLiteral("Outro título"));
    }

    void defaultTitleFallsBackToTheApplicationName()
    {
        // A static setter that works without an application object.
        QCoreApplication::setApplicationName(QStringLiteral("host-program"));
        QCOMPARE(MessageService::defaultTitle(), QStringLiteral("host-program"));
        MessageService::setDefaultTitle(QStringLiteral("R120"));
        QCOMPARE(MessageService::defaultTitle(), QStringLiteral("R120"));
    }

    void recordersNestAndRestore()
    {
        MessageRecorder outer;
        {
            MessageRecorder inner;
            MessageService::information(nullptr, QStringLiteral("interno"));
            // The innermost recorder takes the request.
            QCOMPARE(inner.count(), 1);
        }
        MessageService::information(nullptr, QStringLiteral("externo"));
        // One, not two: "interno" never reached the outer recorder, which took over again when the
        // inner one was destroyed.
        QCOMPARE(outer.count(), 1);
        QCOMPARE(outer.last().text, QStringLiteral("externo"));
    }

    void withoutWidgetsTheDefaultButtonAnswers()
    {
        // No QApplication in this program: nothing can be shown, nothing
        // may block.
        QVERIFY(!QCoreApplication::instance());
        // No recorder lives in this test, so the service itself has to answer.
        QCOMPARE(MessageService::question(nullptr, QStringLiteral("?"),
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
                 QMessageBox::No);
        // A request with nothing filled in is answered with Ok.
        QCOMPARE(MessageService::show(MessageRequest {}), QMessageBox::Ok);
    }
};

QTEST_APPLESS_MAIN(tst_MessageService)
#include "tst_messageservice.moc"
