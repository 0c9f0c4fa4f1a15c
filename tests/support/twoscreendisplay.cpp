/*
 * Builds an X display with two screens side by side from two servers: an Xvfb large enough for
 * both, and a Xephyr that runs as its client and divides the area into two Xinerama screens.
 * start() has to succeed before the name and the environments are of use, since the display number
 * is read from what the nested server prints. Both servers share one deadline. The nested one is
 * stopped first, while the display it draws on still exists.
 */
#include "twoscreendisplay.h"

#include "serviceprocess.h"

#include <QDeadlineTimer>
#include <QStringList>

namespace {

// The test display has no session bus. Without an address the bus library would try to start one
// itself, and that start can hang a process with several threads, so programs get an address
// that fails at once.
const char noSessionBus[] = "unix:path=/dev/null/no-session-bus";

QString sizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// X servers started with "-displayfd 1" print their display number once they accept clients.
QString startServer(ChildProcess &server, const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &environment, const QDeadlineTimer &deadline)
{
    server.setProcessEnvironment(environment);
    // Keeps the server's error messages out of the output that the display number is read from.
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(program, arguments);
    if (!server.waitForStarted(int(deadline.remainingTime())))
        return QString();
    QByteArray printed;
    // The number can arrive in pieces, so only the newline shows that it is complete. Without one,
    // a server that exits or runs out of time yields an empty name.
    while (!printed.contains('\n') && !deadline.hasExpired() && server.state() == QProcess::Running) {
        if (server.waitForReadyRead(int(deadline.remainingTime())))
            printed += server.readAllStandardOutput();
    }
    const QByteArray number = printed.trimmed();
    return printed.contains('\n') && !number.isEmpty() ? QLatin1Char(':') + QString::fromLatin1(number) : QString();
}

void stopServer(ChildProcess &server)
{
    if (server.state() == QProcess::NotRunning)
        return;
    // Asks first and kills only after five seconds, which gives the server a chance to clean up
    // after itself.
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(5000);
    }
}

}  // namespace

TwoScreenDisplay::TwoScreenDisplay(QSize primary, QSize second)
    : m_primary(primary)
    , m_second(second)
{
}

TwoScreenDisplay::~TwoScreenDisplay()
{
    stopServer(m_nested);
    stopServer(m_outer);
}

bool TwoScreenDisplay::start(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Widths add up and the larger height counts: 1920x1080 and 1280x1024 need 3200x1080.
    const QSize whole(m_primary.width() + m_second.width(), qMax(m_primary.height(), m_second.height()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    m_outerName = startServer(m_outer, QStringLiteral("Xvfb"),
                              {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                               sizeText(whole) + QStringLiteral("x24")},
                              environment, deadline);
    if (m_outerName.isEmpty())
        return false;
    // Makes the nested server open its windows on the Xvfb display instead of one inherited from
    // the system environment.
    environment.insert(QStringLiteral("DISPLAY"), m_outerName);
    // The second screen starts where the first ends: with a primary width of 1920, a second screen
    // of 1280x1024 is passed as "1280x1024+1920+0".
    m_name = startServer(
        m_nested, QStringLiteral("Xephyr"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
         QStringLiteral("-screen"), sizeText(m_primary) + QStringLiteral("+0+0"), QStringLiteral("-screen"),
         sizeText(m_second) + QStringLiteral("+%1+0").arg(m_primary.width()), QStringLiteral("+xinerama")},
        environment, deadline);
    return !m_name.isEmpty();
}

QString TwoScreenDisplay::name() const
{
    return m_name;
}

QProcessEnvironment TwoScreenDisplay::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_XCB_NO_XRANDR"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(noSessionBus));
    return environment;
}

// Sets the same five variables as environment(), so a change to one belongs in the other. Call it
// before the service is launched, because launch() hands the environment to the process; the
// platform set here replaces the "offscreen" that ServiceProcess starts with.
void TwoScreenDisplay::applyTo(ServiceProcess &service) const
{
    service.setEnvironment(QStringLiteral("DISPLAY"), m_name);
    service.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    service.setEnvironment(QStringLiteral("QT_XCB_NO_XRANDR"), QStringLiteral("1"));
    // No GPU here: the GL driver's loader leaks, and nothing of ours draws with GL.
    service.setEnvironment(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    service.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(noSessionBus));
}
