#pragma once

#include "ChillerModel.h"
#include "LinePacer.h"
#include "Pty.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QSocketNotifier;

struct SimOptions {
    QString linkPath;
    QString logPath;
    int periodMs = 1000;
    double timeConstantS = 30.0;
    int baud = 9600;
    bool pace = true;
    int channels = 3;
    bool useStdin = true;
    bool distinct = false;     // readings carry a counter in the tenths of their temperatures
    QStringList startCommands; // control commands run before the device line is printed
};

// Plays the chiller on a pseudo-terminal: answers the commands, repeats readings, sends messages, logs every
// command it receives and every readings write it sends, and takes control commands (faults, states, hang-up)
// from its standard input.
class Simulator : public QObject {
    Q_OBJECT
public:
    explicit Simulator(const SimOptions& options, QObject* parent = nullptr);
    ~Simulator() override;

    bool Start(QString* error);
    // One control command as read from standard input, without its newline. False when it was not understood.
    bool Control(const QByteArray& line);

    static QByteArray Escape(const QByteArray& bytes);
    // "SA"/"SB"/"SC" values: tenths of a degree, optional sign, point or comma; false when no number.
    static bool ParseTenths(const QByteArray& text, double* degrees);

private:
    void OnLineBytes(const QByteArray& bytes);
    void HandleCommand(const QByteArray& command);
    void Answer(const QByteArray& line);
    bool Transmit(const QByteArray& bytes); // false when nothing goes out: no line, or silent
    void SendMessage(const QByteArray& word, const QByteArray& text);
    QByteArray Readings() const;
    void UpdateTransmission();
    void OnReadingsTick();
    void AdvanceTemperatures();
    void LogLine(const QByteArray& kind, const QByteArray& text);
    bool Plug(QString* error);
    void HangUp();
    void OnStdin();
    bool Silent() const;
    void Note(const QString& text) const;

    SimOptions options;
    ChillerModel model;
    Pty pty;
    LinePacer pacer;
    QElapsedTimer sinceStart;
    qint64 lastAdvanceMs = 0;
    QFile logFile;
    QByteArray pending;      // command bytes up to the next ";"
    QByteArray stdinPending; // control text up to the next newline
    QSocketNotifier* stdinNotifier = nullptr;
    QTimer readingsTimer;
    qint64 readingsSent = 0; // readings writes so far, for --distinct

    bool remote = false;
    bool transmitting = false; // "TR1;" given
    int format = 0;            // 1..4 after "TE1;".."TE4;"
    int lateMs = 0;
    bool silentForGood = false;
    qint64 silentUntilMs = -1;
    int splitPauseMs = -1; // >= 0: split the next frame or line
    int generation = 0;    // bumped by every hang-up, so late answers do not reach the next line
};
