/*
 * Points the platform's serial ports at the machine's own devices through ports.ini lines, and
 * opens pseudo-terminals whose slave device the program opens while the test keeps the master
 * descriptor. UseSimulator writes the mapping first and swaps the port factory only when that
 * succeeded.
 */
#include "MachinePort.h"

#include "SimProcess.h"

#include "platform/Platform.h"
#include "platform/QtSerialPort.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

bool MapComPort(const QString& folder, int port, const QString& device) {
    QFile ini(QDir(folder).filePath(QStringLiteral("ports.ini")));
    const QByteArray line = QStringLiteral("COM%1=%2\n").arg(port).arg(device).toLocal8Bit();
    // The steps run in order and stop at the first failure. A short write or a failed flush counts
    // as failure too.
    return ini.open(QIODevice::Append) && ini.write(line) == line.size() && ini.flush();
}

void UseMachinePorts(Platform& platform) {
    const SettingsFolders folders = platform.Settings;
    // The folders are captured by value, so the factory does not refer back to the Platform it is
    // stored in, which may be copied.
    platform.NewSerialPort = [folders] { return std::make_unique<QtSerialPort>(folders); };
}

bool UseSimulator(Platform& platform, const SimProcess& sim, int port) {
    if (!MapComPort(platform.Settings.Program, port, sim.PortPath()))
        return false;
    UseMachinePorts(platform);
    return true;
}

PseudoTerminal::PseudoTerminal() {
    // On any failure `master` stays -1, so IsOpen is false. O_NONBLOCK keeps the test's reads on
    // the master from blocking.
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return;
    char name[128];
    // When setup fails part way, the descriptor is closed before returning, so none is left open.
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
        ::close(fd);
        return;
    }
    master = fd;
    device = QString::fromLocal8Bit(name);
}

PseudoTerminal::~PseudoTerminal() {
    Close();
}

bool PseudoTerminal::MakeRaw() {
    // Settings made through the master land on the device, the end the program opens.
    termios raw{};
    if (master < 0 || tcgetattr(master, &raw) != 0)
        return false;
    cfmakeraw(&raw);
    return tcsetattr(master, TCSANOW, &raw) == 0;
}

void PseudoTerminal::Close() {
    if (master >= 0)
        ::close(master);
    master = -1;
}
