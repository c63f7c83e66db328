#include "platform/PortMap.h"

#include "platform/RegularFile.h"

#include <QDir>

namespace {

// A few lines are all the file ever needs; more is not read.
constexpr qsizetype MaxRead = 64 * 1024;

// The device of the first line "COMn=<device>" for the port (key in any case, blanks around key and device
// dropped, blanks inside the device kept); lines starting with '#' or ';' are comments.
QString MappedDevice(int port, const QString& programFolder) {
    QByteArray contents;
    FileError error;
    if (!ReadRegularFile(QDir(programFolder).filePath(QStringLiteral("ports.ini")), MaxRead, contents, error))
        return {};
    const QByteArray key = "COM" + QByteArray::number(port);
    for (const QByteArray& raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        return QString::fromLocal8Bit(line.mid(equals + 1).trimmed());
    }
    return {};
}

} // namespace

QString PortDevice(int port, const QString& programFolder) {
    const QString mapped = MappedDevice(port, programFolder);
    if (!mapped.isEmpty())
        return mapped;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}
