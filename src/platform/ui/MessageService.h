#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace r120::ui {

// One message box as the library asks for it.
struct MessageRequest
{
    QWidget *parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Every message box of the library goes through here, so that a test can
// answer and record them instead of a person (see MessageRecorder).
class MessageService
{
public:
    // Returns the button that closed the box.
    using Handler = std::function<QMessageBox::StandardButton(const MessageRequest &)>;

    static QMessageBox::StandardButton show(MessageRequest request);

    // One OK button each.
    static void information(QWidget *parent, const QString &text);
    static void warning(QWidget *parent, const QString &text);
    static void error(QWidget *parent, const QString &text);
    static QMessageBox::StandardButton
    question(QWidget *parent, const QString &text,
             QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // Replaces how boxes are shown; an empty handler restores the real
    // message box. Returns the handler it replaced.
    static Handler setHandler(Handler handler);

    // Title of boxes that name none; when empty, the application's name.
    static QString defaultTitle();
    static void setDefaultTitle(const QString &title);
};

} // namespace r120::ui
