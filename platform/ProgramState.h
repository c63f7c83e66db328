#pragma once

#include <QByteArray>
#include <QString>

// The program-wide variables, one instance for the whole run, handed to every window that needs them.
struct ProgramState {
    qint16 ComPort = 1;      // serial port 1..4
    QByteArray RxBuffer;     // chiller text received and not yet consumed (8-bit, byte n is character n)
    QByteArray VersionNotes; // release notes shown in the About box, lines ending CR LF
};

// The port suffix of every caption that names the port: " on COM Port " and the port with a blank for
// its sign, so two blanks stand between "Port" and the digit.
QString PortSuffix(int comPort);
