#pragma once

#include "platform/FileDialogs.h"

// File choosers shown with QFileDialog. The filter is given as pairs "description|pattern", e.g.
// "Data Files (*.DAT)|*.DAT". Neither form requires the file to exist nor asks about overwriting: the
// callers check for an existing file themselves.
class QtFileDialogs : public FileDialogs {
public:
    QString OpenFileName(const QString& title, const QString& filter,
                         const QString& fileName = QString()) override;
    QString SaveFileName(const QString& title, const QString& filter,
                         const QString& fileName = QString()) override;

    // "Data Files (*.DAT)|*.DAT" becomes "Data Files (*.DAT)"; a description without its pattern gets it
    // added.
    static QString QtFilter(const QString& filter);

private:
    QString Choose(const QString& title, const QString& filter, const QString& fileName, bool save);
    QString folder; // the folder of the last choice, where the next dialog opens
};
