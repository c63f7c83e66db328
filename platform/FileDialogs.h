#pragma once

#include <QString>

// The file chooser: a title, one filter entry and the file name it proposes (none when empty); an empty path
// when the user cancels.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual QString OpenFileName(const QString& title, const QString& filter,
                                 const QString& fileName = QString()) = 0;
    virtual QString SaveFileName(const QString& title, const QString& filter,
                                 const QString& fileName = QString()) = 0;
};
