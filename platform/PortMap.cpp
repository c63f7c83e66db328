#include "platform/PortMap.h"

#include <QDir>
#include <QFile>

namespace {

QString MappedDevice(int port, const QString& programFolder) {
    QFile file(QDir(programFolder).filePath(QStringLiteral("ports.ini")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = "COM" + QByteArray::number(port);
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const int equals = line.indexOf('=');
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
