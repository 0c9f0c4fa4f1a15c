#pragma once

#include "SignatureControl.h"

#include <QEventLoop>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

class QPushButton;

namespace quorl::signcontrol {

// The control's drawing area: strokes of the mouse become ink.
class SignaturePad : public QWidget
{
public:
    SignaturePad(const SigningSetup &setup, QWidget *parent);

    const QImage &ink() const { return m_ink; }
    bool hasInk() const { return m_strokes > 0; }
    void clearInk();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void drawTo(const QPoint &point);

    const SigningSetup &m_setup;
    QImage m_ink;
    QPoint m_last;
    bool m_drawing = false;
    int m_strokes = 0;
};

// The frameless signing window: the drawing area in its frame, the confirm, cancel and
// sign-again buttons, and the time-out. The rig's customer acts in it as a person would.
class SignatureWindow : public QWidget
{
public:
    SignatureWindow(const SigningSetup &setup, const QRect &geometry);
    ~SignatureWindow() override;

    // Shows the window and waits in a local event loop until the signing ends.
    SigningResult run();
    // Ends a running signing as cancelled.
    void cancel();
    const QImage &ink() const { return m_pad->ink(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void end(SigningResult result);
    void actAsCustomer();
    void drawStroke(const QVector<QPoint> &stroke);

    const SigningSetup &m_setup;
    SignaturePad *m_pad;
    std::array<QPushButton *, 3> m_buttons{};
    QTimer m_timeout;
    QTimer m_customer;
    QPointer<QEventLoop> m_loop;
    SigningResult m_result = Cancelled;
    uintptr_t m_handle = 0;
};

}  // namespace quorl::signcontrol
