#pragma once

#include <QString>

// The device that serial port COM n stands for on this machine: "COMn" on Windows, elsewhere /dev/ttyS<n-1>
// unless the optional ports.ini in the program's folder has a line "COMn=<device>".
QString PortDevice(int port, const QString& programFolder);
