#include "platform/PortMap.h"

#include "platform/RegularFile.h"

#include <QByteArrayList>

namespace {

// A few lines are all the file ever needs; more is not read.
constexpr qsizetype MaxRead = 64 * 1024;

const QString FileName = QStringLiteral("ports.ini");

// The device of the file's first line "COMn=<device>" for the port (key in any case, blanks around key and
// device dropped, blanks inside the device kept); lines starting with '#' or ';' are comments. Empty when
// the file names none, or cannot be read.
QString MappedDevice(int port, const QString& path) {
    QByteArray contents;
    FileError error;
    if (!ReadRegularFile(path, MaxRead, contents, error))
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

QString PortDevice(int port, const SettingsFolders& folders) {
    // An empty device names none, in either file, so the next file's line then counts.
    QString mapped;
    if (!folders.User.isEmpty())
        mapped = MappedDevice(port, folders.UserPath(FileName));
    if (mapped.isEmpty())
        mapped = MappedDevice(port, folders.ProgramPath(FileName));
    if (!mapped.isEmpty())
        return mapped;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}
