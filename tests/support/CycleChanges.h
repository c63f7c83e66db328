#pragma once

#include "cycling/CycleSettings.h"
#include "cycling/TemplateFile.h"

#include <QString>
#include <QStringList>

// Settings written as "name=value", applied to the window's settings: "monitor", "repeat", "alert", "stepN",
// "chN" (checks, N from 1), "TN.C" (temperature of step N, channel C), "tN" (step time), "hours",
// "interval", "file", "format" (TE1 .. TE4a), "unit" (Hr, Min, Sec). False for a name it does not know.
inline bool ApplyChanges(CycleSettings& s, const QStringList& changes) {
    for (const QString& change : changes) {
        const QString name = change.section(QLatin1Char('='), 0, 0);
        const QString value = change.section(QLatin1Char('='), 1);
        if (name == QLatin1String("monitor"))
            s.SetChkMonitorMode(value.toInt());
        else if (name == QLatin1String("repeat"))
            s.SetChkRepeat(value.toInt());
        else if (name == QLatin1String("alert"))
            s.SetChkShowAlert(value.toInt());
        else if (name.startsWith(QLatin1String("step")))
            s.SetChkStep(name.mid(4).toInt() - 1, value.toInt());
        else if (name.startsWith(QLatin1String("ch")))
            s.SetChkEnableChannel(name.mid(2).toInt() - 1, value.toInt());
        else if (name.startsWith(QLatin1Char('T')))
            s.SetTxtTempInput(name.mid(1).section(QLatin1Char('.'), 0, 0).toInt(),
                              name.section(QLatin1Char('.'), 1).toInt() - 1, value);
        else if (name == QLatin1String("hours"))
            s.SetTxtTimeInput(value);
        else if (name == QLatin1String("interval"))
            s.SetTxtIntervalInput(value);
        else if (name == QLatin1String("file"))
            s.SetTxtFilename(value);
        else if (name == QLatin1String("format"))
            s.SetFormat(value == QLatin1String("TE1")   ? ChillerProtocol::TE1
                        : value == QLatin1String("TE2") ? ChillerProtocol::TE2
                        : value == QLatin1String("TE3") ? ChillerProtocol::TE3
                        : value == QLatin1String("TE4") ? ChillerProtocol::TE4
                                                        : ChillerProtocol::TE4a);
        else if (name == QLatin1String("unit"))
            s.SetUnit(value == QLatin1String("Hr")    ? CycleSettings::TimeUnit::Hr
                      : value == QLatin1String("Sec") ? CycleSettings::TimeUnit::Sec
                                                      : CycleSettings::TimeUnit::Min);
        else if (name.startsWith(QLatin1Char('t')))
            s.SetTxtTimeInputN(name.mid(1).toInt(), value);
        else
            return false;
    }
    return true;
}

// Saves a template of the window's default settings with the changes, as "Save As" does.
inline bool WriteTemplate(const QString& path, const QStringList& changes) {
    CycleSettings settings;
    settings.SetDefaults();
    FileError error;
    return ApplyChanges(settings, changes) && TemplateFile::SaveTemplate(path, settings, error);
}
