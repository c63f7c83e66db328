#pragma once

#include "cycling/CycleSettings.h"
#include "platform/Platform.h"

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>

struct CycleRunState;
struct FileError;
struct ProgramState;
class CycleLoggingView;

// The unit of a run's time column: hours in monitor mode, else the unit of the step times.
CycleSettings::TimeUnit RunTimeUnit(const CycleSettings& settings);

// A TE4a record: the data line split after its fifth byte, the run time inserted there (hours "#0.00000",
// seconds "#0.0" or minutes "#0.000", from the single-precision run minutes), then a blank put before each
// sign, the blank after a sign taken away and runs of blanks made single, each scan over the length the text
// had when it began, so a grown text keeps its last characters unexamined.
QByteArray FormatTE4aLine(const QByteArray& line, float runMinutes, CycleSettings::TimeUnit unit,
                          QChar decimalSeparator);

// The chiller's replies during a run: alarm and stop lines kept for the next record, data lines echoed to the
// Output window and stored in the data file on the schedule of the interval. Every complete line in the
// receive buffer is handled, one after another, so lines that arrive together keep their run time.
class Recorder : public QObject {
    Q_OBJECT
public:
    Recorder(ProgramState& state, CycleRunState& run, const CycleSettings& settings, CycleLoggingView& view,
             const Platform& platform, QObject* parent = nullptr);
    ~Recorder() override;

    // Creates the data file or empties it (only a regular file), open for writing and readable by others. A
    // file open before is closed first. False on failure, with `error` set.
    bool OpenDataFile(const QString& path, FileError& error);
    // Syncs and closes the data file; false when that failed. Nothing happens when none is open.
    bool CloseDataFile();
    bool IsDataFileOpen() const { return file != nullptr; }

    // Handles the complete lines at the front of the receive buffer until none is left, or until a TE3
    // reading waits for its second line. A record that is due is stored only while a data file is open.
    // After a failed write nothing is handled until the next data file is opened.
    void ProcessRxBuffer();

    // How often the data file has been synced to disk since it was opened.
    qint64 Syncs() const { return syncs; }

    // Syncs a stored record that came within a second of the previous sync, once its second has passed.
    QTimer SyncTimer;

signals:
    // A record was written to the data file: its text as written, without CR LF. A run without a window
    // tells it so.
    void Stored(const QByteArray& record);
    // A record could not be written or synced: the file is closed, ending at its last whole record. The run
    // tells the user and stops.
    void WriteFailed(const QString& path);

private:
    bool TakeTe3Reading();
    void TakeAlarm(int start, int end);
    bool HandleRecord(QByteArray record);
    bool WriteRecord(const QByteArray& record);
    bool Sync();
    void Fail();

    ProgramState& state;
    CycleRunState& run;
    const CycleSettings& settings;
    CycleLoggingView& view;
    const Platform platform;
    std::FILE* file = nullptr;
    QString path;
    // Bytes of whole records in the file: a write that fails is cut back to it.
    qint64 size = 0;
    bool writeFailed = false;
    bool syncPending = false;
    QDateTime lastSync;
    qint64 syncs = 0;
};
