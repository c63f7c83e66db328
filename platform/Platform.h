#pragma once

#include "platform/SerialPort.h"
#include "platform/SettingsFolders.h"

#include <QLocale>
#include <QString>

class Clock;
class Prompter;
class FileDialogs;
class HelpViewer;

// What the logic and the windows are handed instead of reaching the platform themselves.
// The pointers are not owned and outlive every window.
struct Platform {
    SerialPortFactory NewSerialPort;
    Clock* clock = nullptr;
    Prompter* prompter = nullptr;
    FileDialogs* fileDialogs = nullptr;
    HelpViewer* helpViewer = nullptr;
    QString ProgramFolder;    // where the help file lives
    SettingsFolders Settings; // where Glemo.ini and ports.ini are read and written
    QLocale Locale;           // regional decimal separator and time format
};
