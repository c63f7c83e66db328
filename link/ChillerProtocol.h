#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The chiller's command texts and the recognition of its reply lines, as pure functions over bytes. A reply
// buffer holds the received bytes not yet consumed; a line is its text up to the first CR LF.
namespace ChillerProtocol {

// The data request formats; TE4a asks for the same data as TE4 and differs only in how it is stored.
enum DataFormat { TE1, TE2, TE3, TE4, TE4a };

// "X@;": asks for a display frame. It is the key command with the character just before "A".
QByteArray PollCommand();

// "XA;" .. "XZ;" for the key areas 0 .. 25. Any other index gives an empty text, which callers must not send:
// an unknown key never puts garbage on the line.
QByteArray KeyCommand(int index);

// "SA", "SB" or "SC" for channel 1, 2 or 3, then ten times the numeric value of the entry (tenths of a
// degree) in general form with the given separator, then ";": "20" gives "SA200;", "-5.5" "SA-55;", ""
// "SA0;". A channel outside 1..3, or a value too large for a number, gives an empty text.
QByteArray SetPointCommand(int channel, const QString& entry, QChar decimalSeparator);

// "TE1;" .. "TE4;"; TE4a sends "TE4;".
QByteArray DataRequestCommand(DataFormat format);

// The fixed commands, each written in one piece.
QByteArray RoCommand();  // "RO;": first command of every Start
QByteArray Tr0Command(); // "TR0;": switches the repeated readings off
QByteArray Tr1Command(); // "TR1;": switches them on, together with the data request
QByteArray GoCommand();  // "GO;": starts a cycle
QByteArray HaCommand();  // "HA;": ends a cycle at Stop
QByteArray RfCommand();  // "RF;": last command of every Stop

// A receive buffer holding more than 256 bytes is dropped whole, partial line included, before the new text
// is appended; one of exactly 256 stays. This bounds the backlog of lines nobody consumes.
void AppendReceived(QByteArray& rxBuffer, const QByteArray& text);

// Drops what follows the last CR LF: a line cut off by a lost connection, which its rest can never complete.
void DropPartialLine(QByteArray& rxBuffer);

// Index of the first CR LF, or -1 when there is none yet.
int FirstLineEnd(const QByteArray& rxBuffer);
bool HasLine(const QByteArray& rxBuffer);

// The line at the front of the buffer as the Virtual Panel sees it.
enum class PanelLine {
    None,           // no CR LF yet: nothing is interpreted
    Frame,          // a complete display frame
    PartialFrame,   // begins with "!" but its CR LF is not at the end of a frame
    Message,        // "STOP:", "ALARM:", "ON:", "OFF:", "PON:" or "ID:"
    ChillerMessage, // any other line beginning with ">"
    Other,          // anything else, the empty line and "?" included
};
PanelLine ClassifyPanelLine(const QByteArray& rxBuffer);

// The line at the front of the buffer as the Cycle/Logging window sees it.
enum class CycleLine {
    None,     // no CR LF yet
    Alarm,    // ">STOP:" or ">ALARM:"
    Readings, // ">ON:", ">OFF:" or ">PON:"
    Other,    // anything else, "ON:" without its ">" included
};
CycleLine ClassifyCycleLine(const QByteArray& rxBuffer);

// The display frame: "!", 40 bytes of line 1, 2 bytes, 40 bytes of line 2, the status byte, 2 bytes, CR LF.
constexpr int FrameLength = 88;

struct DisplayFrame {
    QByteArray Line1;
    QByteArray Line2;
    bool AlarmOn = false;
    bool CompressorOn = false;
    bool PumpOn = false;
};

// Whether the buffer begins with "!" and has its first CR LF from index 86 on exactly at indexes 86 and 87.
bool IsCompleteFrame(const QByteArray& rxBuffer);

// Decodes the frame at the front of a buffer for which IsCompleteFrame holds (a shorter buffer gives what it
// has, with the lamps off). The display's codes 223 and 244 become 186 and 160 (no-break space); the lamps
// are bits 4 (alarm), 2 (compressor) and 1 (pump) of the status byte. The buffer is not changed: the caller
// removes FrameLength bytes.
DisplayFrame DecodeFrame(const QByteArray& rxBuffer);

} // namespace ChillerProtocol
