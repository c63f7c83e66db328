#pragma once

#include <QString>
#include <QStringList>

// What glemo-run is told on its command line.
struct RunOptions {
    enum class OnTimeout { Retry, Cancel };

    QString templatePath;
    QString dataPath;
    // COM n, mapped to its device through ports.ini as in the window; 1 when a device is named directly.
    int comPort = 1;
    // A device named directly ("/dev/ttyUSB0"); empty for COM n.
    QString device;
    bool overwrite = false;
    bool logCom = false;
    OnTimeout onTimeout = OnTimeout::Retry;
    // Each stored record on standard output as well.
    bool verbose = false;
    QString mqttUrl;
};

struct ParsedArguments {
    RunOptions options;
    bool help = false;
    bool version = false;
    // One line naming what is wrong; empty when the arguments are good.
    QString error;
};

// The program's arguments, the program's name first.
ParsedArguments ParseArguments(const QStringList& arguments);

// The text of --help.
QString Usage();
