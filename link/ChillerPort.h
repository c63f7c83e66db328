#pragma once

#include <QString>

class SerialPort;
class Prompter;

// What both tools do with their port: open it with the chiller's line settings, and tell the user once, in
// a message that names the port and its device, when it cannot be opened or fails while open.
namespace ChillerPort {

// Sets CommPort, "9600,N,8,1", RTS/CTS with XON/XOFF and InputLen 0, then opens.
bool Open(SerialPort& port, int comPort);

void ReportOpenFailure(const SerialPort& port, int comPort, Prompter& prompter);
void ReportFailure(const SerialPort& port, int comPort, const QString& reason, Prompter& prompter);

} // namespace ChillerPort
