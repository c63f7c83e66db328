#include "app/DesktopHelpViewer.h"

#include "app/HelpWindow.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

DesktopHelpViewer::DesktopHelpViewer() {
    AskForViewer();
}

DesktopHelpViewer::~DesktopHelpViewer() {
    delete window;
    if (query) {
        // The program is ending: the answer is of no use, and the process is not left behind.
        query->disconnect();
        query->kill();
        query->waitForFinished(1000);
        delete query;
    }
}

// The desktop is asked in the background, so F1 never waits on it. Each F1 takes the last answer and asks
// again, so a viewer installed while the program runs is used from the next F1 on.
void DesktopHelpViewer::AskForViewer() {
    if (query)
        return;
    query = new QProcess;
    QObject::connect(query, &QProcess::finished, query, [this](int code, QProcess::ExitStatus status) {
        registered = status == QProcess::NormalExit && code == 0 &&
                     !query->readAllStandardOutput().trimmed().isEmpty();
        query->deleteLater();
    });
    QObject::connect(query, &QProcess::errorOccurred, query, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            registered = false;
            query->deleteLater();
        }
    });
    query->start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                              QStringLiteral("application/vnd.ms-htmlhelp")});
}

bool DesktopHelpViewer::HasDesktopViewer() {
    const bool answer = registered;
    AskForViewer();
    return answer;
}

bool DesktopHelpViewer::OpenInDesktopViewer(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopHelpViewer::ShowTopic(const QString& collection, const QString& topic) {
    if (!window) {
        window = new HelpWindow(collection);
        if (!window->Ok()) {
            // A collection that is fixed while the program runs is read again at the next F1.
            delete window;
            window = nullptr;
            return false;
        }
    }
    return window->ShowTopic(topic);
}
