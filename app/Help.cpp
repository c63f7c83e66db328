#include "app/Help.h"

#include "platform/HelpViewer.h"
#include "platform/Prompter.h"

#include <QFileInfo>

HelpLauncher::HelpLauncher(HelpViewer& viewer, Prompter& prompter) : Viewer(viewer), Prompt(prompter) {}

void HelpLauncher::SetHelpFile(const QString& path) {
    Path = path;
}

QString HelpLauncher::HelpFile() const {
    return Path;
}

void HelpLauncher::Open() {
    if (Reporting)
        return;
    // A missing file is caught here: some desktop handlers fail silently on it.
    if (QFileInfo(Path).isFile() && Viewer.Open(Path))
        return;
    Reporting = true;
    Prompt.Show(QStringLiteral("USER'S MANUAL"), QStringLiteral("Cannot open the user's manual: ") + Path,
                Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
    Reporting = false;
}
