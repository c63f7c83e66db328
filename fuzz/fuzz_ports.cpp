// Any bytes as ports.ini, read from a real file: every COM port maps to one device name, the default one
// when the file names none for it.
#include "FuzzInput.h"

#include "platform/PortMap.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray contents(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString folder = FuzzFolder().path();
    QFile file(folder + QStringLiteral("/ports.ini"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        Broken("cannot write ports.ini");
    file.close();

    for (int port = 1; port <= 4; ++port) {
        const QString device = PortDevice(port, SettingsFolders{folder, {}});
        Require(!device.isEmpty(), "every port has a device");
        Require(!device.contains(QLatin1Char('\n')), "a device name is one line");
        const auto isBlank = [](QChar c) {
            return c.unicode() < 128 && QByteArray(" \t\r\v\f").contains(char(c.unicode()));
        };
        Require(!isBlank(device.front()) && !isBlank(device.back()), "a device name has no blanks around it");
        const QByteArray key = "COM" + QByteArray::number(port);
        if (!contents.toUpper().contains(key))
            Require(device == QStringLiteral("/dev/ttyS%1").arg(port - 1),
                    "an unnamed port keeps its default");
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzApplication();
    return 0;
}
