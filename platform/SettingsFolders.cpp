#include "platform/SettingsFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString SettingsFolders::ProgramPath(const QString& name) const {
    return QDir(Program).filePath(name);
}

QString SettingsFolders::UserPath(const QString& name) const {
    return User.isEmpty() ? QString() : QDir(User).filePath(name);
}

QString SettingsFolders::ReadPath(const QString& name) const {
    const QString program = ProgramPath(name);
    if (User.isEmpty())
        return program;
    const QString user = UserPath(name);
    return QFileInfo::exists(user) || !QFileInfo::exists(program) ? user : program;
}

QString SettingsFolders::WritePath(const QString& name) const {
    return User.isEmpty() ? ProgramPath(name) : UserPath(name);
}

SettingsFolders SettingsFoldersFor(const QString& programFolder) {
    SettingsFolders folders{programFolder, {}};
    if (QFileInfo(programFolder).isWritable())
        return folders;
    // The name is fixed rather than the application's, so the window and glemo-run share one folder.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Without a home there is no folder of the user's; the program's stays the only one.
    if (!config.isEmpty())
        folders.User = config + QStringLiteral("/glemo-vizevo");
    return folders;
}
