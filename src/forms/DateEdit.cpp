#include "forms/DateEdit.h"

#include "forms/FormStyle_p.h"
#include "platform/ui/Error.h"
#include "platform/ui/HandlerGuard.h"
#include "platform/ui/LibraryLocale.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>

namespace r120::forms {

namespace {

constexpr char blankText[] = "__/__/____";

// The calendar page drawn as the button's image.
QIcon calendarIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(QRect(2, 3, 12, 3), navy());
    p.setPen(QColor(120, 120, 120));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            p.drawPoint(x, y);
    return QIcon(pixmap);
}

// A whole date pasted in one of the ways people write it; null otherwise.
// The day-first forms come before the year-first one.
struct WrittenDate
{
    bool matched = false;
    int day = 0;
    int month = 0;
    int year = 0;
};

WrittenDate writtenDate(const QString &text)
{
    static const QRegularExpression dayFirst(
        QStringLiteral("^(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{4})$"));
    static const QRegularExpression yearFirst(
        QStringLiteral("^(\\d{4})([/.-])(\\d{1,2})\\2(\\d{1,2})$"));
    WrittenDate d;
    QRegularExpressionMatch m = dayFirst.match(text);
    if (m.hasMatch()) {
        d = {true, m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
        return d;
    }
    m = yearFirst.match(text);
    if (m.hasMatch())
        d = {true, m.captured(4).toInt(), m.captured(3).toInt(), m.captured(1).toInt()};
    return d;
}

} // namespace

DateEdit::DateEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99/99/9999;_"));
    setAcceptDrops(false);
    QAction *button = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    button->setObjectName(QStringLiteral("calendarButton"));
    button->setToolTip(QStringLiteral("Calendário"));
    connect(button, &QAction::triggered, this,
            ui::HandlerGuard::wrap([this](bool) { showCalendar(); }));
}

DateEdit::~DateEdit() = default;

bool DateEdit::isBlank() const
{
    return displayText() == QLatin1String(blankText);
}

QDate DateEdit::date() const
{
    static const QRegularExpression whole(QStringLiteral("^(\\d\\d)/(\\d\\d)/(\\d{4})$"));
    const QRegularExpressionMatch m = whole.match(displayText());
    if (!m.hasMatch())
        return QDate();
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    return d.isValid() && d.year() >= 1 ? d : QDate();
}

void DateEdit::setDate(const QDate &date)
{
    if (date.isValid() && date.year() >= 1 && date.year() <= 9999)
        setText(date.toString(QStringLiteral("dd/MM/yyyy")));
    else
        setText(QString());
}

void DateEdit::checkDate() const
{
    if (isBlank() || date().isValid())
        return;
    // the platform's own conversion error, naming the text as it stands
    throw ui::Error(QStringLiteral("'%1' is not a valid date").arg(displayText()));
}

void DateEdit::pasteText(const QString &pasted)
{
    const QString text = pasted.trimmed();
    const WrittenDate written = writtenDate(text);
    if (written.matched) {
        // A whole date: the box holds exactly it, or its digits as they
        // were written when it is no date, which the leave check refuses.
        setText(QStringLiteral("%1%2%3")
                    .arg(written.day, 2, 10, QLatin1Char('0'))
                    .arg(written.month, 2, 10, QLatin1Char('0'))
                    .arg(written.year, 4, 10, QLatin1Char('0')));
        return;
    }
    // Anything else: its digits, from the caret, as if typed.
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    if (digits.isEmpty())
        return;
    for (const QChar c : digits) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier,
                        QString(c));
        QLineEdit::keyPressEvent(&press);
    }
}

void DateEdit::showCalendar()
{
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setLocale(ui::LibraryLocale::locale());
        m_calendar->setFirstDayOfWeek(Qt::Sunday);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setGridVisible(true);
        // a click on a day, or Enter on it, takes it and closes the calendar
        const auto take = [this](const QDate &chosen) {
            setDate(chosen);
            m_calendar->hide();
            setFocus(Qt::PopupFocusReason);
            selectAll();
        };
        connect(m_calendar, &QCalendarWidget::clicked, this, take);
        connect(m_calendar, &QCalendarWidget::activated, this, take);
    }
    const QDate shown = date();
    m_calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    m_calendar->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        if (at.y() + m_calendar->height() > room.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_calendar->height());
        at.setX(std::min(at.x(), room.right() - m_calendar->width()));
    }
    m_calendar->move(at);
    m_calendar->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (m_keepingFocus)
        return;
    switch (event->reason()) {
    case Qt::MouseFocusReason:
        // the press that brought the focus selects the date when released
        m_selectOnClick = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        // the focus never left the box: its window was behind another
        break;
    default:
        selectAll();
        break;
    }
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return; // another window or a pop-up is in front: not a leave
    validateOnLeave();
}

bool DateEdit::validateOnLeave()
{
    if (m_keepingFocus)
        return false;
    if (isBlank() || date().isValid())
        return true;
    ui::HandlerGuard::run([&] { checkDate(); });
    if (isVisible() && isEnabled()) {
        m_keepingFocus = true;
        setFocus(Qt::OtherFocusReason);
        m_keepingFocus = false;
        selectAll();
    }
    return false;
}

void DateEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (m_selectOnClick && event->button() == Qt::LeftButton)
        selectAll();
}

void DateEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        // the X selection pasted with the middle button follows the paste rules
        if (QClipboard *clipboard = QGuiApplication::clipboard();
            clipboard && clipboard->supportsSelection() && !isReadOnly()) {
            pasteText(clipboard->text(QClipboard::Selection));
            event->accept();
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(event);
    if (m_selectOnClick && event->button() == Qt::LeftButton && !hasSelectedText())
        selectAll();
    m_selectOnClick = false;
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        if (!isReadOnly())
            pasteText(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && typed.at(0).isPrint() && !typed.at(0).isDigit()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // the mask takes digits only: anything else changes nothing, not
        // even the selection it would have replaced
        event->accept();
        QApplication::beep();
        return;
    }
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        showCalendar(); // Alt+Down opens the calendar, as a date box does
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setLocale(ui::LibraryLocale::locale());
    // the menu's "Paste" follows the paste rules too
    if (QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"))) {
        paste->disconnect();
        connect(paste, &QAction::triggered, this,
                [this] { pasteText(QGuiApplication::clipboard()->text()); });
    }
    menu->popup(event->globalPos());
}

} // namespace r120::forms
