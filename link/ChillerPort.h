#pragma once

#include <QString>

class SerialPort;
class Prompter;
struct LineSettings;

// What both tools do with their port: open it with the chiller's line settings, and tell the user once, in
// a message that names the port and its device, when it cannot be opened or fails while open.
namespace ChillerPort {

// The chiller's line: 9600 baud, 8 data bits, no parity, 1 stop bit, RTS/CTS together with XON/XOFF.
LineSettings Line();

// Sets CommPort and the chiller's line, then opens.
bool Open(SerialPort& port, int comPort);

// The words suit the port's LastErrorKind(): no such device, no permission (and how to get it), in use,
// disconnected.
void ReportOpenFailure(const SerialPort& port, int comPort, Prompter& prompter);
void ReportFailure(const SerialPort& port, int comPort, const QString& reason, Prompter& prompter);

} // namespace ChillerPort
