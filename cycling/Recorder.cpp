#include "cycling/Recorder.h"

#include "cycling/CycleLoggingView.h"
#include "cycling/CycleRunState.h"
#include "link/ChillerProtocol.h"
#include "platform/Clock.h"
#include "platform/NumberText.h"
#include "platform/ProgramState.h"
#include "platform/RegularFile.h"
#include "platform/Text8.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QByteArray LineEnd = QByteArrayLiteral("\r\n");

bool IsSign(char c) {
    return c == '+' || c == '-';
}

QByteArray TimeColumn(float runMinutes, CycleSettings::TimeUnit unit, QChar decimalSeparator) {
    QString text;
    switch (unit) {
    case CycleSettings::TimeUnit::Hr: {
        const float hours = runMinutes / 60.0f;
        text = NumberText::Pattern(double(hours), QStringLiteral("#0.00000"), decimalSeparator);
        break;
    }
    case CycleSettings::TimeUnit::Sec: {
        const float seconds = runMinutes * 60.0f;
        text = NumberText::Pattern(double(seconds), QStringLiteral("#0.0"), decimalSeparator);
        break;
    }
    case CycleSettings::TimeUnit::Min:
        text = NumberText::Pattern(double(runMinutes), QStringLiteral("#0.000"), decimalSeparator);
        break;
    }
    return Text8::FromDisplay(text);
}

} // namespace

CycleSettings::TimeUnit RunTimeUnit(const CycleSettings& settings) {
    return settings.MonitorMode() ? CycleSettings::TimeUnit::Hr : settings.Unit();
}

QByteArray FormatTE4aLine(const QByteArray& line, float runMinutes, CycleSettings::TimeUnit unit,
                          QChar decimalSeparator) {
    QByteArray text = line.left(5) + ' ' + TimeColumn(runMinutes, unit, decimalSeparator) + ' ' + line.mid(5);

    // The bounds are taken once, before each scan, so a scan does not reach what its own changes pushed on.
    const qsizetype n = text.size();
    for (qsizetype i = 1; i < n; ++i) {
        if (IsSign(text[i]) && text[i - 1] != ' ')
            text.insert(i, ' ');
    }
    const qsizetype m = text.size();
    for (qsizetype i = 0; i + 1 < m; ++i) {
        if (i + 1 < text.size() && IsSign(text[i]) && text[i + 1] == ' ')
            text.remove(i + 1, 1);
    }
    const qsizetype k = text.size();
    for (qsizetype i = 0; i + 1 < k; ++i) {
        while (i + 1 < text.size() && text[i] == ' ' && text[i + 1] == ' ')
            text.remove(i + 1, 1);
    }
    return text;
}

Recorder::Recorder(ProgramState& programState, CycleRunState& runState, const CycleSettings& cycleSettings,
                   CycleLoggingView& window, const Platform& seams, QObject* parent)
    : QObject(parent), state(programState), run(runState), settings(cycleSettings), view(window),
      platform(seams) {
    SyncTimer.setSingleShot(true);
    SyncTimer.setInterval(1000);
    connect(&SyncTimer, &QTimer::timeout, this, [this] {
        if (file && syncPending && !Sync())
            Fail();
    });
}

Recorder::~Recorder() {
    CloseDataFile();
}

bool Recorder::OpenDataFile(const QString& filePath, FileError& error) {
    CloseDataFile();
    file = CreateRegularFile(filePath, error);
    if (!file)
        return false;
    // Unbuffered: a record reaches the system in one write, and a write that fails leaves nothing behind in
    // the stream for the close to write after the cut.
    std::setvbuf(file, nullptr, _IONBF, 0);
    path = filePath;
    size = 0;
    writeFailed = false;
    syncPending = false;
    lastSync = QDateTime();
    syncs = 0;
    return true;
}

bool Recorder::CloseDataFile() {
    SyncTimer.stop();
    if (!file)
        return true;
    bool ok = !syncPending || Sync();
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    syncPending = false;
    return ok;
}

void Recorder::ProcessRxBuffer() {
    while (!writeFailed) {
        QByteArray& rx = state.RxBuffer;
        const int end = ChillerProtocol::FirstLineEnd(rx);
        if (end < 0)
            return;
        const ChillerProtocol::CycleLine kind = ChillerProtocol::ClassifyCycleLine(rx);
        if (kind == ChillerProtocol::CycleLine::Alarm) {
            TakeAlarm(0, end);
        } else if (settings.Format() == ChillerProtocol::TE3) {
            if (!TakeTe3Reading())
                return;
        } else if (kind == ChillerProtocol::CycleLine::Readings) {
            QByteArray record = rx.left(end);
            if (settings.Format() == ChillerProtocol::TE4a)
                record = FormatTE4aLine(record, run.RunMinutes, RunTimeUnit(settings),
                                        NumberText::DecimalSeparator(platform.Locale));
            if (!HandleRecord(record))
                return;
            rx.remove(0, end + LineEnd.size());
        } else {
            rx.remove(0, end + LineEnd.size());
        }
    }
}

// A TE3 reading spans two lines and begins at a ">"; an alarm line that arrives between them is taken out
// and attached to the reading. False when the reading is not complete yet or could not be written.
bool Recorder::TakeTe3Reading() {
    QByteArray& rx = state.RxBuffer;
    const int start = int(rx.indexOf('>'));
    if (start < 0)
        return false;
    if (start > 0) {
        // What is left may begin with an alarm line, or lack its line end now: look again.
        rx.remove(0, start);
        return true;
    }
    const int first = ChillerProtocol::FirstLineEnd(rx);
    const int secondStart = first + int(LineEnd.size());
    for (;;) {
        const int second = int(rx.indexOf(LineEnd, secondStart));
        if (second < 0)
            return false;
        if (ChillerProtocol::ClassifyCycleLine(rx.mid(secondStart)) == ChillerProtocol::CycleLine::Alarm) {
            TakeAlarm(secondStart, second);
            continue;
        }
        if (!HandleRecord(rx.left(first) + ' ' + rx.mid(secondStart, second - secondStart)))
            return false;
        rx.remove(0, second + LineEnd.size());
        return true;
    }
}

void Recorder::TakeAlarm(int start, int end) {
    const QByteArray line = state.RxBuffer.mid(start, end - start);
    run.PendingAlarmText += ' ' + line;
    if (run.ShowAlert)
        view.AlertMessage(line + LineEnd);
    state.RxBuffer.remove(start, end - start + LineEnd.size());
}

// Attaches the pending messages, stores the record when it is due and echoes it. False when it could not
// be written: the failure has been reported and nothing is echoed.
bool Recorder::HandleRecord(QByteArray record) {
    if (!run.PendingAlarmText.isEmpty())
        record += ' ' + run.PendingAlarmText;
    run.LastDataText = record;

    // Both sides exact: whole seconds of run time against a double-precision schedule.
    const double due = run.LastStoreMinutes + NumberText::Value(settings.txtIntervalInput()) / 60.0;
    const double runMinutes = double(run.RunSeconds) / 60.0;
    const bool store =
        file && (runMinutes >= due - 0.0001 || run.FirstReadingPending || !run.PendingAlarmText.isEmpty());
    if (!store) {
        view.AppendOutput(record + LineEnd);
        return true;
    }
    if (!WriteRecord(record)) {
        Fail();
        return false;
    }
    if (run.FirstReadingPending)
        run.FirstReadingPending = false;
    else if (run.PendingAlarmText.isEmpty())
        run.LastStoreMinutes = due; // a store forced by a message leaves the schedule where it was
    view.AppendOutput(record + QByteArrayLiteral(" [STORED]") + LineEnd);
    run.PendingAlarmText.clear();
    emit Stored(record);
    return true;
}

bool Recorder::WriteRecord(const QByteArray& record) {
    const QByteArray bytes = record + LineEnd;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file) != size_t(bytes.size()) ||
        std::fflush(file) != 0) {
        // A full disk may take part of the record: cut it off, so a reader of the file meets whole records.
#ifdef Q_OS_UNIX
        if (::ftruncate(fileno(file), off_t(size)) != 0)
            std::clearerr(file);
#endif
        return false;
    }
    size += bytes.size();
    // Syncing is slow on a real disk: at most once a second, and a record that came sooner is synced when
    // its second has passed.
    const QDateTime now = platform.clock->Now();
    const qint64 sinceSync = lastSync.isValid() ? lastSync.secsTo(now) : 1;
    if (sinceSync >= 1 || sinceSync < 0)
        return Sync();
    syncPending = true;
    if (!SyncTimer.isActive())
        SyncTimer.start();
    return true;
}

bool Recorder::Sync() {
    syncPending = false;
    lastSync = platform.clock->Now();
    ++syncs;
#ifdef Q_OS_UNIX
    return ::fsync(fileno(file)) == 0;
#else
    return true;
#endif
}

void Recorder::Fail() {
    // Nothing more is handled until the next data file: the run stops on it.
    writeFailed = true;
    SyncTimer.stop();
    std::fclose(file);
    file = nullptr;
    syncPending = false;
    emit WriteFailed(path);
}
