#pragma once

#include <QString>

class SimProcess;
struct Platform;

// The machine's own serial port in a test, on a pseudo-terminal: the simulator's, or one the test holds.

// Adds the line "COM<port>=<device>" to ports.ini in the program folder `folder`, after any lines there (the
// first line of a port counts). False when the file cannot be written.
[[nodiscard]] bool MapComPort(const QString& folder, int port, const QString& device);

// The platform's serial ports are the machine's own, on the devices that the ports.ini files of its settings
// folders map them to.
void UseMachinePorts(Platform& platform);

// COM `port` of the platform is the simulator's line (its PortPath), on the machine's own port: MapComPort
// in the program's folder and UseMachinePorts. False when ports.ini cannot be written.
[[nodiscard]] bool UseSimulator(Platform& platform, const SimProcess& sim, int port = 1);

// A pseudo-terminal of the test's own: the program opens its device as a serial port, the test reads and
// writes the other end (the master). Closed when it goes.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOpen() const { return master >= 0; } // false when the machine has none to give
    QString Device() const { return device; }   // e.g. /dev/pts/3
    int Master() const { return master; }
    // No translation of bytes in either direction, as on a serial line.
    bool MakeRaw();
    // The line goes dead under a port that has the device open.
    void Close();

private:
    int master = -1;
    QString device;
};
