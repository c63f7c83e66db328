/*
 * Holds the manual's fixed file names and qthelp address parts, and maps window object names and
 * message-box titles to topics: ForWindow and Windows read one fixed table, and ForMessage points
 * at the troubleshooting page with an anchor built by Anchor.
 */
#include "app/HelpTopics.h"

namespace HelpTopics {

const QString CompiledFile = QStringLiteral("Glemo Vizevo Help.chm");
const QString CollectionFile = QStringLiteral("Glemo Vizevo Help.qhc");
const QString DocumentationFile = QStringLiteral("Glemo Vizevo Help.qch");
const QString Namespace = QStringLiteral("glemo.vizevo.manual");
const QString VirtualFolder = QStringLiteral("manual");
const QString Home = QStringLiteral("index.html");
const QString Troubleshooting = QStringLiteral("troubleshooting.html");

namespace {

struct WindowTopic {
    const char* window;
    const char* topic;
};

const WindowTopic Topics[] = {
    {"MDIForm1", "launch-pad.html"},
    {"frmComSelect", "launch-pad.html#com-port"},
    {"frmAbout", "launch-pad.html#about"},
    {"frmVirtualPanel", "virtual-panel.html"},
    {"frmAlert", "virtual-panel.html#alert-window"},
    {"frmCycleLogging", "cycle-logging.html"},
    {"frmTemperatures", "cycle-logging.html#temperature-matrix"},
    {"frmOutput", "cycle-logging.html#output-window"},
};

} // namespace

QUrl Url(const QString& topic) {
    return QUrl(QStringLiteral("qthelp://") + Namespace + QLatin1Char('/') + VirtualFolder +
                QLatin1Char('/') + topic);
}

QString ForWindow(const QString& windowName) {
    // Exact, case-sensitive match; an unknown name gives an empty string.
    for (const WindowTopic& entry : Topics) {
        if (windowName == QLatin1String(entry.window))
            return QLatin1String(entry.topic);
    }
    return {};
}

QStringList Windows() {
    QStringList names;
    for (const WindowTopic& entry : Topics)
        names.append(QLatin1String(entry.window));
    return names;
}

QString ForMessage(const QString& title) {
    const QString anchor = Anchor(title);
    // A title with no ASCII letter or digit gives an empty anchor, and so the bare troubleshooting
    // page.
    return anchor.isEmpty() ? Troubleshooting : Troubleshooting + QLatin1Char('#') + anchor;
}

QString Anchor(const QString& title) {
    QString anchor;
    bool gap = false;
    for (const QChar c : title) {
        // Non-ASCII letters count as gaps. Example: "BAD CONFIGURATION FILE" gives
        // "bad-configuration-file"; leading and trailing gaps add no dash.
        if (c.isLetterOrNumber() && c.unicode() < 0x80) {
            if (gap && !anchor.isEmpty())
                anchor += QLatin1Char('-');
            anchor += c.toLower();
            gap = false;
        } else {
            gap = true;
        }
    }
    return anchor;
}

} // namespace HelpTopics
