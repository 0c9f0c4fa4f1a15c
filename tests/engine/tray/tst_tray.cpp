#include "pageclient.h"
#include "serviceprocess.h"
#include "twoscreendisplay.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// Menu entries top to bottom, as keyboard steps from the opened menu (the separator is skipped).
const int showEntry = 1;
const int startAtLoginEntry = 2;
const int noStartAtLoginEntry = 3;
const int exitEntry = 4;

const char noTrayLine[] = "no system tray";
// A tray icon is a few dozen pixels; the service's other windows are larger.
const int maxIconSide = 64;
const int menuAttempts = 3;
const int menuOpenTimeoutMs = 3000;
// The blue of the tile the build draws as the icon.
const QColor iconBlue(29, 134, 237);

// The pixels the X server shows in the window; null when they cannot be read.
QImage windowPixels(const QString &display, const QString &window)
{
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> connection(
        xcb_connect(display.toLatin1().constData(), nullptr), xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return {};
    const xcb_window_t id = window.toUInt();
    const std::unique_ptr<xcb_get_geometry_reply_t, void (*)(void *)> geometry(
        xcb_get_geometry_reply(connection.get(), xcb_get_geometry(connection.get(), id), nullptr), std::free);
    if (!geometry)
        return {};
    const std::unique_ptr<xcb_get_image_reply_t, void (*)(void *)> image(
        xcb_get_image_reply(connection.get(),
                            xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, geometry->width,
                                          geometry->height, ~0u),
                            nullptr),
        std::free);
    // 24 and 32 bit deep windows both come as 32 bits a pixel, rows unpadded.
    const int stride = geometry->width * 4;
    if (!image || image->depth < 24 || xcb_get_image_data_length(image.get()) != stride * geometry->height)
        return {};
    return QImage(xcb_get_image_data(image.get()), geometry->width, geometry->height, stride, QImage::Format_RGB32)
        .copy();
}

// The share of the image's pixels within a small distance of the colour.
double shareOf(const QImage &image, const QColor &colour)
{
    if (image.isNull())
        return 0;
    int near = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            near += qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green())
                        + qAbs(pixel.blue() - colour.blue())
                    < 30;
        }
    }
    return double(near) / (image.width() * image.height());
}

// The service on a desktop with a real tray host, used through X input as a person would.
class TrayDesktop
{
public:
    bool start()
    {
        if (!m_display.start())
            return false;
        m_trayHost.setProcessEnvironment(m_display.environment());
        m_trayHost.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"),
                                                    QStringLiteral("--align"), QStringLiteral("right")});
        if (!m_trayHost.waitForStarted())
            return false;
        m_display.applyTo(m_service);
        return m_service.start() && m_page.waitFor([&] { return !trayIconWindow().isEmpty(); });
    }

    ~TrayDesktop()
    {
        m_trayHost.terminate();
        m_trayHost.waitForFinished();
    }

    ServiceProcess &service() { return m_service; }

    // The service's small window embedded in the tray host.
    QString trayIconWindow()
    {
        if (!m_trayIcon.isEmpty())
            return m_trayIcon;
        for (const QString &window : visibleWindows()) {
            const QSize size = windowSize(window);
            if (size.isValid() && size.width() <= maxIconSide && size.height() <= maxIconSide)
                m_trayIcon = window;
        }
        return m_trayIcon;
    }
    QImage trayIconPixels() { return windowPixels(m_display.name(), trayIconWindow()); }
    QString engineWindow() const { return search({QStringLiteral("--name"), QStringLiteral("^photograph$")}); }

    bool clickIcon(int button, int clicks)
    {
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), trayIconWindow(), QStringLiteral("4"),
                        QStringLiteral("4"), QStringLiteral("click"), QStringLiteral("--repeat"),
                        QString::number(clicks), QStringLiteral("--delay"), QStringLiteral("80"),
                        QString::number(button)});
    }

    // Opens the icon's menu and picks the entry `steps` down from its top. Empty, or what failed.
    QString pickMenuEntry(int steps)
    {
        const QStringList windowsBefore = visibleWindows();
        QString menu;
        const auto menuOpened = [&] {
            const QStringList windows = visibleWindows();
            for (const QString &window : windows) {
                if (!windowsBefore.contains(window))
                    menu = window;
            }
            return !menu.isEmpty();
        };
        // A right click that comes as the menu closes may be taken for a click outside it; click again.
        for (int attempt = 0; menu.isEmpty() && attempt < menuAttempts; ++attempt) {
            if (!clickIcon(3, 1))
                return QStringLiteral("no right click on the icon ") + trayIconWindow();
            m_page.waitFor(menuOpened, menuOpenTimeoutMs);
        }
        if (menu.isEmpty())
            return QStringLiteral("no menu opened; windows before: ") + windowsBefore.join(QLatin1Char(' '));
        QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")};
        for (int i = 0; i < steps; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("Return");
        // The menu is gone before the next one opens, so that the next one is told apart.
        if (!xdotool(keys))
            return QStringLiteral("keys not sent");
        if (!m_page.waitFor([&] { return !visibleWindows().contains(menu); }))
            return QStringLiteral("menu %1 still open").arg(menu);
        return QString();
    }

    QString autostartEntry() const
    {
        return m_service.environment().value(QStringLiteral("XDG_CONFIG_HOME"))
               + QStringLiteral("/autostart/quorl_socket.desktop");
    }

    bool waitFor(const std::function<bool()> &predicate) { return m_page.waitFor(predicate); }

private:
    // The open menu is one more visible window of the service.
    QStringList visibleWindows() const
    {
        return search({QStringLiteral("--class"), QStringLiteral("^quorl_socket$")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QSize windowSize(const QString &window) const
    {
        QProcess tool;
        tool.setProcessEnvironment(m_display.environment());
        tool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
        tool.waitForFinished();
        QMap<QString, int> values;
        for (const QString &line : QString::fromLatin1(tool.readAllStandardOutput()).split(QLatin1Char('\n')))
            values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
        return QSize(values.value(QStringLiteral("WIDTH"), -1), values.value(QStringLiteral("HEIGHT"), -1));
    }

    QString search(const QStringList &criteria) const
    {
        QProcess tool;
        tool.setProcessEnvironment(m_display.environment());
        tool.start(QStringLiteral("xdotool"),
                   QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} + criteria);
        tool.waitForFinished();
        return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
    }

    bool xdotool(const QStringList &arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(m_display.environment());
        tool.start(QStringLiteral("xdotool"), arguments);
        return tool.waitForFinished() && tool.exitCode() == 0;
    }

    TwoScreenDisplay m_display;
    ChildProcess m_trayHost;
    ServiceProcess m_service;
    PageClient m_page;  // only for its waiting
    QString m_trayIcon;
};

}  // namespace

class TrayTest : public QObject
{
    Q_OBJECT

private slots:
    void trayShowsTheIcon();
    void trayOpensTheEngineWindow_data();
    void trayOpensTheEngineWindow();
    void menuSwitchesStartAtLoginAndExits();
    void serviceRunsWithoutATray();
};

// The icon the build draws beside the program is what the tray shows: mostly its blue tile.
void TrayTest::trayShowsTheIcon()
{
    TrayDesktop desktop;
    QVERIFY(desktop.start());
    QImage pixels;
    const bool shown = desktop.waitFor([&] {
        pixels = desktop.trayIconPixels();
        return shareOf(pixels, iconBlue) > 0.25;
    });
    QVERIFY2(shown, qPrintable(QStringLiteral("%1 x %2 pixels, %3 of them the icon's blue")
                                   .arg(pixels.width())
                                   .arg(pixels.height())
                                   .arg(shareOf(pixels, iconBlue))));
    QVERIFY(desktop.service().stop());
    QCOMPARE(desktop.service().exitCode(), 0);
}

void TrayTest::trayOpensTheEngineWindow_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("double click") << false;
    QTest::newRow("menu entry") << true;
}

void TrayTest::trayOpensTheEngineWindow()
{
    QFETCH(bool, byMenu);
    TrayDesktop desktop;
    QVERIFY(desktop.start());
    QVERIFY(desktop.clickIcon(1, 1));
    QVERIFY(desktop.engineWindow().isEmpty());
    if (byMenu)
        QCOMPARE(desktop.pickMenuEntry(showEntry), QString());
    else
        QVERIFY(desktop.clickIcon(1, 2));
    QVERIFY(desktop.waitFor([&] { return !desktop.engineWindow().isEmpty(); }));
    QVERIFY(desktop.service().stop());
    QCOMPARE(desktop.service().exitCode(), 0);
}

void TrayTest::menuSwitchesStartAtLoginAndExits()
{
    TrayDesktop desktop;
    QVERIFY(desktop.start());
    QVERIFY(QFile::exists(desktop.autostartEntry()));  // first run

    QCOMPARE(desktop.pickMenuEntry(noStartAtLoginEntry), QString());
    QVERIFY(desktop.waitFor([&] { return !QFile::exists(desktop.autostartEntry()); }));
    QCOMPARE(desktop.pickMenuEntry(startAtLoginEntry), QString());
    QVERIFY(desktop.waitFor([&] { return QFile::exists(desktop.autostartEntry()); }));
    QFile entry(desktop.autostartEntry());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString program = QFileInfo(desktop.service().programPath()).canonicalFilePath();
    QVERIFY(QString::fromUtf8(entry.readAll())
                .split(QLatin1Char('\n'))
                .contains(QStringLiteral("Exec=\"%1\"").arg(program)));
    QCOMPARE(desktop.pickMenuEntry(noStartAtLoginEntry), QString());
    QVERIFY(desktop.waitFor([&] { return !QFile::exists(desktop.autostartEntry()); }));

    // The exit entry takes the path SIGTERM takes: settings written, companion ended, clean exit.
    QCOMPARE(desktop.pickMenuEntry(exitEntry), QString());
    QVERIFY(desktop.service().waitForExit());
    QCOMPARE(desktop.service().exitCode(), 0);
    QCOMPARE(QSettings(desktop.service().iniPath(), QSettings::IniFormat)
                 .value(QStringLiteral("https/s_isAutoStart"))
                 .toString(),
             QStringLiteral("false"));
    QVERIFY(desktop.service().companionProcesses().isEmpty());
    QCOMPARE(desktop.service().logText().count(QStringLiteral("on_exitAppAction")), 1);
}

void TrayTest::serviceRunsWithoutATray()
{
    ServiceProcess service;  // offscreen: no tray host
    QVERIFY(service.start());
    PageClient page;
    QVERIFY(page.connectTo(service.url()));
    QVERIFY(service.stop());
    QCOMPARE(service.exitCode(), 0);
    QCOMPARE(service.logText().count(QString::fromLatin1(noTrayLine)), 1);
}

QTEST_GUILESS_MAIN(TrayTest)
#include "tst_tray.moc"
