/*
 * Builds the chiller's command texts and sorts its reply lines, keeping no state between calls.
 * Received bytes go into the caller's buffer through AppendReceived. The line at the buffer's
 * front is classified by ClassifyPanelLine or ClassifyCycleLine, and a complete frame is read by
 * DecodeFrame, with every consumed byte removed by the caller.
 */
#include "link/ChillerProtocol.h"

#include "platform/NumberText.h"
#include "platform/Text8.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr char LineEnd[] = "\r\n";
// 86: the index where a frame's CR LF must begin, the frame's length less those two bytes.
constexpr int FrameLineEnd = ChillerProtocol::FrameLength - 2;

bool StartsWithAny(const QByteArray& text, std::initializer_list<const char*> prefixes) {
    for (const char* prefix : prefixes) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

QByteArray MapDisplayCodes(QByteArray line) {
    line.replace(char(223), char(186));
    line.replace(char(244), char(160));
    return line;
}

} // namespace

QByteArray ChillerProtocol::PollCommand() {
    return QByteArrayLiteral("X@;");
}

QByteArray ChillerProtocol::KeyCommand(int index) {
    if (index < 0 || index > 25)
        return QByteArray();
    // Index 0 gives "XA;" and 25 gives "XZ;"; the range check above keeps the character among the
    // letters.
    return QByteArray("X") + char('A' + index) + ';';
}

QByteArray ChillerProtocol::SetPointCommand(int channel, const QString& entry, QChar decimalSeparator) {
    if (channel < 1 || channel > 3)
        return QByteArray();
    // Scaling comes before formatting: "21.35" gives 213.5, so a fraction of a tenth is sent as it
    // stands, with the given separator.
    const double tenths = 10 * NumberText::Value(entry);
    // A finite entry near the largest double overflows to infinity when multiplied by ten and ends
    // here too.
    if (!std::isfinite(tenths))
        return QByteArray(); // a number too large for the chiller has no command
    return QByteArray("S") + char('A' + channel - 1) +
           Text8::FromDisplay(NumberText::General(tenths, decimalSeparator)) + ';';
}

QByteArray ChillerProtocol::DataRequestCommand(DataFormat format) {
    switch (format) {
    case TE1:
        return QByteArrayLiteral("TE1;");
    case TE2:
        return QByteArrayLiteral("TE2;");
    case TE3:
        return QByteArrayLiteral("TE3;");
    case TE4:
    case TE4a:
        return QByteArrayLiteral("TE4;");
    }
    // Reached only for a value outside the enumeration.
    return QByteArray();
}

QByteArray ChillerProtocol::RoCommand() {
    return QByteArrayLiteral("RO;");
}
QByteArray ChillerProtocol::Tr0Command() {
    return QByteArrayLiteral("TR0;");
}
QByteArray ChillerProtocol::Tr1Command() {
    return QByteArrayLiteral("TR1") + ';';
}
QByteArray ChillerProtocol::GoCommand() {
    return QByteArrayLiteral("GO;");
}
QByteArray ChillerProtocol::HaCommand() {
    return QByteArrayLiteral("HA;");
}
QByteArray ChillerProtocol::RfCommand() {
    return QByteArrayLiteral("RF;");
}

void ChillerProtocol::AppendReceived(QByteArray& rxBuffer, const QByteArray& text) {
    // The size is tested before appending, so right after a call the buffer may hold up to 256
    // bytes plus the new text: a buffer of 257 bytes is cleared, then the text goes in.
    if (rxBuffer.size() > 256)
        rxBuffer.clear();
    rxBuffer.append(text);
}

void ChillerProtocol::DropPartialLine(QByteArray& rxBuffer) {
    const qsizetype end = rxBuffer.lastIndexOf(LineEnd);
    // sizeof LineEnd - 1 is 2, the CR LF without its terminator: "ab\r\ncd" keeps "ab\r\n", and a
    // buffer without CR LF becomes empty.
    rxBuffer.truncate(end < 0 ? 0 : end + qsizetype(sizeof LineEnd - 1));
}

int ChillerProtocol::FirstLineEnd(const QByteArray& rxBuffer) {
    return int(rxBuffer.indexOf(LineEnd));
}

bool ChillerProtocol::HasLine(const QByteArray& rxBuffer) {
    return FirstLineEnd(rxBuffer) >= 0;
}

ChillerProtocol::PanelLine ChillerProtocol::ClassifyPanelLine(const QByteArray& rxBuffer) {
    if (!HasLine(rxBuffer))
        return PanelLine::None;
    // The "!" test comes first, so a frame is never taken for a message. ">ON:" falls to
    // ChillerMessage here, though the cycle classification counts it as Readings.
    if (rxBuffer.startsWith('!'))
        return IsCompleteFrame(rxBuffer) ? PanelLine::Frame : PanelLine::PartialFrame;
    if (StartsWithAny(rxBuffer, {"STOP:", "ALARM:", "ON:", "OFF:", "PON:", "ID:"}))
        return PanelLine::Message;
    if (rxBuffer.startsWith('>'))
        return PanelLine::ChillerMessage;
    return PanelLine::Other;
}

ChillerProtocol::CycleLine ChillerProtocol::ClassifyCycleLine(const QByteArray& rxBuffer) {
    if (!HasLine(rxBuffer))
        return CycleLine::None;
    if (StartsWithAny(rxBuffer, {">STOP:", ">ALARM:"}))
        return CycleLine::Alarm;
    if (StartsWithAny(rxBuffer, {">ON:", ">OFF:", ">PON:"}))
        return CycleLine::Readings;
    return CycleLine::Other;
}

bool ChillerProtocol::IsCompleteFrame(const QByteArray& rxBuffer) {
    // The search starts at 86, so a CR LF inside the display text does not count, and bytes after
    // the frame are allowed.
    return rxBuffer.startsWith('!') && rxBuffer.indexOf(LineEnd, FrameLineEnd) == FrameLineEnd;
}

ChillerProtocol::DisplayFrame ChillerProtocol::DecodeFrame(const QByteArray& rxBuffer) {
    DisplayFrame frame;
    frame.Line1 = MapDisplayCodes(rxBuffer.mid(1, 40));
    frame.Line2 = MapDisplayCodes(rxBuffer.mid(43, 40));
    if (rxBuffer.size() > 83) {
        const uchar status = uchar(rxBuffer.at(83));
        frame.AlarmOn = (status & 4) != 0;
        frame.CompressorOn = (status & 2) != 0;
        frame.PumpOn = (status & 1) != 0;
    }
    return frame;
}
