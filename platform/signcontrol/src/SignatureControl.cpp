/*
 * Takes method calls by their signature text and keeps what they set for the next signing. The
 * set-up methods fill m_setup, which the window reads; StartSignature waits until the signing ends
 * and keeps the ink only if it was confirmed. SaveSignature and GetBase64Signature then work from
 * that kept image. The window stays after the signing, so CancelSignature has to take it down
 * before another StartSignature is accepted.
 */
#include "SignatureControl.h"

#include "SignatureWindow.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>

namespace quorl::signcontrol {

namespace {

// The control takes colours as 0x00BBGGRR.
QColor colourOf(const QVariant &value)
{
    const int bgr = value.toInt();
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. The top byte is
    // ignored.
    return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

// True when there are count arguments beginning at index from and each converts to int. Arguments
// after them are not looked at.
bool allNumbers(const QVariantList &arguments, int from, int count)
{
    if (arguments.size() < from + count)
        return false;
    for (int i = from; i < from + count; ++i) {
        bool ok = false;
        arguments[i].toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

}  // namespace

// Constructor and destructor are defined here because the header only declares SignatureWindow,
// and the unique_ptr needs the full type to delete it.
SignatureControl::SignatureControl() = default;

SignatureControl::~SignatureControl() = default;

// The text must match to the last blank, as in "int, int,int, int". Another spacing, too few
// arguments or one that is no number ends in the last branch, with the same invalid QVariant as an
// unknown method.
QVariant SignatureControl::call(const QString &function, const QVariantList &arguments)
{
    const auto number = [&arguments](int i) { return arguments.value(i).toInt(); };
    if (function == QLatin1String("MouseEnable(int)") && allNumbers(arguments, 0, 1)) {
        m_setup.mouseEnabled = number(0) != 0;
    } else if (function == QLatin1String("SetPenWidth(int)") && allNumbers(arguments, 0, 1)) {
        m_setup.penWidth = qMax(1, number(0));
    } else if (function == QLatin1String("SetBkColor(int)") && allNumbers(arguments, 0, 1)) {
        m_setup.background = colourOf(arguments[0]);
    } else if (function == QLatin1String("SetPenColor(int)") && allNumbers(arguments, 0, 1)) {
        m_setup.pen = colourOf(arguments[0]);
    } else if (function == QLatin1String("SetButtonFontSize(int)") && allNumbers(arguments, 0, 1)) {
        // QFont does not take a pixel size of 0 or less.
        m_setup.buttonFontSize = qMax(1, number(0));
    } else if (function == QLatin1String("SetSignatureFrame(int, int, int, int, int, int)")
               && allNumbers(arguments, 0, 6)) {
        m_setup.frame = QRect(number(0), number(1), number(2), number(3));
        m_setup.frameBorder = number(4);
        m_setup.frameColor = colourOf(arguments[5]);
    } else if (function == QLatin1String("SetButton(int, const QString&, int, int,int, int)")
               && allNumbers(arguments, 0, 1) && allNumbers(arguments, 2, 4)) {
        const int index = number(0);
        // An index outside 0 to 2 answers false and not an invalid QVariant: the method exists,
        // the button does not.
        if (index < 0 || index >= int(m_setup.buttons.size()))
            return false;
        m_setup.buttons[std::size_t(index)] = {arguments[1].toString(),
                                               QRect(number(2), number(3), number(4), number(5))};
    } else if (function == QLatin1String("SetTimeout(int)") && allNumbers(arguments, 0, 1)) {
        m_setup.timeoutUnits = qMax(0, number(0));
    } else if (function == QLatin1String("StartSignature(const QString&, int, int,int, int)")
               && allNumbers(arguments, 1, 4)) {
        return startSignature(arguments);
    } else if (function == QLatin1String("SaveSignature(const QString&)") && arguments.size() == 1) {
        return saveSignature(arguments[0].toString());
    } else if (function == QLatin1String("GetBase64Signature()") && arguments.isEmpty()) {
        return base64Signature();
    } else if (function == QLatin1String("CancelSignature()") && arguments.isEmpty()) {
        return cancelSignature();
    } else {
        return {};
    }
    return true;
}

// One signing at a time: a second start while the window is up is refused.
QVariant SignatureControl::startSignature(const QVariantList &arguments)
{
    if (m_window)
        return int(Cancelled);
    // Dropped first, so that a signing which is cancelled or times out leaves no earlier signature
    // to save.
    m_signature = QImage();
    const QRect geometry(arguments[1].toInt(), arguments[2].toInt(), arguments[3].toInt(), arguments[4].toInt());
    m_window = std::make_unique<SignatureWindow>(m_setup, geometry);
    const SigningResult result = m_window->run();
    if (result == Confirmed && m_window)
        m_signature = m_window->ink();
    return int(result);
}

QVariant SignatureControl::saveSignature(const QString &path) const
{
    if (m_signature.isNull())
        return false;
    // The replace() is needed because fromNativeSeparators() leaves backslashes alone where '/' is
    // the native separator: out\a.png becomes out/a.png. The format is PNG whatever the suffix
    // says.
    QImageWriter writer(QDir::fromNativeSeparators(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))), "PNG");
    return writer.write(m_signature);
}

QVariant SignatureControl::base64Signature() const
{
    // An empty text, since an invalid QVariant would read as a method the control lacks.
    if (m_signature.isNull())
        return QString();
    return QString::fromLatin1(pngOf(m_signature).toBase64());
}

QVariant SignatureControl::cancelSignature()
{
    // Read before the reset, as the answer tells whether there was a window to close. m_signature
    // is left alone and can still be saved afterwards.
    const bool shown = m_window != nullptr;
    m_window.reset();
    return shown;
}

}  // namespace quorl::signcontrol
