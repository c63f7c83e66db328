#pragma once

#include <QString>

// The file chooser: a title and one filter entry; an empty path when the user cancels.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual QString OpenFileName(const QString& title, const QString& filter) = 0;
    virtual QString SaveFileName(const QString& title, const QString& filter) = 0;
};
