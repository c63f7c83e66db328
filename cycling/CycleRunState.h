#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The run state of the Cycle/Logging window, each member with its value when the window loads. Members that
// Start sets before anything reads them keep a neutral value until then. Where the run stands (starting,
// running, changing step, stopping, a time-out box up) is the run engine's phase, not a member here.
struct CycleRunState {
    // Mirror of chkShowOutput (the Output window's "Continuous Update" sets it too).
    bool ShowOutput = false;
    // Mirror of chkShowAlert.
    bool ShowAlert = true;
    // Copy of chkFileLog taken at Start.
    bool LogComToFile = false;
    // From Start until the first data line is stored.
    bool FirstReadingPending = false;
    // "Stopped", "Running", "Monitoring" or "Canceled".
    QString StatusText = QStringLiteral("Stopped");
    // The last data record, chiller text.
    QByteArray LastDataText;
    // Alarm and stop lines received since the last stored record, chiller text.
    QByteArray PendingAlarmText;
    // Step being run, 1..5 (0 before the first run).
    qint16 CurrentStep = 0;
    qint16 StepCount = 5;
    QDateTime StepStartTime;
    QDateTime RunStartTime;
    float StepMinutes = 0.0f;
    // Whole seconds since the run began, exact; the storing schedule is compared with this. RunMinutes is the
    // same time in single precision, as the status bars and the TE4a time column show it.
    qint64 RunSeconds = 0;
    float RunMinutes = 0.0f;
    // Double precision: in single precision the schedule drifts off its grid as a long run goes on.
    double LastStoreMinutes = 0.0;
    // The time-out reference: the last command sent, or the last reply received while Running.
    QDateTime LastCommTime;
};
