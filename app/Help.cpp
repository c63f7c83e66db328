/*
 * Opens the manual for a topic in up to three steps: the compiled file through a desktop viewer
 * when the file exists and a viewer is registered, else the topic in the collection beside it in
 * the program's own window, else one failure box.
 */
#include "app/Help.h"

#include "app/HelpTopics.h"
#include "platform/HelpViewer.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QFileInfo>

HelpLauncher::HelpLauncher(HelpViewer& viewer, Prompter& prompter) : Viewer(viewer), Prompt(prompter) {}

void HelpLauncher::SetHelpFile(const QString& path) {
    Path = path;
}

QString HelpLauncher::HelpFile() const {
    return Path;
}

QString HelpLauncher::CollectionFile() const {
    return QFileInfo(Path).dir().filePath(HelpTopics::CollectionFile);
}

void HelpLauncher::Open(const QString& topic) {
    if (Reporting)
        return;
    // A missing file is caught here: some desktop handlers fail silently on it.
    if (QFileInfo(Path).isFile() && Viewer.HasDesktopViewer() && Viewer.OpenInDesktopViewer(Path))
        return;
    if (Viewer.ShowTopic(CollectionFile(), topic))
        return;
    // Cleared only after Show returns, so an F1 pressed inside the box returns at once.
    Reporting = true;
    Prompt.Show(QStringLiteral("USER'S MANUAL"),
                QStringLiteral("Cannot open the user's manual: ") + CollectionFile(),
                Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
    Reporting = false;
}
