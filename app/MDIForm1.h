#pragma once

#include "app/Help.h"
#include "platform/Platform.h"
#include "platform/ToolHost.h"

#include <QMainWindow>

#include <functional>

struct ProgramState;
class QAction;
class QCloseEvent;
class QMenu;

// The launch pad: the program's main window. Its menus lead to the COM port dialog, Save Defaults, the two
// tools and the help windows. While a tool is open its Configure, Tools and Help menus are disabled.
class MDIForm1 : public QMainWindow, public ToolHost {
    Q_OBJECT
public:
    // Creates a tool window for the launch pad, owned by the host's window; the launch pad shows it.
    using ToolFactory = std::function<QWidget*(ToolHost& host)>;

    // The fixed caption; the port suffix is appended to it.
    static const QString Title;

    MDIForm1(ProgramState& state, const Platform& platform, QWidget* parent = nullptr);

    // Start-up: names the help file, builds the version notes, reads the configuration file (whose message
    // box shows before the window does) and names the port in the caption. Call once, before show().
    void Load();

    void SetTools(ToolFactory virtualPanel, ToolFactory cycling);

    // What the tools have of the launch pad; a tool's exit gives the menus and the focus back with these.
    ProgramState& State() const override { return state; }
    const Platform& Seams() const override { return platform; }
    QWidget* HostWindow() override { return this; }
    void EnableToolMenus() override;
    void TakeFocus() override;

    // The caption rebuilt from the fixed caption and the current port.
    void ShowPortInCaption();

    HelpLauncher& Help() { return help; }

    QMenu* mnuConfigure;
    QAction* mnuSelectComPort;
    QAction* mnuSaveDefaults;
    QMenu* mnuTools;
    QAction* mnuVirtualPanel;
    QAction* mnuCycling;
    QAction* mnuTerminal;
    QAction* mnuDiagnostics;
    QAction* mnuScripts;
    QMenu* mnuWindow;
    QAction* mnuCloseAll;
    QMenu* mnuHelp;
    QAction* mnuAlarmCodes;
    QAction* mnuAbout;
    QAction* mnuManualHTML;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QMenu* AddMenu(const char* name, const QString& caption, bool enabled);
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                     bool enabled);
    // An item acts only while its menu is enabled: a disabled menu still lets its items' shortcuts through.
    static bool MenuEnabled(const QMenu* menu);
    void OpenTool(const ToolFactory& factory);

    void mnuSelectComPort_Click();
    void mnuSaveDefaults_Click();
    void mnuVirtualPanel_Click();
    void mnuCycling_Click();
    void mnuAlarmCodes_Click();
    void mnuAbout_Click();

    ProgramState& state;
    const Platform platform;
    HelpLauncher help;
    ToolFactory virtualPanelFactory;
    ToolFactory cyclingFactory;
};
