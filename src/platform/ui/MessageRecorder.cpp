/*
 * Swaps a handler that captures this object into MessageService and puts the old one back on
 * destruction, so nested recorders must be destroyed in reverse order of creation.
 */
#include "platform/ui/MessageRecorder.h"

namespace r120::ui {

MessageRecorder::MessageRecorder()
{
    m_previous = MessageService::setHandler([this](const MessageRequest &request) {
        m_requests << request;
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        return request.defaultButton != QMessageBox::NoButton ? request.defaultButton
                                                              : QMessageBox::Ok;
    });
}

MessageRecorder::~MessageRecorder()
{
    MessageService::setHandler(std::move(m_previous));
}

} // namespace r120::ui
