#pragma once

#include <QString>

// Where the configuration files (Glemo.ini, ports.ini) are read and written. The program's folder holds an
// administrator's defaults; a copy installed where the user cannot write also has the user's own folder,
// whose files win and where Save Defaults writes.
struct SettingsFolders {
    QString Program; // the program's folder
    QString User;    // the user's own folder; empty when the program's folder is writable

    // The file `name` to read: the user's when there is one (whatever it is, so a read of it fails with the
    // real reason), else the program's; the user's path again when neither exists, since that is where a
    // save goes.
    QString ReadPath(const QString& name) const;
    // The file `name` to write: the user's when there is a user's folder, else the program's.
    QString WritePath(const QString& name) const;
    // The file `name` in each folder; UserPath is empty without a user's folder.
    QString ProgramPath(const QString& name) const;
    QString UserPath(const QString& name) const;
};

// The folders of a program in `programFolder`: the user's folder is the user's configuration folder's
// "glemo-vizevo" (~/.config/glemo-vizevo, following XDG_CONFIG_HOME), only when `programFolder` cannot be
// written, so that a copy in a writable folder keeps everything beside itself.
SettingsFolders SettingsFoldersFor(const QString& programFolder);
