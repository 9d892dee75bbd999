#pragma once

#include "platform/ui/MessageService.h"

#include <QList>

namespace r120::ui {

// Answers and records every message box while it lives, for tests: each
// box is answered with the next queued answer, or with its default button
// (OK when it has none) once the queue is empty. Restores the previous
// handler when destroyed.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    void queueAnswer(QMessageBox::StandardButton answer) { m_answers << answer; }

    const QList<MessageRequest> &requests() const { return m_requests; }
    int count() const { return m_requests.size(); }
    const MessageRequest &last() const { return m_requests.last(); }
    void clear() { m_requests.clear(); }

private:
    QList<MessageRequest> m_requests;
    QList<QMessageBox::StandardButton> m_answers;
    MessageService::Handler m_previous;
};

} // namespace r120::ui
