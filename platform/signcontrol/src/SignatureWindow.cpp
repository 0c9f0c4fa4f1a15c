/*
 * Shows the signing window, turns mouse strokes into an image and reports how the signing ended.
 * run() starts the timers and waits in a nested event loop; the confirm and cancel buttons, the
 * time-out, a close and cancel() all meet in end(), which keeps the result and quits that loop.
 * The rig's customer sends mouse events and clicks buttons, so it takes the same path as a person.
 * Pad and window hold a reference to the caller's SigningSetup, which must outlive them.
 */
#include "SignatureWindow.h"

#include "quorl/rig/HandleTable.h"
#include "quorl/rig/Rig.h"
#include "quorl/rig/Trace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <string>

namespace quorl::signcontrol {

namespace {

struct WindowEntry : rig::HandleTable::Object
{
};

// Positions in SigningSetup::buttons, and so the index that SetButton takes.
enum ButtonIndex { ConfirmButton = 0, CancelButton = 1, SignAgainButton = 2 };

std::string describeRect(const QRect &rect)
{
    return "(" + std::to_string(rect.x()) + ", " + std::to_string(rect.y()) + ", " + std::to_string(rect.width()) + ", "
           + std::to_string(rect.height()) + ")";
}

void sendMouse(QWidget *target, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    // A move names no button of its own, only those held down, while press and release name the
    // left one. sendEvent() delivers before it returns, so the event can live on the stack.
    QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

SignaturePad::SignaturePad(const SigningSetup &setup, QWidget *parent)
    : QWidget(parent)
    , m_setup(setup)
{
    clearInk();
}

void SignaturePad::clearInk()
{
    const QSize size = m_setup.frame.isEmpty() ? QSize(1, 1) : m_setup.frame.size();
    m_ink = QImage(size, QImage::Format_RGB32);
    // The pixels of a new QImage are undefined until they are filled.
    m_ink.fill(m_setup.background);
    m_strokes = 0;
    update();
}

void SignaturePad::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_ink);
}

void SignaturePad::mousePressEvent(QMouseEvent *event)
{
    if (!m_setup.mouseEnabled || event->button() != Qt::LeftButton)
        return;
    m_drawing = true;
    // Set before drawTo(), or the stroke would begin with a line from the end of the one before.
    m_last = event->pos();
    ++m_strokes;
    drawTo(event->pos());
}

void SignaturePad::mouseMoveEvent(QMouseEvent *event)
{
    // Only an accepted press sets m_drawing, so the moves and the release after a refused one draw
    // nothing.
    if (m_drawing)
        drawTo(event->pos());
}

void SignaturePad::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_drawing)
        return;
    drawTo(event->pos());
    m_drawing = false;
}

void SignaturePad::drawTo(const QPoint &point)
{
    QPainter painter(&m_ink);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_setup.pen, m_setup.penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The line goes into the image that is later saved; update() asks for the repaint that shows
    // it.
    painter.drawLine(m_last, point);
    m_last = point;
    update();
}

SignatureWindow::SignatureWindow(const SigningSetup &setup, const QRect &geometry)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_setup(setup)
    , m_pad(new SignaturePad(setup, this))
{
    setGeometry(geometry);
    m_pad->setGeometry(setup.frame.isEmpty() ? rect() : setup.frame);
    QFont font = this->font();
    font.setPixelSize(setup.buttonFontSize);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i] = new QPushButton(setup.buttons[i].text, this);
        m_buttons[i]->setFont(font);
        m_buttons[i]->setGeometry(setup.buttons[i].geometry);
        // A button without a size, such as one SetButton has not set, stays hidden.
        m_buttons[i]->setVisible(!setup.buttons[i].geometry.isEmpty());
    }
    QObject::connect(m_buttons[ConfirmButton], &QPushButton::clicked, this, [this] { end(Confirmed); });
    QObject::connect(m_buttons[CancelButton], &QPushButton::clicked, this, [this] { end(Cancelled); });
    // Signing again wipes the ink but does not go through end(): the loop and the time-out run on.
    QObject::connect(m_buttons[SignAgainButton], &QPushButton::clicked, m_pad, &SignaturePad::clearInk);

    m_timeout.setSingleShot(true);
    QObject::connect(&m_timeout, &QTimer::timeout, this, [this] { end(TimedOut); });
    m_customer.setSingleShot(true);
    QObject::connect(&m_customer, &QTimer::timeout, this, [this] { actAsCustomer(); });

    m_handle = rig::HandleTable::instance().add("signatureWindow", std::make_shared<WindowEntry>(), "StartSignature");
    rig::trace::write("signature window shown " + rig::HandleTable::instance().describe(m_handle) + " "
                      + describeRect(geometry));
}

SignatureWindow::~SignatureWindow()
{
    cancel();
    rig::trace::write("signature window closed " + rig::HandleTable::instance().describe(m_handle));
    rig::HandleTable::instance().release(m_handle, "signatureWindow", "CancelSignature");
}

SigningResult SignatureWindow::run()
{
    const auto rig = rig::currentRig();
    show();
    // 0 units start no timer. 60 units at 1000 ms each would give 60000 ms.
    if (m_setup.timeoutUnits > 0)
        m_timeout.start(m_setup.timeoutUnits * rig->signatureControl.timeoutUnitMs);
    m_customer.start(rig->signatureControl.delayMs);
    QEventLoop loop;
    // From here on end() has a loop to quit; before this it does nothing.
    m_loop = &loop;
    // This value stands if the loop is left without end(), as when the application quits.
    m_result = Cancelled;
    loop.exec();
    m_loop = nullptr;
    m_timeout.stop();
    m_customer.stop();
    return m_result;
}

void SignatureWindow::cancel()
{
    end(Cancelled);
}

void SignatureWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_setup.background);
    if (m_setup.frameBorder > 0 && !m_setup.frame.isEmpty()) {
        painter.setPen(QPen(m_setup.frameColor, m_setup.frameBorder));
        // Puts the border around the pad, which would cover it. For a frame at (10, 10) of 100 by
        // 50, a one-pixel pen draws at x 9 and 110 and at y 9 and 60, while the pad fills 10 to
        // 109 and 10 to 59.
        painter.drawRect(m_setup.frame.adjusted(-1, -1, 0, 0));
    }
}

void SignatureWindow::closeEvent(QCloseEvent *event)
{
    end(Cancelled);
    event->accept();
}

void SignatureWindow::end(SigningResult result)
{
    // The first ending wins: m_loop is cleared below, so a time-out that follows a click does not
    // change the result.
    if (!m_loop)
        return;
    m_result = result;
    m_loop->quit();
    m_loop = nullptr;
}

// The rig's customer: draws the strokes and confirms, cancels, or waits for the time-out.
void SignatureWindow::actAsCustomer()
{
    const auto rig = rig::currentRig();
    const QString customer = rig->signatureControl.customer;
    rig::trace::write("signature customer " + customer.toStdString() + " ("
                      + std::to_string(rig->signatureControl.strokes.size()) + " strokes)");
    // With another value nothing is pressed, and the window waits for a person, the time-out or
    // cancel().
    if (customer == QLatin1String("confirm")) {
        // The pad takes these strokes only if MouseEnable switched the mouse on, which is not the
        // default. The click on confirm counts either way, and the signature is then blank.
        for (const QVector<QPoint> &stroke : rig->signatureControl.strokes)
            drawStroke(stroke);
        m_buttons[ConfirmButton]->click();
    } else if (customer == QLatin1String("cancel")) {
        m_buttons[CancelButton]->click();
    }
}

void SignatureWindow::drawStroke(const QVector<QPoint> &stroke)
{
    if (stroke.isEmpty())
        return;
    // Strokes are in window coordinates, the pad's events in its own. With the pad at (20, 30),
    // the point (50, 70) is sent as (30, 40).
    const QPoint origin = m_pad->pos();
    sendMouse(m_pad, QEvent::MouseButtonPress, stroke.first() - origin, Qt::LeftButton);
    for (const QPoint &point : stroke)
        sendMouse(m_pad, QEvent::MouseMove, point - origin, Qt::LeftButton);
    sendMouse(m_pad, QEvent::MouseButtonRelease, stroke.last() - origin, Qt::NoButton);
}

}  // namespace quorl::signcontrol
