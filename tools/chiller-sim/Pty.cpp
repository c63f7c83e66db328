/*
 * Opens a pseudo-terminal pair and keeps both ends. The master is non-blocking and watched by a
 * QSocketNotifier; it is the simulator's side. The slave is made raw at 9600 baud and held open,
 * so the program under test can open and close its path freely. Write hands bytes to the master
 * and reports partial or refused writes as counts. OnReadable drains the master and emits all it
 * read in one BytesReceived. Open closes any earlier pair first, so calling it again replaces the
 * line.
 */
#include "Pty.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString SystemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
}

} // namespace

Pty::Pty(QObject* parent) : QObject(parent) {}

Pty::~Pty() {
    Close();
}

bool Pty::Open(QString* error) {
    Close();
    // O_NOCTTY keeps the pty from becoming this process's controlling terminal.
    const int m = posix_openpt(O_RDWR | O_NOCTTY);
    if (m < 0) {
        *error = SystemError("posix_openpt");
        return false;
    }
    char name[128];
    if (grantpt(m) != 0 || unlockpt(m) != 0 || ptsname_r(m, name, sizeof name) != 0) {
        *error = SystemError("grantpt/unlockpt/ptsname");
        ::close(m);
        return false;
    }
    const int s = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s < 0) {
        *error = SystemError("open slave");
        ::close(m);
        return false;
    }
    // Termios set through the master would apply to the slave too, so this is the only place they are set.
    termios settings{};
    // If the attributes cannot be read, the slave keeps its defaults and Open still succeeds.
    if (tcgetattr(s, &settings) == 0) {
        cfmakeraw(&settings);
        settings.c_cflag |= CLOCAL | CREAD;
        cfsetispeed(&settings, B9600);
        cfsetospeed(&settings, B9600);
        tcsetattr(s, TCSANOW, &settings);
    }
    fcntl(m, F_SETFD, FD_CLOEXEC);
    // Non-blocking, so a full pty makes Write return 0 instead of stalling the event loop.
    fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);

    master = m;
    slave = s;
    slavePath = QString::fromLocal8Bit(name);
    notifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &Pty::OnReadable);
    return true;
}

void Pty::Close() {
    delete notifier;
    notifier = nullptr;
    if (master >= 0)
        ::close(master);
    if (slave >= 0)
        ::close(slave);
    master = -1;
    slave = -1;
}

qint64 Pty::Write(const QByteArray& bytes) {
    if (master < 0)
        return -1;
    if (bytes.isEmpty())
        return 0;
    const ssize_t n = ::write(master, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (n >= 0)
        return n;
    // EAGAIN and EINTR count as nothing taken, so the pacer retries; any other error gives -1, and
    // the pacer drops its queue.
    return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

void Pty::OnReadable() {
    QByteArray received;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EIO would mean no slave is open; with ours kept open it should not come, but never spin on it.
        if (n == 0 || (n < 0 && errno != EAGAIN))
            notifier->setEnabled(false);
        break;
    }
    if (!received.isEmpty())
        emit BytesReceived(received);
}
