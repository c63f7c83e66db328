#include "app/DesktopHelpViewer.h"
#include "app/HelpKeyFilter.h"
#include "app/MDIForm1.h"
#include "cycling/frmCycleLogging.h"
#include "link/frmVirtualPanel.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/QtFileDialogs.h"
#include "platform/QtPrompter.h"
#include "platform/QtSerialPort.h"
#include "platform/SettingsFolders.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glemo Vizevo"));
    // Ties the windows to the installed menu entry, for its icon and name in the desktop's task bar.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.glemo.Vizevo"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(GLEMO_VERSION_MAJOR)
                                            .arg(GLEMO_VERSION_MINOR)
                                            .arg(GLEMO_VERSION_PATCH));
    const QString icon = QStringLiteral(":/icons/glemo.svg");
    if (QFile::exists(icon))
        QApplication::setWindowIcon(QIcon(icon));

    const QString programFolder = QCoreApplication::applicationDirPath();
    // An installed copy cannot write its folder: the user's own folder then holds the configuration.
    const SettingsFolders settings = SettingsFoldersFor(programFolder);
    SystemClock clock;
    QtPrompter prompter;
    QtFileDialogs fileDialogs;
    DesktopHelpViewer helpViewer;

    Platform platform;
    platform.NewSerialPort = [settings] { return std::make_unique<QtSerialPort>(settings); };
    platform.clock = &clock;
    platform.prompter = &prompter;
    platform.fileDialogs = &fileDialogs;
    platform.helpViewer = &helpViewer;
    platform.ProgramFolder = programFolder;
    platform.Settings = settings;
    platform.Locale = QLocale::system();

    ProgramState state;
    MDIForm1 launchPad(state, platform);
    launchPad.SetTools([](ToolHost& host) -> QWidget* { return new frmVirtualPanel(host); },
                       [](ToolHost& host) -> QWidget* { return new frmCycleLogging(host); });
    // F1 opens the manual in every window, the message boxes of start-up included.
    HelpKeyFilter helpKeys(launchPad.Help(), &app);

    launchPad.Load();
    launchPad.show();
    return app.exec();
}
