/*
 * Builds the launch pad, the program's main window, whose menu handlers open the COM-port dialog,
 * save defaults, open tool windows through factories given by SetTools, and show alarm codes and
 * the about box. Load must run after construction: it points the help launcher at the compiled
 * help file, fills VersionNotes, sets port 1, reads the configuration and puts the port in the
 * caption. The enabled state of the top menus doubles as a lock: OpenTool turns Tools, Configure
 * and Help off, each handler returns early while its menu is off, and EnableToolMenus turns them
 * back on.
 */
#include "app/MDIForm1.h"

#include "app/AlarmCodes.h"
#include "app/Configuration.h"
#include "app/VersionNotes.h"
#include "app/frmAbout.h"
#include "app/frmComSelect.h"
#include "platform/ProgramState.h"
#include "platform/Prompter.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMenuBar>
#include <QRadioButton>

const QString MDIForm1::Title = QStringLiteral("Glemo Vizevo Control Launch Pad");

MDIForm1::MDIForm1(ProgramState& programState, const Platform& seams, QWidget* parent)
    : QMainWindow(parent), state(programState), platform(seams), help(*seams.helpViewer, *seams.prompter) {
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(Title);
    const QString icon = QStringLiteral(":/icons/glemo.svg");
    if (QFile::exists(icon))
        setWindowIcon(QIcon(icon));

    // The client area stays empty in the workspace colour: the tools are windows of their own.
    setCentralWidget(new QMdiArea(this));
    resize(560, 360);

    // The last argument is the starting enabled state: the Window menu and the Terminal,
    // Diagnostics and Scripts items start disabled.
    mnuConfigure = AddMenu("mnuConfigure", QStringLiteral("&Configure"), true);
    mnuSelectComPort =
        AddItem(mnuConfigure, "mnuSelectComPort", QStringLiteral("Select COM &Port"), {}, true);
    mnuSaveDefaults = AddItem(mnuConfigure, "mnuSaveDefaults", QStringLiteral("&Save Defaults"), {}, true);

    mnuTools = AddMenu("mnuTools", QStringLiteral("&Tools"), true);
    mnuVirtualPanel = AddItem(mnuTools, "mnuVirtualPanel", QStringLiteral("&Virtual Panel"),
                              QKeySequence(Qt::CTRL | Qt::Key_V), true);
    mnuCycling = AddItem(mnuTools, "mnuCycling", QStringLiteral("&Cycling/Logging"),
                         QKeySequence(Qt::CTRL | Qt::Key_C), true);
    mnuTerminal = AddItem(mnuTools, "mnuTerminal", QStringLiteral("&Terminal TTY"),
                          QKeySequence(Qt::CTRL | Qt::Key_T), false);
    mnuDiagnostics = AddItem(mnuTools, "mnuDiagnostics", QStringLiteral("&Diagnostic Screen"),
                             QKeySequence(Qt::CTRL | Qt::Key_D), false);
    mnuScripts = AddItem(mnuTools, "mnuScripts", QStringLiteral("&User-defined Scripts"),
                         QKeySequence(Qt::CTRL | Qt::Key_U), false);

    mnuWindow = AddMenu("mnuWindow", QStringLiteral("&Window"), false);
    mnuCloseAll = AddItem(mnuWindow, "mnuCloseAll", QStringLiteral("&Close All"), {}, true);

    mnuHelp = AddMenu("mnuHelp", QStringLiteral("&Help"), true);
    mnuAlarmCodes = AddItem(mnuHelp, "mnuAlarmCodes", QStringLiteral("Alarm &Codes"), {}, true);
    mnuAbout = AddItem(mnuHelp, "mnuAbout", QStringLiteral("&About"), {}, true);
    // Only tells the user to press F1; choosing it does nothing.
    mnuManualHTML = AddItem(mnuHelp, "mnuManualHTML",
                            QStringLiteral("Press the F1 Key now for GlemoVuvuru User's Manual."), {}, true);

    connect(mnuSelectComPort, &QAction::triggered, this, &MDIForm1::mnuSelectComPort_Click);
    connect(mnuSaveDefaults, &QAction::triggered, this, &MDIForm1::mnuSaveDefaults_Click);
    connect(mnuVirtualPanel, &QAction::triggered, this, &MDIForm1::mnuVirtualPanel_Click);
    connect(mnuCycling, &QAction::triggered, this, &MDIForm1::mnuCycling_Click);
    connect(mnuAlarmCodes, &QAction::triggered, this, &MDIForm1::mnuAlarmCodes_Click);
    connect(mnuAbout, &QAction::triggered, this, &MDIForm1::mnuAbout_Click);
}

QMenu* MDIForm1::AddMenu(const char* name, const QString& caption, bool enabled) {
    QMenu* menu = menuBar()->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    // The menu's action gets the same object name; its enabled state, not the QMenu's, is what
    // MenuEnabled and the handlers check.
    menu->menuAction()->setObjectName(QLatin1String(name));
    menu->menuAction()->setEnabled(enabled);
    return menu;
}

QAction* MDIForm1::AddItem(QMenu* menu, const char* name, const QString& caption,
                           const QKeySequence& shortcut, bool enabled) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    item->setShortcut(shortcut);
    // Ctrl+V, Ctrl+C and the other keys then fire only while the launch pad is the active window,
    // not from a tool window.
    item->setShortcutContext(Qt::WindowShortcut);
    item->setEnabled(enabled);
    return item;
}

bool MDIForm1::MenuEnabled(const QMenu* menu) {
    return menu->menuAction()->isEnabled();
}

void MDIForm1::Load() {
    help.SetHelpFile(QDir(platform.ProgramFolder).filePath(QStringLiteral("Glemo Vizevo Help.chm")));
    state.VersionNotes = BuildVersionNotes();
    // Port 1 stays whenever LoadConfiguration finds no valid PORT=COM1..4 entry.
    state.ComPort = 1;
    // The caption is reset first, so a second Load does not append the port twice.
    setWindowTitle(Title);
    LoadConfiguration(state, platform.Settings, *platform.prompter);
    setWindowTitle(windowTitle() + PortSuffix(state.ComPort));
}

void MDIForm1::SetTools(ToolFactory virtualPanel, ToolFactory cycling) {
    virtualPanelFactory = std::move(virtualPanel);
    cyclingFactory = std::move(cycling);
}

void MDIForm1::EnableToolMenus() {
    mnuConfigure->menuAction()->setEnabled(true);
    mnuTools->menuAction()->setEnabled(true);
    mnuHelp->menuAction()->setEnabled(true);
}

void MDIForm1::TakeFocus() {
    activateWindow();
    raise();
}

void MDIForm1::ShowPortInCaption() {
    setWindowTitle(Title + PortSuffix(state.ComPort));
}

void MDIForm1::closeEvent(QCloseEvent* event) {
    // Closing the launch pad ends the program, whatever tool window is still open. quit() would first ask
    // the tool windows, which refuse to close except by their Exit; exit() does not ask.
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        QCoreApplication::exit(0);
}

void MDIForm1::OpenTool(const ToolFactory& factory) {
    // Returns when SetTools gave no factory or while Tools is off because a tool holds it.
    if (!factory || !MenuEnabled(mnuTools))
        return;
    // The menus go off before the factory runs, so nothing reached from inside it can open a
    // second tool; a null result turns them back on.
    mnuTools->menuAction()->setEnabled(false);
    mnuConfigure->menuAction()->setEnabled(false);
    mnuHelp->menuAction()->setEnabled(false);

    QWidget* tool = factory(*this);
    if (!tool) {
        EnableToolMenus();
        return;
    }
    // An owned top-level window stays in front of the launch pad and is minimised with it. X11 window
    // managers are told the owner only of a dialog-type window, so the tool is made one (modeless still).
    const Qt::WindowFlags owned = (tool->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog;
    // setParent hides a widget, so it runs only when the parent or flags differ, and show()
    // follows in either case.
    if (tool->parentWidget() != this || tool->windowFlags() != owned)
        tool->setParent(this, owned);
    tool->show();
}

void MDIForm1::mnuSelectComPort_Click() {
    if (!MenuEnabled(mnuConfigure))
        return;
    // The dialog lives on the stack, and exec() returns only after it closes.
    frmComSelect dialog(*this);
    // Selecting from code raises the button's click, so the dialog's SelectedPort becomes ComPort.
    if (QRadioButton* option = dialog.Option(state.ComPort))
        option->setChecked(true);
    dialog.exec();
}

void MDIForm1::mnuSaveDefaults_Click() {
    if (!MenuEnabled(mnuConfigure))
        return;
    SaveDefaults(state, platform.Settings, *platform.prompter);
}

void MDIForm1::mnuVirtualPanel_Click() {
    OpenTool(virtualPanelFactory);
}

void MDIForm1::mnuCycling_Click() {
    OpenTool(cyclingFactory);
}

void MDIForm1::mnuAlarmCodes_Click() {
    if (!MenuEnabled(mnuHelp))
        return;
    ShowAlarmCodes(*platform.prompter);
}

void MDIForm1::mnuAbout_Click() {
    if (!MenuEnabled(mnuHelp))
        return;
    frmAbout about(this);
    // The notes are those built by Load.
    about.SetNotes(state.VersionNotes);
    about.exec();
}
