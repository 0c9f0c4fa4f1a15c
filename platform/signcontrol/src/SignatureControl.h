#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <array>
#include <memory>

namespace quorl::signcontrol {

class SignatureWindow;

// The values the set-up methods gave, read by the window when the signing starts.
struct SigningSetup
{
    struct Button
    {
        QString text;
        QRect geometry;  // in the window
    };

    bool mouseEnabled = false;
    int penWidth = 2;
    QColor background = Qt::white;
    QColor pen = Qt::black;
    int buttonFontSize = 12;
    QRect frame;  // in the window; empty: the whole window
    int frameBorder = 0;
    QColor frameColor = Qt::black;
    std::array<Button, 3> buttons;
    int timeoutUnits = 0;  // 0: no time-out
};

// Results of StartSignature.
enum SigningResult { Confirmed = 0, Cancelled = 1, TimedOut = 2 };

// The control: its methods by their exact signature texts.
class SignatureControl
{
public:
    SignatureControl();
    ~SignatureControl();

    // An invalid QVariant for a method the control does not have.
    QVariant call(const QString &function, const QVariantList &arguments);

private:
    QVariant startSignature(const QVariantList &arguments);
    QVariant saveSignature(const QString &path) const;
    QVariant base64Signature() const;
    QVariant cancelSignature();

    SigningSetup m_setup;
    std::unique_ptr<SignatureWindow> m_window;
    QImage m_signature;  // set when a signing was confirmed
};

}  // namespace quorl::signcontrol
