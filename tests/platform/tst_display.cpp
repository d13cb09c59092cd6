// What the display checks find (platform/Display.h), against stand-ins of a
// few lines for an X server and a compositor, which answer a connection's
// first bytes, take one and say nothing, or close it at once. No display
// server is started.

#include "platform/Display.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening unix socket of the given name (an abstract one where it begins
// with a NUL), which may fill sun_path to its last byte.
int listenAt(const QByteArray& name)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || name.size() > qsizetype(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class Answer { Setup, Nothing, Close };

// A display server listening at the socket of the given name: it reads the
// first twelve bytes of each connection (an X client's start, a Wayland
// client's first request) and answers as told, with a setup reply that xcb
// takes (no screens; for a compositor, an answer like any other), with
// nothing, or by closing the connection. Not running where the name is taken.
class StandInDisplay {
public:
    explicit StandInDisplay(const QByteArray& socket)
        : m_listener(listenAt(socket))
    {
        if (m_listener >= 0 && ::pipe(m_stop) == 0)
            m_thread = std::thread([this] { serve(); });
    }
    ~StandInDisplay() { stop(); }

    bool running() const { return m_thread.joinable(); }
    std::atomic<Answer> answer{Answer::Setup};

    void stop()
    {
        if (!m_thread.joinable())
            return;
        [[maybe_unused]] const ssize_t written = ::write(m_stop[1], "x", 1);
        m_thread.join();
        for (const int fd : {m_listener, m_stop[0], m_stop[1]})
            ::close(fd);
    }

private:
    void serve()
    {
        std::vector<int> held;
        pollfd waiting[2] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        while (::poll(waiting, 2, -1) > 0 && !(waiting[1].revents & POLLIN)) {
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            unsigned char start[12] = {};
            pollfd in{connection, POLLIN, 0};
            const bool started = ::poll(&in, 1, 5000) == 1 && ::recv(connection, start, sizeof start, MSG_WAITALL) == 12;
            const Answer now = answer;
            if (started && now == Answer::Setup) {
                unsigned char reply[40] = {1, 0, 11, 0, 0, 0, 8, 0};
                [[maybe_unused]] const ssize_t sent = ::send(connection, reply, sizeof reply, MSG_NOSIGNAL);
            }
            if (started && now == Answer::Nothing)
                held.push_back(connection);
            else
                ::close(connection);
        }
        for (const int fd : held)
            ::close(fd);
    }

    int m_listener;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

// An X server's socket (the abstract one) for the display number.
QByteArray x11Socket(int number)
{
    return QByteArray(1, '\0') + "/tmp/.X11-unix/X" + QByteArray::number(number);
}

// The environment of one case, put back afterwards.
class Environment {
public:
    void set(const char* name, const QByteArray& value)
    {
        m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~Environment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> m_saved;
};

} // namespace

class TestDisplay : public QObject {
    Q_OBJECT
private slots:
    void answerTellsItThere_data();
    void answerTellsItThere();
    void waylandSocketPathAtItsLimit_data();
    void waylandSocketPathAtItsLimit();
};

void TestDisplay::answerTellsItThere_data()
{
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("gone");
    QTest::addColumn<bool>("there");
    QTest::addColumn<int>("number");   // the X display's; 0: any free one
    for (const char* platform : {"xcb", "wayland"}) {
        QTest::addRow("%s: answers", platform) << QByteArray(platform) << Answer::Setup << false << true << 0;
        QTest::addRow("%s: takes a connection and says nothing (hung)", platform)
            << QByteArray(platform) << Answer::Nothing << false << false << 0;
        QTest::addRow("%s: closes a connection at once", platform)
            << QByteArray(platform) << Answer::Close << false << false << 0;
        QTest::addRow("%s: no longer listens", platform) << QByteArray(platform) << Answer::Setup << true << false << 0;
    }
    // The highest that has a TCP port (6000 + 59535); above, not looked at.
    QTest::newRow("xcb: :59535, no longer listens") << QByteArray("xcb") << Answer::Setup << true << false << 59535;
    QTest::newRow("xcb: :59536, no longer listens: cannot be told")
        << QByteArray("xcb") << Answer::Setup << true << true << 59536;
}

void TestDisplay::answerTellsItThere()
{
    QFETCH(QByteArray, platform);
    QFETCH(Answer, answer);
    QFETCH(bool, gone);
    QFETCH(bool, there);
    QFETCH(int, number);

    std::optional<StandInDisplay> server;
    QByteArray display;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    if (platform == "wayland") {
        display = QFile::encodeName(folder.path()) + "/compositor";
        QVERIFY(server.emplace(display).running());
    } else if (number) {
        // (A number of its own may be taken a moment by the same test run beside.)
        display = ':' + QByteArray::number(number);
        QTRY_VERIFY_WITH_TIMEOUT(server.emplace(x11Socket(number)).running(), 10000);
    } else {
        for (number = 4000; number < 4100 && !server.emplace(x11Socket(number)).running(); ++number) {
        }
        QVERIFY(server->running());
        display = ':' + QByteArray::number(number);
    }
    Environment environment;
    environment.set("QT_QPA_PLATFORM", platform);
    environment.set(platform == "xcb" ? "DISPLAY" : "WAYLAND_DISPLAY", display);
    int argc = 1;
    char name[] = "Tarvik";
    char* argv[] = {name, nullptr};
    QCOMPARE(displayProblem(argc, argv), QString());
    closeDisplayTrial();

    server->answer = answer;
    if (gone)
        server->stop();
    QCOMPARE(displayStillThere(), there);
    QCOMPARE(lostDisplayProblem(), QStringLiteral("brak ekranu: nie można połączyć się z ekranem %1 „%2”.")
                                       .arg(platform == "xcb" ? "X11" : "Wayland", QString::fromLocal8Bit(display)));
}

void TestDisplay::waylandSocketPathAtItsLimit_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("reached");
    // sun_path holds 108 bytes: a path and its NUL fit up to 107 bytes.
    QTest::newRow("107 bytes, the longest that fits") << 107 << true;
    QTest::newRow("108 bytes") << 108 << false;
}

void TestDisplay::waylandSocketPathAtItsLimit()
{
    QFETCH(int, length);
    QFETCH(bool, reached);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray start = QFile::encodeName(folder.path()) + '/';
    const QByteArray path = start + QByteArray(length - start.size(), 'w');
    QCOMPARE(path.size(), length);
    std::optional<StandInDisplay> compositor(path);
    QVERIFY(compositor->running());
    Environment environment;
    environment.set("QT_QPA_PLATFORM", "wayland");
    environment.set("WAYLAND_DISPLAY", path);
    int argc = 1;
    char name[] = "Tarvik";
    char* argv[] = {name, nullptr};
    const QString problem = displayProblem(argc, argv);
    if (!reached) {
        // libwayland's own limit: no connection is tried, and the line says so.
        QCOMPARE(problem, QStringLiteral("brak ekranu: nie można połączyć się z ekranem Wayland „%1”.")
                              .arg(QString::fromLocal8Bit(path)));
        return;
    }
    QCOMPARE(problem, QString());
    QVERIFY(displayStillThere());
    compositor.reset();
    QVERIFY(QFile::remove(QFile::decodeName(path)));
    QVERIFY(!displayStillThere());
}

QTEST_APPLESS_MAIN(TestDisplay)

#include "tst_display.moc"
