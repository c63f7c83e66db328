/*
 * Holds the simulated chiller's state and renders its front panel. Per-channel set-points and
 * temperatures are stored 0-based but addressed from 1, and the temperatures follow a first-order
 * lag. PressKey changes pages, the selected channel, the typed set-point entry and the run states.
 * Line1, Line2 and StateLine read that state when a frame is built, so each Frame reflects every
 * key pressed before it. Each frame is a "!", two 40-byte lines, a status byte and a trailer.
 */
#include "ChillerModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int EntryLength = 6;

// A temperature in a 5-character field with one decimal, e.g. " 20.0", "-12.5", "120.0".
QByteArray Field(double value) {
    // For example, -0.04 rounds to -0.0. That compares equal to 0.0 and is replaced by a plain
    // zero below.
    double tenths = std::round(value * 10.0) / 10.0;
    if (tenths == 0.0)
        tenths = 0.0; // no "-0.0"
    char text[32];
    std::snprintf(text, sizeof text, "%5.1f", tenths);
    return QByteArray(text);
}

QByteArray OnOff(bool on) {
    return on ? QByteArray("ON") : QByteArray("OFF");
}

QByteArray Pad(QByteArray line) {
    // Lines are cut or space-filled to exactly 40 bytes. For example, 45 bytes become 40 and 30
    // bytes gain 10 spaces.
    line.truncate(ChillerModel::LineLength);
    return line.leftJustified(ChillerModel::LineLength, ' ');
}

} // namespace

// A channel count below 1 becomes 1, and one above MaxChannels becomes MaxChannels.
ChillerModel::ChillerModel(int channels, double timeConstantS)
    : channelCount(std::clamp(channels, 1, MaxChannels)), timeConstant(timeConstantS) {}

double ChillerModel::SetPoint(int channel) const {
    return channel >= 1 && channel <= channelCount ? setPoints[channel - 1] : 0.0;
}

double ChillerModel::Temperature(int channel) const {
    return channel >= 1 && channel <= channelCount ? temperatures[channel - 1] : 0.0;
}

bool ChillerModel::SetSetPoint(int channel, double value) {
    // The 1e-9 margin lets sums such as 149.9 + 0.1, which come out a hair over 150, still reach
    // the limit.
    if (channel < 1 || channel > channelCount || !std::isfinite(value) || value < MinSetPoint - 1e-9 ||
        value > MaxSetPoint + 1e-9)
        return false;
    // Keep hundredths so that repeated UP/DOWN steps do not collect binary fractions.
    setPoints[channel - 1] = std::round(value * 100.0) / 100.0;
    return true;
}

void ChillerModel::Advance(double seconds) {
    // For example, with τ = 60 s and 60 s elapsed, share ≈ 0.632, so 22.0 heading to 20.0 becomes
    // about 20.74. Negative time changes nothing. A time constant of zero or less jumps straight
    // to the set-point.
    const double share = timeConstant <= 0.0 ? 1.0 : 1.0 - std::exp(-std::max(seconds, 0.0) / timeConstant);
    for (int i = 0; i < channelCount; ++i)
        temperatures[i] += (setPoints[i] - temperatures[i]) * share;
}

void ChillerModel::SetRunning(bool on) {
    running = on;
    pump = on;
    compressor = on;
}

void ChillerModel::SetLinkState(bool remoteOn, bool transmittingOn, int dataFormat) {
    remote = remoteOn;
    transmitting = transmittingOn;
    format = dataFormat;
}

void ChillerModel::NextPage(int step) {
    const int count = 4;
    // Adding count keeps the remainder non-negative. For example, stepping back from Temperature
    // (0) gives (0 - 1 + 4) % 4 = 3, which is About.
    page = static_cast<Page>((static_cast<int>(page) + step + count) % count);
}

void ChillerModel::PressKey(char key) {
    static const char Digits[] = "789456123"; // keys H to P, row by row
    if (key >= 'H' && key <= 'P') {
        if (entry.size() < EntryLength)
            entry.append(Digits[key - 'H']);
        return;
    }
    switch (key) {
    case 'A':
        NextPage(-1);
        break;
    case 'B':
        NextPage(1);
        break;
    case 'C':
    case 'D':
    case 'E':
        // C, D and E select channels 1 to 3, but only channels the unit has.
        if (key - 'C' + 1 <= channelCount)
            selected = key - 'C' + 1;
        break;
    case 'F':
        entry.clear();
        break;
    case 'G':
        // An entry of only "-" or "." is dropped. An out-of-range value is refused by SetSetPoint.
        // The entry is cleared either way.
        if (std::any_of(entry.begin(), entry.end(), [](char c) { return c >= '0' && c <= '9'; }))
            SetSetPoint(selected, entry.toDouble());
        entry.clear();
        break;
    case 'Q':
        if (entry.size() < EntryLength)
            entry.append('0');
        break;
    case 'R':
        if (entry.size() < EntryLength && !entry.contains('.'))
            entry.append('.');
        break;
    case 'S':
        if (entry.startsWith('-'))
            entry.remove(0, 1);
        else
            entry.prepend('-');
        break;
    case 'T':
        // At the limits the step is refused and the set-point stays.
        SetSetPoint(selected, SetPoint(selected) + 0.1);
        break;
    case 'U':
        SetSetPoint(selected, SetPoint(selected) - 0.1);
        break;
    case 'V':
        SetRunning(!running);
        break;
    case 'W':
        pump = !pump;
        break;
    case 'X':
        // Status goes to About, About goes to Temperature, and every other page goes to Status.
        page = page == Page::Status ? Page::About : page == Page::About ? Page::Temperature : Page::Status;
        break;
    case 'Y':
        page = page == Page::Temperature ? Page::SetPoints : Page::Temperature;
        break;
    case 'Z':
        alarm = false;
        break;
    default:
        break;
    }
}

QByteArray ChillerModel::StateLine() const {
    if (!entry.isEmpty())
        return "NEW SET CH" + QByteArray::number(selected) + ": " + entry + "_";
    QByteArray line = running ? "RUNNING" : "STOPPED";
    line += Spacer + ("PUMP " + OnOff(pump)) + Spacer + ("COMP " + OnOff(compressor));
    if (alarm)
        line += Spacer + QByteArray("ALARM");
    return line;
}

QByteArray ChillerModel::Line1() const {
    switch (page) {
    case Page::Temperature:
        return Pad("CH" + QByteArray::number(selected) + "  TEMP " + Field(Temperature(selected)) + Degree +
                   "C  SET " + Field(SetPoint(selected)) + Degree + "C");
    case Page::SetPoints: {
        QByteArray line = "SET";
        for (int c = 1; c <= channelCount; ++c)
            line += Spacer + ("CH" + QByteArray::number(c)) + Field(SetPoint(c)) + Degree;
        return Pad(line);
    }
    case Page::Status:
        return Pad(QByteArray("STATUS") + Spacer + (remote ? "REMOTE" : "LOCAL") + Spacer + "DATA " +
                   OnOff(transmitting) + (format ? " TE" + QByteArray::number(format) : QByteArray()));
    case Page::About:
        return Pad("GLEMO CHILLER SIMULATOR");
    }
    return Pad({});
}

QByteArray ChillerModel::Line2() const {
    if (page == Page::About)
        return Pad(QByteArray::number(channelCount) + " CHANNEL" + (channelCount > 1 ? "S" : "") + Spacer +
                   "KEYS A-Z" + Spacer + "POLL X@;");
    // While a value is typed, the Status page gives its second line to the entry.
    if (page == Page::Status && entry.isEmpty())
        return Pad("ALARM " + OnOff(alarm) + Spacer + "RUN " + OnOff(running) + Spacer + "PUMP " +
                   OnOff(pump) + Spacer + "COMP " + OnOff(compressor));
    return Pad(StateLine());
}

char ChillerModel::StatusByte() const {
    // For example, alarm and pump on with the compressor off give '0' + 5 = '5'. The range is '0'
    // to '7'.
    return static_cast<char>('0' + (alarm ? 4 : 0) + (compressor ? 2 : 0) + (pump ? 1 : 0));
}

QByteArray ChillerModel::Frame() const {
    // 1 + 40 + 2 + 40 bytes, then the status byte and four trailer bytes, make FrameLength, 88.
    QByteArray frame = "!" + Line1() + "  " + Line2();
    frame += StatusByte();
    frame += "  \r\n";
    return frame;
}
