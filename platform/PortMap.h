#pragma once

#include "platform/SettingsFolders.h"

#include <QString>

// The device that serial port COM n stands for on this machine: "COMn" on Windows, elsewhere /dev/ttyS<n-1>
// unless an optional ports.ini has a line "COMn=<device>". The files are merged port by port: the line of
// the user's ports.ini wins, then the line of the one in the program's folder.
QString PortDevice(int port, const SettingsFolders& folders);
