#include "cycling/frmCycleLogging.h"

#include "ui_frmCycleLogging.h"

#include "cycling/OutputWindow.h"
#include "cycling/frmTemperatures.h"
#include "link/AlertWindow.h"
#include "platform/AccessibleRoles.h"
#include "platform/Announcer.h"
#include "platform/ButtonFace.h"
#include "platform/CheckValue.h"
#include "platform/OptionGroup.h"
#include "platform/ProgramState.h"
#include "platform/SvgPicture.h"
#include "platform/ToolHost.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>

namespace {

using CheckField = CycleSettings::CheckField;
using TextField = CycleSettings::TextField;

const QColor LightGreen(192, 255, 192);
const QColor LightRed(255, 192, 192);

constexpr double LogoAspect = 300.0 / 88.0;

struct StatusPanel {
    const char* text;
    const char* toolTip;
    const char* meaning;
    bool stretch;
};

// What each panel shows when the window opens. A screen reader reads each panel as its text, so a value is
// heard after its caption ("Status: Running"); a value panel describes what it holds.
const StatusPanel StatusBar1Start[6] = {
    {"At temperature step #", nullptr, nullptr, false},
    {"", "Current temperature step.", "Current temperature step", false},
    {"     Minutes remaining at this step:", nullptr, nullptr, false},
    {"", "Time remaining at current temperature step.", "Time remaining at current temperature step", false},
    {"     Total minutes running :", nullptr, nullptr, false},
    {"", "Total run time", "Total run time", true},
};
const StatusPanel StatusBar2Start[4] = {
    {"Status:", nullptr, nullptr, false},
    {"Stopped", "Stopped / Running", "Status", false},
    {"    Data : ", nullptr, nullptr, false},
    {"", nullptr, "Last data", true},
};

} // namespace

frmCycleLogging::frmCycleLogging(ToolHost& host)
    : ToolWindow(host, Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      logic(host.State(), host.Seams(), *this) {
    Ui::frmCycleLogging ui;
    ui.setupUi(this);

    Frame1 = ui.Frame1;
    chkStep = {ui.chkStep_0, ui.chkStep_1, ui.chkStep_2, ui.chkStep_3, ui.chkStep_4};
    Line = {ui.Line2, ui.Line3, ui.Line4, ui.Line5};
    chkRepeat = ui.chkRepeat;
    cmdSetTemperatures = ui.cmdSetTemperatures;
    Frame2 = ui.Frame2;
    txtIntervalInput = ui.txtIntervalInput;
    Label2 = ui.Label2;
    Frame4 = ui.Frame4;
    txtTimeInput = ui.txtTimeInput;
    Label3 = ui.Label3;
    chkShowOutput = ui.chkShowOutput;
    chkShowAlert = ui.chkShowAlert;
    chkFileLog = ui.chkFileLog;
    chkMonitorMode = ui.chkMonitorMode;
    Frame5 = ui.Frame5;
    optTE1 = ui.optTE1;
    optTE2 = ui.optTE2;
    optTE3 = ui.optTE3;
    optTE4 = ui.optTE4;
    optTE4a = ui.optTE4a;
    Frame6 = ui.Frame6;
    txtTemplateName = ui.txtTemplateName;
    cmdTemplateRecall = ui.cmdTemplateRecall;
    cmdTemplateSave = ui.cmdTemplateSave;
    Frame3 = ui.Frame3;
    txtFilename = ui.txtFilename;
    cmdFileNew = ui.cmdFileNew;
    cmdStart = ui.cmdStart;
    cmdStop = ui.cmdStop;
    cmdChart = ui.cmdChart;
    cmdExit = ui.cmdExit;
    StatusBars = ui.StatusBars;
    StatusBar1 = ui.StatusBar1;
    StatusBar2 = ui.StatusBar2;

    txtIntervalInput->setAccessibleName(QStringLiteral("Store data every (seconds)"));
    txtTimeInput->setAccessibleName(QStringLiteral("Monitor for (hours)"));
    txtFilename->setAccessibleName(QStringLiteral("Data file name"));
    txtTemplateName->setAccessibleName(QStringLiteral("Template name"));
    TabEntersOnSelected({optTE1, optTE2, optTE3, optTE4, optTE4a});
    Label2->setBuddy(txtIntervalInput);
    Label3->setBuddy(txtTimeInput);
    // Hidden separators keep their room, so the steps do not move when monitor mode hides them.
    for (QFrame* line : Line) {
        QSizePolicy policy = line->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        line->setSizePolicy(policy);
    }

    cmdSetTemperatures->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView, nullptr, this));
    SetButtonFace(cmdStart, LightGreen);
    // The form cannot hand the picture its SVG, so the logo is made here, at the end of the buttons' row.
    Image1 = new SvgPicture(QStringLiteral(":/pictures/logo.svg"), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Glemo"));
    Image1->setToolTip(QStringLiteral("The best Chillers are from Glemo!"));
    const int logoHeight = qMax(cmdExit->sizeHint().height() + 12, 40);
    Image1->setFixedSize(qRound(logoHeight * LogoAspect), logoHeight);
    ui.layoutButtons->addWidget(Image1);
    BuildStatusBars();

    for (int i = 0; i < CycleSettings::StepCount; ++i)
        ShowCheck(CheckField::chkStep, i);
    for (const CheckField field : {CheckField::chkRepeat, CheckField::chkMonitorMode, CheckField::chkFileLog,
                                   CheckField::chkShowOutput, CheckField::chkShowAlert})
        ShowCheck(field, 0);
    txtIntervalInput->setText(Settings().txtIntervalInput());
    txtTimeInput->setText(Settings().txtTimeInput());
    txtFilename->setText(Settings().txtFilename());
    ShowFormat();

    // The controls' changes go to the settings; the settings' changes come back to the controls below.
    const auto toSettings = [this](QCheckBox* box, CheckField field, int index) {
        connect(box, &QCheckBox::stateChanged, this,
                [this, field, index](int state) { Settings().SetCheck(field, index, CheckValue(state)); });
    };
    for (int i = 0; i < CycleSettings::StepCount; ++i)
        toSettings(chkStep[i], CheckField::chkStep, i);
    toSettings(chkRepeat, CheckField::chkRepeat, 0);
    toSettings(chkMonitorMode, CheckField::chkMonitorMode, 0);
    toSettings(chkFileLog, CheckField::chkFileLog, 0);
    toSettings(chkShowOutput, CheckField::chkShowOutput, 0);
    toSettings(chkShowAlert, CheckField::chkShowAlert, 0);
    // Every change of a box's text, by keys, by code or by assistive technology, reaches the settings. The
    // echo stops at once: a setter emits only on a real change and a box is set only to a different text.
    connect(txtIntervalInput, &QLineEdit::textChanged, this,
            [this](const QString& text) { Settings().SetTxtIntervalInput(text); });
    connect(txtTimeInput, &QLineEdit::textChanged, this,
            [this](const QString& text) { Settings().SetTxtTimeInput(text); });
    connect(txtFilename, &QLineEdit::textChanged, this,
            [this](const QString& text) { Settings().SetTxtFilename(text); });
    const std::array<std::pair<QRadioButton*, CycleSettings::DataFormat>, 5> formats{
        {{optTE1, ChillerProtocol::TE1},
         {optTE2, ChillerProtocol::TE2},
         {optTE3, ChillerProtocol::TE3},
         {optTE4, ChillerProtocol::TE4},
         {optTE4a, ChillerProtocol::TE4a}}};
    for (const auto& [option, format] : formats)
        connect(option, &QRadioButton::toggled, this, [this, format = format](bool checked) {
            if (checked)
                Settings().SetFormat(format);
        });

    connect(&Settings(), &CycleSettings::CheckChanged, this, &frmCycleLogging::OnCheckChanged);
    connect(&Settings(), &CycleSettings::TextChanged, this, &frmCycleLogging::OnTextChanged);
    connect(&Settings(), &CycleSettings::FormatChanged, this, &frmCycleLogging::ShowFormat);

    connect(cmdSetTemperatures, &QPushButton::clicked, this, &frmCycleLogging::cmdSetTemperatures_Click);
    connect(cmdTemplateSave, &QPushButton::clicked, &logic, &CycleLogging::cmdTemplateSave_Click);
    connect(cmdTemplateRecall, &QPushButton::clicked, &logic, &CycleLogging::cmdTemplateRecall_Click);
    connect(&logic, &CycleLogging::TemplateNameChanged, txtTemplateName, &QLineEdit::setText);
    // Browse and Start run dialogs; queued, the button's own click has ended before them.
    connect(cmdFileNew, &QPushButton::clicked, &logic, &CycleLogging::cmdFileNew_Click, Qt::QueuedConnection);
    connect(cmdStart, &QPushButton::clicked, &logic, &CycleLogging::cmdStart_Click, Qt::QueuedConnection);
    // Queued, Exit never deletes the button under its own click, and Stop keeps the same order.
    connect(cmdStop, &QPushButton::clicked, this, &frmCycleLogging::cmdStop_Click, Qt::QueuedConnection);
    connect(cmdExit, &QPushButton::clicked, this, &frmCycleLogging::cmdExit_Click, Qt::QueuedConnection);

    // Load. The companion windows exist before the logic's load, so they already show the defaults it sets.
    setWindowTitle(QStringLiteral("Cycle/Logging") + PortSuffix(host.State().ComPort));
    Frame4->setEnabled(false);
    txtTimeInput->setEnabled(false);
    Label3->setEnabled(false);
    temperatures = new frmTemperatures(Settings(), this);
    alert = new AlertWindow(this, host.State());
    alert->Prepare();
    output = new OutputWindow(this, host.State(), [this] { return logic.Run().ShowOutput; });
    connect(output, &OutputWindow::ContinuousUpdateChanged, &logic, &CycleLogging::chkUpdateOutput_Click);
    connect(output, &OutputWindow::StopCyclingClicked, this, &frmCycleLogging::OutputStopCycling,
            Qt::QueuedConnection);
    logic.Load();

    // The window keeps the size its contents need: it has no border to drag and no maximise box.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen* where = host.HostWindow()->screen())
        move(where->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

frmCycleLogging::~frmCycleLogging() = default;

void frmCycleLogging::BuildStatusBars() {
    SetAccessibleRole(StatusBars, QAccessible::StatusBar);
    // Read out as "Run status bar", then its panels.
    StatusBars->setAccessibleName(QStringLiteral("Run"));
    const auto build = [](QFrame* bar, const StatusPanel* start, QLabel** panels, int count,
                          const QString& name) {
        SetAccessibleRole(bar, QAccessible::Grouping);
        bar->setAccessibleName(name);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(2);
        for (int p = 0; p < count; ++p) {
            auto* panel = new QLabel(bar);
            panel->setObjectName(QStringLiteral("%1_Panel%2").arg(bar->objectName()).arg(p + 1));
            // Chiller text may hold "<" and the captions lead with blanks: shown as they are.
            panel->setTextFormat(Qt::PlainText);
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            panel->setMargin(1);
            // Filled by itself, a panel whose text changes is drawn alone, without the bar and the window
            // under it; the fill is the window's own colour.
            panel->setAutoFillBackground(true);
            panel->setText(QLatin1String(start[p].text));
            if (start[p].toolTip)
                panel->setToolTip(QLatin1String(start[p].toolTip));
            if (start[p].meaning)
                panel->setAccessibleDescription(QLatin1String(start[p].meaning));
            row->addWidget(panel, start[p].stretch ? 1 : 0);
            panels[p] = panel;
        }
    };
    build(StatusBar1, StatusBar1Start, StatusBar1Panels.data(), 6, QStringLiteral("Run progress"));
    build(StatusBar2, StatusBar2Start, StatusBar2Panels.data(), 4, QStringLiteral("Run status"));

    // Room for the longest text of each panel, so the bar does not jump when the unit or the values change.
    const QFontMetrics metrics(StatusBar1Panels[0]->font());
    const auto fit = [&metrics](QLabel* panel, const QStringList& texts) {
        int width = 0;
        for (const QString& text : texts)
            width = qMax(width, metrics.horizontalAdvance(text));
        panel->setMinimumWidth(width + 2 * (panel->frameWidth() + panel->margin()) + 4);
    };
    fit(StatusBar1Panels[1], {QStringLiteral("0000")});
    fit(StatusBar1Panels[2], {QStringLiteral("       Hours remaining at this step:"),
                              QStringLiteral("     Seconds remaining at this step:"),
                              QStringLiteral("     Minutes remaining at this step:")});
    fit(StatusBar1Panels[3], {QStringLiteral("0000.0000 ")});
    fit(StatusBar1Panels[4],
        {QStringLiteral("       Total hours running :"), QStringLiteral("     Total seconds running :"),
         QStringLiteral("     Total minutes running :")});
    fit(StatusBar1Panels[5], {QStringLiteral("0000.0000 ")});
    fit(StatusBar2Panels[1], {QStringLiteral("Monitoring"), QStringLiteral("Canceled")});
}

QCheckBox* frmCycleLogging::CheckBox(CheckField field, int index) const {
    switch (field) {
    case CheckField::chkStep:
        return chkStep[index];
    case CheckField::chkRepeat:
        return chkRepeat;
    case CheckField::chkMonitorMode:
        return chkMonitorMode;
    case CheckField::chkFileLog:
        return chkFileLog;
    case CheckField::chkShowOutput:
        return chkShowOutput;
    case CheckField::chkShowAlert:
        return chkShowAlert;
    case CheckField::chkEnableChannel:
        break;
    }
    return nullptr; // the Temperature Matrix shows the channels
}

void frmCycleLogging::ShowCheck(CheckField field, int index) {
    QCheckBox* box = CheckBox(field, index);
    if (!box)
        return;
    SetCheckValue(box, Settings().Check(field, index));
}

void frmCycleLogging::ShowFormat() {
    QRadioButton* const options[] = {optTE1, optTE2, optTE3, optTE4, optTE4a};
    options[int(Settings().Format())]->setChecked(true);
}

void frmCycleLogging::OnCheckChanged(CheckField field, int index, int) {
    ShowCheck(field, index);
    if (field == CheckField::chkMonitorMode)
        chkMonitorMode_Click();
}

void frmCycleLogging::OnTextChanged(TextField field, int, int, const QString& text) {
    QLineEdit* box = nullptr;
    switch (field) {
    case TextField::txtIntervalInput:
        box = txtIntervalInput;
        break;
    case TextField::txtTimeInput:
        box = txtTimeInput;
        break;
    case TextField::txtFilename:
        box = txtFilename;
        break;
    default:
        return; // the Temperature Matrix shows the step texts
    }
    if (box->text() != text)
        box->setText(text);
}

void frmCycleLogging::chkMonitorMode_Click() {
    // The check values of the steps and Repeat follow from the settings themselves; this is the controls'
    // share.
    const bool monitor = Settings().MonitorMode();
    Frame1->setEnabled(!monitor);
    for (QFrame* line : Line)
        line->setVisible(!monitor);
    chkRepeat->setEnabled(!monitor);
    cmdSetTemperatures->setEnabled(!monitor);
    for (QCheckBox* step : chkStep)
        step->setEnabled(!monitor);
    Frame4->setEnabled(monitor);
    txtTimeInput->setEnabled(monitor);
    Label3->setEnabled(monitor);
}

void frmCycleLogging::SetRunControls(bool active) {
    StatusBar1->setEnabled(active);
    // A disabled panel's colours need not be the window's: while idle, the window draws under the panels.
    for (QLabel* panel : StatusBar1Panels)
        panel->setAutoFillBackground(active);
    cmdStop->setEnabled(active);
    SetButtonFace(cmdStop, active ? std::optional(LightRed) : std::nullopt);
    cmdStart->setEnabled(!active);
    SetButtonFace(cmdStart, active ? std::nullopt : std::optional(LightGreen));
    cmdExit->setEnabled(!active);
    chkMonitorMode->setEnabled(!active);
    // In monitor mode the steps, Repeat and the matrix stay as monitor mode left them.
    // A grey chkMonitorMode is cycle mode here, as the start of a run reads grey as unchecked.
    if (!Settings().MonitorMode()) {
        cmdSetTemperatures->setEnabled(!active);
        for (QCheckBox* step : chkStep)
            step->setEnabled(!active);
        chkRepeat->setEnabled(!active);
    }
    for (QRadioButton* option : {optTE1, optTE2, optTE4, optTE4a})
        option->setEnabled(!active);
    // TE3 is never offered; a template may still select it.
    optTE3->setEnabled(false);
    cmdFileNew->setEnabled(!active);
    txtIntervalInput->setEnabled(!active);
    txtTimeInput->setEnabled(!active && Settings().MonitorMode());
    cmdTemplateRecall->setEnabled(!active);
    cmdTemplateSave->setEnabled(!active);
    txtTemplateName->setEnabled(!active);
    chkFileLog->setEnabled(!active);
}

void frmCycleLogging::ShowStatusBars(const StatusBarPanels& panels) {
    for (int p = 0; p < 6; ++p)
        StatusBar1Panels[p]->setText(panels.StatusBar1[p]);
    for (int p = 0; p < 4; ++p) {
        if (p == 1)
            ShowStatusWord(panels.StatusBar2[p]);
        else
            StatusBar2Panels[p]->setText(panels.StatusBar2[p]);
    }
}

void frmCycleLogging::ShowStatusWord(const QString& word) {
    if (StatusBar2Panels[1]->text() == word)
        return;
    StatusBar2Panels[1]->setText(word);
    // Every change of the run's status (Stopped, Running, Canceled, Monitoring) passes here once, not at
    // each redraw of the bars; it comes without the user's doing, so a screen reader is told.
    Announce(this, QStringLiteral("Status: ") + word);
}

void frmCycleLogging::UpdateStatusBars() {
    logic.UpdateStatusBars();
}

void frmCycleLogging::AppendOutput(const QByteArray& text) {
    output->AppendOutput(text);
}

void frmCycleLogging::AlertMessage(const QByteArray& text) {
    alert->AlertMessage(text);
}

void frmCycleLogging::SetStopCycling(bool running) {
    output->SetStopCycling(running);
}

void frmCycleLogging::UnloadOutput() {
    output->Unload();
}

void frmCycleLogging::SetFocus(Control control) {
    QWidget* target = nullptr;
    switch (control) {
    case Control::cmdSetTemperatures:
        target = cmdSetTemperatures;
        break;
    case Control::txtTimeInput:
        target = txtTimeInput;
        break;
    case Control::txtIntervalInput:
        target = txtIntervalInput;
        break;
    case Control::cmdFileNew:
        target = cmdFileNew;
        break;
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void frmCycleLogging::cmdSetTemperatures_Click() {
    // Open regreys every panel, shows the selected tab's panel and runs the matrix modally over this window.
    temperatures->Open();
}

void frmCycleLogging::cmdStop_Click() {
    logic.Stop();
}

void frmCycleLogging::OutputStopCycling() {
    cmdStop_Click();
    output->Unload();
}

void frmCycleLogging::cmdExit_Click() {
    Exit();
}

void frmCycleLogging::UnloadCompanions() {
    hide();
    alert->Unload();
    output->Unload();
    delete temperatures;
    temperatures = nullptr;
}

void frmCycleLogging::StopTimers() {
    logic.Engine().tmrTemperatureClock.stop();
    logic.Link().Disarm();
}
