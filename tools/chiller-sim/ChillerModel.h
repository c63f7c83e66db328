#pragma once

#include <QByteArray>

#include <array>

// The chiller as its front panel shows it: up to three channels with set-points and temperatures, the run,
// pump, compressor and alarm states, and the two 40-byte display lines with their pages and the key entry.
// It knows nothing of the line; the simulator feeds it key letters, set-points and elapsed time.
class ChillerModel {
public:
    static constexpr int MaxChannels = 3;
    static constexpr int LineLength = 40;
    static constexpr int FrameLength = 88;
    static constexpr double MinSetPoint = -50.0;
    static constexpr double MaxSetPoint = 150.0;
    static constexpr char Degree = '\xDF';
    static constexpr char Spacer = '\xF4';

    enum class Page { Temperature, SetPoints, Status, About };

    ChillerModel(int channels, double timeConstantS);

    int Channels() const { return channelCount; }
    // Channels count from 1. A channel the unit does not have reads 0.
    double SetPoint(int channel) const;
    double Temperature(int channel) const;
    // False (and nothing changes) for a missing channel or a value outside MinSetPoint..MaxSetPoint.
    bool SetSetPoint(int channel, double value);

    // Temperatures approach their set-points as a first-order lag with the time constant given at
    // construction.
    void Advance(double seconds);

    // A front-panel key, 'A' to 'Z' (see the key map in the README).
    void PressKey(char key);

    bool Running() const { return running; }
    void SetRunning(bool on);
    bool Pump() const { return pump; }
    void SetPump(bool on) { pump = on; }
    bool Compressor() const { return compressor; }
    void SetCompressor(bool on) { compressor = on; }
    bool Alarm() const { return alarm; }
    void SetAlarm(bool on) { alarm = on; }

    // What the status page shows of the link.
    void SetLinkState(bool remoteOn, bool transmittingOn, int dataFormat);

    Page CurrentPage() const { return page; }
    int SelectedChannel() const { return selected; }
    QByteArray Entry() const { return entry; }

    QByteArray Line1() const;
    QByteArray Line2() const;
    // '0' plus the lamp bits: 4 alarm, 2 compressor, 1 pump.
    char StatusByte() const;
    // The answer to the display poll, CR LF included.
    QByteArray Frame() const;

private:
    QByteArray StateLine() const;
    void NextPage(int step);

    int channelCount;
    double timeConstant;
    std::array<double, MaxChannels> setPoints{{20.0, 10.0, 5.0}};
    std::array<double, MaxChannels> temperatures{{22.0, 22.0, 22.0}};
    bool running = false;
    bool pump = false;
    bool compressor = false;
    bool alarm = false;
    bool remote = false;
    bool transmitting = false;
    int format = 0;
    Page page = Page::Temperature;
    int selected = 1;
    QByteArray entry;
};
