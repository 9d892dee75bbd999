/*
 * Shows a report in a modal window with a page box, a zoom list, print and close buttons, and a
 * viewer that does the paging and scrolling. Execute() gives the viewer the report and blocks; the
 * page box then starts the generation when it first gets the focus, and done() stops it when the
 * window closes. Buttons, menu items and keys move the viewer, whose signals write the page number
 * and the status back. The flag Executed, cleared on each showing, keeps later focus changes from
 * generating the report again.
 */
#include "forms/U_Preview7.h"

#include "forms/FormStyle_p.h"
#include "forms/NumEdit.h"
#include "forms/PopupMenu_p.h"
#include "forms/ReportPrinting.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/FormatSettings.h"
#include "platform/report/Report.h"
#include "platform/report/Viewer.h"
#include "platform/ui/Error.h"
#include "platform/ui/HandlerGuard.h"
#include "platform/ui/LibraryLocale.h"
#include "platform/ui/RegionalSettings.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace r120::forms {

// A plain pointer that owns nothing; the window it points to sets it back to null when destroyed.
TCF_Preview7 *CF_Preview7 = nullptr;

namespace {

QFrame *panel(QWidget *parent, const QString &name, QFrame::Shadow shadow, QFrame::Shape shape)
{
    auto *p = new QFrame(parent);
    p->setObjectName(name);
    p->setFrameShape(shape);
    p->setFrameShadow(shadow);
    return p;
}

QLabel *navyLabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, navy());
    label->setPalette(p);
    return label;
}

// The images of the tool-bar and page buttons, drawn rather than loaded.
enum class Glyph { Close, Print, First, Prior, Next, Last };

// Every measure is a fraction of `size`, so one drawing serves both the 24-pixel tool-bar buttons
// and the 16-pixel page buttons.
QIcon glyphIcon(Glyph glyph, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined contents, so it must be cleared before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // `x` is the left edge whichever way the triangle points; `left` only decides on which side
    // the tip is. At size 16 it is 4.8 wide and runs from 3.2 to 12.8 in height.
    auto triangle = [&](double x, bool left) {
        QPainterPath path;
        const double w = s * 0.3;
        if (left) {
            path.moveTo(x + w, s * 0.2);
            path.lineTo(x, s * 0.5);
            path.lineTo(x + w, s * 0.8);
        } else {
            path.moveTo(x, s * 0.2);
            path.lineTo(x + w, s * 0.5);
            path.lineTo(x, s * 0.8);
        }
        path.closeSubpath();
        p.fillPath(path, navy());
    };
    auto bar = [&](double x) { p.fillRect(QRectF(x, s * 0.2, s * 0.1, s * 0.6), navy()); };
    switch (glyph) {
    case Glyph::Close:
        p.setPen(QPen(QColor(170, 0, 0), s * 0.12, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        p.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
        break;
    case Glyph::Print:
        // Painted from back to front: the sheet going in, the body over its lower edge, then the
        // sheet coming out over the body.
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.28, s * 0.1, s * 0.44, s * 0.35));
        p.setBrush(QColor(150, 150, 150));
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.4, s * 0.8, s * 0.32), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.28, s * 0.6, s * 0.44, s * 0.3));
        break;
    case Glyph::First:
        // The bar covers 0.2 to 0.3 of the width and the triangle starts at 0.32, which leaves a
        // thin gap. Last mirrors this, with the triangle ending at 0.68 and the bar at 0.7.
        bar(s * 0.2);
        triangle(s * 0.32, true);
        break;
    case Glyph::Prior:
        triangle(s * 0.33, true);
        break;
    case Glyph::Next:
        triangle(s * 0.37, false);
        break;
    case Glyph::Last:
        triangle(s * 0.38, false);
        bar(s * 0.7);
        break;
    }
    return QIcon(pixmap);
}

QToolButton *toolBarButton(QWidget *parent, const QString &name, const QString &caption,
                           const QString &hint, Glyph glyph)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(glyphIcon(glyph, 24));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(65, 50);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A click must not take the focus from the page box: that would run NumEdit1Exit() and jump to
    // the typed page before the button acts, and the scrolling keys would stop working.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFont(suiteFont(8, true));
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, navy());
    b->setPalette(p);
    return b;
}

QToolButton *pageButton(QWidget *parent, const QString &name, int left, const QString &hint,
                        Glyph glyph)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(glyphIcon(glyph, 16));
    b->setIconSize(QSize(16, 16));
    // The panel has no layout, so the row is placed by hand: buttons at 7 and 34, the page box
    // from 61 to 95, buttons at 98 and 125. Moving or widening one means moving its neighbours.
    b->setGeometry(left, 19, 25, 25);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The suite's StrToInt: an optional sign and decimal digits.
int textToInteger(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are allowed; an empty text, a fraction or a number beyond the range of
    // int fails and raises the error, which quotes the text as it was given.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw ui::Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

bool exactlyCtrl(Qt::KeyboardModifiers shift)
{
    // Modifiers outside these three are masked away, so Ctrl+Home on the numeric keypad still
    // counts, while Ctrl+Shift+Home does not.
    return (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        == Qt::ControlModifier;
}

} // namespace

TCF_Preview7::TCF_Preview7(QWidget *AOwner)
    : QDialog(AOwner)
{
    setObjectName(QStringLiteral("CF_Preview7"));
    setWindowTitle(QStringLiteral("Visualização"));
    // This replaces the dialog's usual flags, so that it can be minimized and maximized like a
    // main window.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(suiteFont(8));
    ui::LibraryLocale::apply(this);
    // The size the window takes when the user restores it from the maximized state set below.
    resize(941, 658);
    setWindowState(Qt::WindowMaximized);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(55);
    ToolBar1->setStyleSheet(QStringLiteral(
        "QToolBar { spacing: 0px; padding: 0px; border: none; border-bottom: 1px solid gray; }"));
    layout->addWidget(ToolBar1);

    B_Sair = toolBarButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                           QStringLiteral("Fechar a janela"), Glyph::Close);
    ToolBar1->addWidget(B_Sair);
    B_Imprime = toolBarButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"), Glyph::Print);
    ToolBar1->addWidget(B_Imprime);
    ToolButton7 = panel(ToolBar1, QStringLiteral("ToolButton7"), QFrame::Sunken, QFrame::VLine);
    ToolButton7->setFixedSize(8, 50);
    ToolBar1->addWidget(ToolButton7);

    Panel4 = panel(ToolBar1, QStringLiteral("Panel4"), QFrame::Plain, QFrame::NoFrame);
    // The groups inside are placed with setGeometry(), and without a layout the panel has no size
    // of its own to offer the tool bar, hence the fixed one.
    Panel4->setFixedSize(543, 50);
    ToolBar1->addWidget(Panel4);

    Panel2 = panel(Panel4, QStringLiteral("Panel2"), QFrame::Sunken, QFrame::Panel);
    Panel2->setGeometry(0, 0, 155, 49);
    Label2 = navyLabel(Panel2, QStringLiteral("Label2"), QStringLiteral("Paginação"));
    Label2->setGeometry(7, 2, 140, 16);
    SpeedButton3 = pageButton(Panel2, QStringLiteral("SpeedButton3"), 7,
                              QStringLiteral("Primeira página"), Glyph::First);
    SpeedButton4 = pageButton(Panel2, QStringLiteral("SpeedButton4"), 34,
                              QStringLiteral("Página anterior"), Glyph::Prior);
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setGeometry(61, 20, 34, 24);
    NumEdit1->setAlignment(TNumEdit::taCenter);
    // Page numbers are whole. No minimum or maximum is set, so the box itself refuses no page
    // number; gotoPage() deals with one beyond the report.
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setValue(1);
    NumEdit1->setFont(suiteFontPixels(13, true));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    SpeedButton5 = pageButton(Panel2, QStringLiteral("SpeedButton5"), 98,
                              QStringLiteral("Próxima página"), Glyph::Next);
    SpeedButton6 = pageButton(Panel2, QStringLiteral("SpeedButton6"), 125,
                              QStringLiteral("Última página"), Glyph::Last);

    Panel3 = panel(Panel4, QStringLiteral("Panel3"), QFrame::Sunken, QFrame::Panel);
    Panel3->setGeometry(158, 0, 138, 49);
    Label3 = navyLabel(Panel3, QStringLiteral("Label3"), QStringLiteral("Zoom"));
    Label3->setGeometry(7, 2, 120, 16);
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setGeometry(7, 20, 124, 24);
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    // AdrockComboBox1Change() compares these texts word for word and reads the number before the
    // percent sign, so a changed caption must be changed there too. Page width must stay first,
    // because FormShow() selects index 0.
    AdrockComboBox1->addItems({QStringLiteral("Largura da Página"),
                               QStringLiteral("Página Inteira"), QStringLiteral("Tamanho Normal"),
                               QStringLiteral("10%"), QStringLiteral("25%"), QStringLiteral("50%"),
                               QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    // The group keeps its width; the open list is as wide as its longest
    // item needs.
    AdrockComboBox1->setFixedWidth(124);
    Panel3->setFixedWidth(138);
    // The width of the longest item, the frame on both sides and 8 pixels to spare: an item of 150
    // with a frame of 1 gives 160, although the closed box stays at 124.
    AdrockComboBox1->view()->setMinimumWidth(AdrockComboBox1->view()->sizeHintForColumn(0)
                                             + 2 * AdrockComboBox1->view()->frameWidth() + 8);
    AdrockComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    ppViewer1 = new report::Viewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setBackgroundColor(palette().color(QPalette::Dark));
    ppViewer1->setPageColor(Qt::white);
    ppViewer1->setDeadSpace(30);
    // Matches the first zoom item, the one FormShow() selects.
    ppViewer1->setZoomSetting(report::Viewer::ZoomSetting::PageWidth);
    // Only the viewer stretches, so it gets all the height left by the tool bar (55) and the
    // status line (15).
    layout->addWidget(ppViewer1, 1);

    Panel1 = panel(this, QStringLiteral("Panel1"), QFrame::Plain, QFrame::NoFrame);
    Panel1->setFixedHeight(15);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    QFont statusFont = font();
    statusFont.setBold(true);
    L_Status->setFont(statusFont);
    auto *statusLayout = new QHBoxLayout(Panel1);
    statusLayout->setContentsMargins(4, 0, 4, 0);
    statusLayout->addWidget(L_Status);
    layout->addWidget(Panel1);

    // The page box comes first when the window takes the focus.
    setTabOrder(NumEdit1, AdrockComboBox1);
    setTabOrder(AdrockComboBox1, ppViewer1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const QString &name, const QString &caption, const QKeySequence &shortcut,
                       void (TCF_Preview7::*handler)(QObject *)) {
        // WindowShortcut lets the keys work while the menu is closed, wherever the focus is in
        // this window.
        return addMenuItem(PopupMenu1, this, name, caption, shortcut, Qt::WindowShortcut, handler);
    };
    Imprime1 = item(QStringLiteral("Imprime1"), QStringLiteral("Imprime"),
                    QKeySequence(Qt::CTRL | Qt::Key_P), &TCF_Preview7::Imprime1Click);
    N1 = addMenuSeparator(PopupMenu1, QStringLiteral("N1"));
    Irparapgina1 = item(QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                        QKeySequence(Qt::CTRL | Qt::Key_G), &TCF_Preview7::Irparapgina1Click);
    Zoom1 = item(QStringLiteral("Zoom1"), QStringLiteral("Zoom"),
                 QKeySequence(Qt::CTRL | Qt::Key_Z), &TCF_Preview7::Zoom1Click);
    N3 = addMenuSeparator(PopupMenu1, QStringLiteral("N3"));
    Sair1 = item(QStringLiteral("Sair1"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape),
                 &TCF_Preview7::Sair1Click);
    // The window's context menu: its shortcuts act wherever the focus is.
    addActions(PopupMenu1->actions());
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(mapToGlobal(pos)); });
    // The page box would take Ctrl+Z (undo) for itself.
    NumEdit1->installEventFilter(this);
    // Esc in the open zoom list closes the list, not the window.
    AdrockComboBox1->view()->installEventFilter(this);

    auto clicks = [this](QToolButton *button, void (TCF_Preview7::*handler)(QObject *)) {
        // The button is captured by value because it is passed on as Sender. Naming this window as
        // the context ends the connection when the window is destroyed.
        connect(
            button, &QToolButton::clicked, this,
            ui::HandlerGuard::wrap([this, button, handler](bool) { (this->*handler)(button); }));
    };
    clicks(B_Sair, &TCF_Preview7::B_SairClick);
    clicks(B_Imprime, &TCF_Preview7::B_ImprimeClick);
    clicks(SpeedButton3, &TCF_Preview7::SpeedButton3Click);
    clicks(SpeedButton4, &TCF_Preview7::SpeedButton4Click);
    clicks(SpeedButton5, &TCF_Preview7::SpeedButton5Click);
    clicks(SpeedButton6, &TCF_Preview7::SpeedButton6Click);
    // activated comes from a choice by the user, even of the item already shown, and not from
    // setCurrentIndex().
    connect(AdrockComboBox1, QOverload<int>::of(&QComboBox::activated), this,
            ui::HandlerGuard::wrap([this](int) { AdrockComboBox1Change(AdrockComboBox1); }));
    connect(ppViewer1, &report::Viewer::pageChanged, this,
            ui::HandlerGuard::wrap([this] { ppViewer1PageChange(ppViewer1); }));
    connect(ppViewer1, &report::Viewer::statusChanged, this,
            ui::HandlerGuard::wrap([this] { ppViewer1StatusChange(ppViewer1); }));
    NumEdit1->OnEnter = [this](QObject *s) { NumEdit1Enter(s); };
    NumEdit1->OnExit = [this](QObject *s) { NumEdit1Exit(s); };
    NumEdit1->OnKeyDown = [this](QObject *s, int &key, Qt::KeyboardModifiers shift) {
        NumEdit1KeyDown(s, key, shift);
    };
}

TCF_Preview7::~TCF_Preview7()
{
    // The test keeps the destruction of one window from clearing the pointer when it already
    // refers to another.
    if (CF_Preview7 == this)
        CF_Preview7 = nullptr;
}

void TCF_Preview7::Execute(report::Report &Report)
{
    // The report must be in place before exec(): showing the window can focus the page box, and
    // that starts the generation. Only its address is passed, so the caller must keep the report
    // alive throughout this call.
    ppViewer1->setReport(&Report);
    exec();
}

// close(), and with it the title bar's button, reaches this through QDialog's reject(), so
// generation is stopped whichever of these ways the window is closed.
void TCF_Preview7::done(int r)
{
    // Pages nobody will see are not made; the report's generation ends now.
    ppViewer1->stopGeneration();
    QDialog::done(r);
}

void TCF_Preview7::FormShow(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Cleared on each showing, so that a window shown again generates its report again.
    Executed = false;
    // The viewer is at page width already: no change handler.
    const QSignalBlocker blocker(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
}

// The focus comes back many times, for instance after each zoom choice, but the report is
// generated once per showing. Executed is set only after generate() returns; until then
// isGenerating() holds off a second start. If generate() throws, the flag stays false and the next
// focus tries again.
void TCF_Preview7::NumEdit1Enter(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (Executed || ppViewer1->isGenerating())
        return;
    ppViewer1->generate();
    Executed = true;
}

// Runs both when the focus leaves the box and when Enter is pressed in it. While the viewer has no
// page yet (number 0), the box keeps what was typed.
void TCF_Preview7::NumEdit1Exit(QObject *Sender)
{
    Q_UNUSED(Sender);
    report::FormatSettings settings;
    settings.decimalSeparator = ui::RegionalSettings::decimalSeparator();
    const QString text = report::DisplayFormat::generalNumber(NumEdit1->Value(), settings);
    ppViewer1->gotoPage(textToInteger(text));
    // A page beyond the report shows its last page: the box says which.
    if (ppViewer1->absolutePageNo() > 0)
        NumEdit1->setValue(ppViewer1->absolutePageNo());
}

// Lets the keyboard scroll the preview while the focus stays in the page box. Key is never set to
// 0, so the box still acts on it as well.
void TCF_Preview7::NumEdit1KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    report::Viewer *v = ppViewer1;
    // The scroll position that shows the foot of the page: a range of 1000 in a view 600 high
    // gives 400.
    const int bottom = v->verticalRange() - v->visibleHeight();
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit(Sender);
        break;
    case Qt::Key_PageUp:
        if (v->verticalPosition() != 0) {
            v->setVerticalPosition(v->verticalPosition() - 10 * v->verticalIncrement());
        } else {
            // From the top of a page the preview goes to the foot of the one before, so reading
            // backwards is continuous. The foot is worked out again here because `bottom` was
            // measured on the page just left.
            v->priorPage();
            v->setVerticalPosition(v->verticalRange() - v->visibleHeight());
        }
        break;
    case Qt::Key_PageDown:
        // The page turns only when the position equals `bottom`, so this needs the viewer to stop
        // there when a step of ten increments would go past it.
        if (v->verticalPosition() == bottom) {
            v->nextPage();
            v->setVerticalPosition(0);
        } else {
            v->setVerticalPosition(v->verticalPosition() + 10 * v->verticalIncrement());
        }
        break;
    case Qt::Key_End:
        // Ctrl alone jumps to the last page; End with any other combination only scrolls to the
        // foot of this one. Home works the same way for the first page and the top.
        if (exactlyCtrl(Shift))
            v->lastPage();
        else
            v->setVerticalPosition(bottom);
        break;
    case Qt::Key_Home:
        if (exactlyCtrl(Shift))
            v->firstPage();
        else
            v->setVerticalPosition(0);
        break;
    case Qt::Key_Left:
        v->setHorizontalPosition(v->horizontalPosition() - v->horizontalIncrement());
        break;
    case Qt::Key_Up:
        v->setVerticalPosition(v->verticalPosition() - v->verticalIncrement());
        break;
    case Qt::Key_Right:
        v->setHorizontalPosition(v->horizontalPosition() + v->horizontalIncrement());
        break;
    case Qt::Key_Down:
        v->setVerticalPosition(v->verticalPosition() + v->verticalIncrement());
        break;
    default:
        break;
    }
}

void TCF_Preview7::ppViewer1PageChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    // This cannot loop: gotoPage() is called only from NumEdit1Exit(), which waits for Enter or
    // for the focus to leave, not for a new value.
    NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TCF_Preview7::ppViewer1StatusChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    L_Status->setText(ppViewer1->status());
}

void TCF_Preview7::SpeedButton3Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    ppViewer1->firstPage();
}

void TCF_Preview7::SpeedButton4Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    ppViewer1->priorPage();
}

void TCF_Preview7::SpeedButton5Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    ppViewer1->nextPage();
}

void TCF_Preview7::SpeedButton6Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    ppViewer1->lastPage();
}

void TCF_Preview7::AdrockComboBox1Change(QObject *Sender)
{
    Q_UNUSED(Sender);
    const QString item = AdrockComboBox1->currentText();
    using Zoom = report::Viewer::ZoomSetting;
    if (item == QStringLiteral("Largura da Página")) {
        ppViewer1->setZoomSetting(Zoom::PageWidth);
    } else if (item == QStringLiteral("Página Inteira")) {
        ppViewer1->setZoomSetting(Zoom::WholePage);
    } else if (item == QLatin1String("Tamanho Normal")) {
        ppViewer1->setZoomPercentage(100);
    } else if (item.endsWith(QLatin1Char('%'))) {
        // Drops the percent sign and reads the rest: "75%" becomes 75.
        ppViewer1->setZoomPercentage(item.chopped(1).toInt());
    }
    // Gives the scrolling keys back to the preview. The focus also triggers NumEdit1Enter(), which
    // does nothing once the report has been generated.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TCF_Preview7::B_ImprimeClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // The pages so far are all there are only once generation has ended.
    const int pages = ppViewer1->isGenerating() ? 0 : ppViewer1->pageCount();
    // The PDF file offered is named after the report window that opened
    // the preview.
    const QString name = parentWidget() ? parentWidget()->window()->windowTitle() : windowTitle();
    // The page function runs inside this call, so capturing `this` is enough. The result is not
    // needed, since a cancelled print leaves nothing to undo here.
    ReportPrinting::print(this, name, pages,
                          [this](QPrinter &printer) { ppViewer1->print(printer); });
}

void TCF_Preview7::B_SairClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    close();
}

void TCF_Preview7::Imprime1Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Going through the button keeps one path for both, and a disabled button disables the menu
    // item's effect too, since click() then does nothing.
    B_Imprime->click();
}

void TCF_Preview7::Sair1Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    B_Sair->click();
}

void TCF_Preview7::Irparapgina1Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    NumEdit1->setFocus(Qt::ShortcutFocusReason);
}

void TCF_Preview7::Zoom1Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Moving the focus out of the page box runs NumEdit1Exit(), so a page number typed there is
    // applied first.
    AdrockComboBox1->setFocus(Qt::ShortcutFocusReason);
}

// Returning true ends the event here, and the watched widget does not see it; whatever matches
// none of the cases goes on to QDialog.
bool TCF_Preview7::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == AdrockComboBox1->view()
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Esc arrives twice. Accepting the ShortcutOverride stops Qt from firing the Sair1
        // shortcut, so the key then comes as an ordinary KeyPress, and that one closes the list.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // The window's Esc ("Sair") must not see it: the list takes it
            // and closes, the window stays.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                AdrockComboBox1->hidePopup();
            return true;
        }
    }
    if (watched == NumEdit1 && event->type() == QEvent::KeyPress) {
        // The box takes no more digits than the last page number has.
        auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        const int pages = ppViewer1->pageCount();
        // With 120 pages, "12" accepts a third digit and "120" refuses a fourth. Selected text
        // lifts the limit, because the digit will replace it, and so does a page count of 0, when
        // there is nothing to compare with.
        if (typed.size() == 1 && typed.at(0).isDigit() && pages > 0
            && !NumEdit1->hasSelectedText()) {
            // Only digits are counted, so a sign in the box does not use up a place.
            int digits = 0;
            for (const QChar c : NumEdit1->text())
                digits += c.isDigit() ? 1 : 0;
            if (digits >= QString::number(pages).size())
                return true;
        }
    }
    if (watched == NumEdit1 && event->type() == QEvent::ShortcutOverride) {
        // The window's menu shortcuts come before the box's own.
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->key() | static_cast<int>(key->modifiers()));
        for (const QAction *action : PopupMenu1->actions()) {
            // Separators are in this list too; their shortcut is empty and they are passed over.
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                // Left ignored, the override makes Qt look for a matching shortcut, and returning
                // true keeps the box from accepting it first. Ctrl+Z thus goes to the zoom list
                // instead of undoing the typing.
                event->ignore();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCF_Preview7::keyPressEvent(QKeyEvent *event)
{
    // Esc closes through Sair1; Enter has no default button to press.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCF_Preview7::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, as when a minimized window is restored.
    // Running FormShow() then would clear Executed, and the next focus would generate the report
    // again.
    if (!event->spontaneous())
        ui::HandlerGuard::run([&] { FormShow(this); });
    QDialog::showEvent(event);
}

} // namespace r120::forms
