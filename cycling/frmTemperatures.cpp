/*
 * The Temperature Matrix dialog: an enable check and five step temperature boxes for each channel,
 * five step time boxes with their unit, and one tab panel in view at a time. Its controls and
 * CycleSettings are bound both ways: a user's edit calls a settings setter, and the settings'
 * CheckChanged, TextChanged and UnitChanged signals bring the controls back in line. Which boxes
 * are greyed follows the channel enable checks and the step checks (chkStep). Open greys every
 * panel, lays out the selected tab and then blocks in exec until OK accepts. An event filter on
 * the dialog and its children handles Ctrl+Tab and Enter on a button.
 */
#include "cycling/frmTemperatures.h"

#include "platform/CheckValue.h"
#include "platform/OptionGroup.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <QToolButton>

namespace {

// The panel of the selected tab sits here in the window's client area.
constexpr int PanelLeft = 735;
constexpr int PanelTop = 690;
constexpr int PanelWidth = 4500;
constexpr int PanelHeight = 3225;

// The tab strip: its tabs, and the pane the panels lie on.
constexpr int StripLeft = 240;
constexpr int StripTop = 120;
constexpr int StripWidth = 5490;
// 690 + 3225 + 150 = 4065 twips, so the pane ends 150 twips below the panels.
constexpr int StripBottom = PanelTop + PanelHeight + 150;

// The rows of five input boxes inside a sequence frame.
constexpr int RowTop = 390;
// Step k's row starts at 390 + (k - 1) * 450 twips; step 3 is at 1290, and a 330-twip row leaves a
// 120-twip gap before the next.
constexpr int RowPitch = 450;
constexpr int RowHeight = 330;

// A tab's position in Tabs is also the index of its panel in picOptions: the channel panels come
// first, and the fourth tab is the time panel at picOptions[3].
struct Tab {
    const char* caption;
    const char* key;
    const char* toolTip;
};
constexpr Tab Tabs[frmTemperatures::TabCount] = {
    {"Channel 1", "Channel1", "Set Temperatures for Channel 1"},
    {"Channel 2", "Channel2", "Set Temperatures for Channel 2"},
    {"Channel 3", "Channel3", "Set Temperatures for Channel 3"},
    {"Time Interval", "TimeInterval", "Time Intervals per step."},
};

// The platform has no inactive-caption-text colour; greyed boxes take this silver with grey text.
const QColor GreyedBackground(192, 192, 192);
const QColor GreyedText(128, 128, 128);

// The body of the tab strip, drawn by the style as a tab page frame.
class TabPane : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Draws only a tab page's frame with the tabs on top; the panels are separate widgets laid
    // over it.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionTabWidgetFrame option;
        option.initFrom(this);
        option.shape = QTabBar::RoundedNorth;
        option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
    }
};

} // namespace

// With these flags the title bar carries the caption and no close, minimise or maximise button.
frmTemperatures::frmTemperatures(CycleSettings& cycleSettings, QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings(cycleSettings) {
    setObjectName(QStringLiteral("frmTemperatures"));
    setWindowTitle(QStringLiteral("Temperatures"));

    tbsOptions = new QTabBar(this);
    tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
    // The strip draws no base line of its own; the pane's frame stands in its place.
    tbsOptions->setDrawBase(false);
    tbsOptions->setExpanding(false);
    for (int t = 0; t < TabCount; ++t) {
        tbsOptions->addTab(QLatin1String(Tabs[t].caption));
        tbsOptions->setTabData(t, QLatin1String(Tabs[t].key));
        tbsOptions->setTabToolTip(t, QLatin1String(Tabs[t].toolTip));
    }
    const QSize tabsSize = tbsOptions->sizeHint();
    tbsOptions->setGeometry(PxX(StripLeft), PxY(StripTop), tabsSize.width(), tabsSize.height());

    // The tabs overlap the pane's top edge, as in a tab page.
    auto* pane = new TabPane(this);
    pane->setObjectName(QStringLiteral("tbsOptionsPane"));
    // The pane starts the style's overlap above the tabs' bottom edge, so the selected tab joins
    // the pane's border.
    const int paneTop = tbsOptions->geometry().bottom() + 1 -
                        style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
    pane->setGeometry(PxX(StripLeft), paneTop, PxX(StripWidth), PxY(StripBottom) - paneTop);
    // The pane was created after the tab strip and would cover it; lowering it lets the tabs draw
    // over its top edge.
    pane->lower();

    for (int p = 0; p < TabCount; ++p) {
        // Every panel is a child of the dialog, not of the pane, and all share one rectangle;
        // visibility alone decides which one shows.
        picOptions[p] = new QWidget(this);
        picOptions[p]->setObjectName(QStringLiteral("picOptions_%1").arg(p));
        picOptions[p]->setGeometry(PxRect(PanelLeft, PanelTop, PanelWidth, PanelHeight));
    }

    // Builds one step row in a sequence frame: a "Step k" label and its box, with the label made
    // the box's buddy.
    auto addRow = [this](QWidget* frame, int step, int boxLeft, int boxWidth) {
        auto* label = new QLabel(QStringLiteral("Step %1").arg(step), frame);
        label->setGeometry(PxRect(240, RowTop + (step - 1) * RowPitch, 900, RowHeight));
        auto* box = new QLineEdit(frame);
        box->setGeometry(PxRect(boxLeft, RowTop + (step - 1) * RowPitch, boxWidth, RowHeight));
        label->setBuddy(box);
        return box;
    };

    for (int c = 0; c < CycleSettings::ChannelCount; ++c) {
        QWidget* panel = picOptions[c];
        chkEnableChannel[c] = new QCheckBox(QStringLiteral("Enable Channel %1").arg(c + 1), panel);
        chkEnableChannel[c]->setObjectName(QStringLiteral("chkEnableChannel_%1").arg(c));
        chkEnableChannel[c]->setGeometry(PxRect(120, 60, 3000, RowHeight));

        fraSequenceTemps[c] = new QGroupBox(QStringLiteral("Sequence   -   Temperature "), panel);
        fraSequenceTemps[c]->setObjectName(QStringLiteral("fraSequenceTemps_%1").arg(c));
        fraSequenceTemps[c]->setGeometry(PxRect(120, 450, 3300, 2700));
        for (int k = 1; k <= CycleSettings::StepCount; ++k) {
            QLineEdit* box = addRow(fraSequenceTemps[c], k, 1350, 1500);
            box->setObjectName(QStringLiteral("txtTempInput%1_%2").arg(k).arg(c));
            box->setAccessibleName(QStringLiteral("Step %1 temperature, channel %2").arg(k).arg(c + 1));
            // The boxes are indexed [step - 1][channel], with zero-based channels.
            txtTempInput[k - 1][c] = box;
        }
    }

    QWidget* timePanel = picOptions[3];
    fraSequenceTimes = new QGroupBox(QStringLiteral("Sequence   -   Time"), timePanel);
    fraSequenceTimes->setObjectName(QStringLiteral("fraSequenceTimes"));
    fraSequenceTimes->setGeometry(PxRect(120, 450, 2700, 2700));
    for (int k = 1; k <= CycleSettings::StepCount; ++k) {
        QLineEdit* box = addRow(fraSequenceTimes, k, 1290, 1200);
        box->setObjectName(QStringLiteral("txtTimeInput%1").arg(k));
        box->setAccessibleName(QStringLiteral("Step %1 time").arg(k));
        txtTimeInput[k - 1] = box;
    }

    FraTimeUnits = new QGroupBox(QStringLiteral("Units"), timePanel);
    FraTimeUnits->setObjectName(QStringLiteral("FraTimeUnits"));
    FraTimeUnits->setGeometry(PxRect(2940, 450, 1440, 1425));
    auto addOption = [this](const char* name, const QString& caption, int row) {
        auto* option = new QRadioButton(caption, FraTimeUnits);
        option->setObjectName(QLatin1String(name));
        // Rows 0, 1 and 2 put Hr, Min and Sec at 330, 690 and 1050 twips inside the Units frame.
        option->setGeometry(PxRect(240, 330 + row * 360, 1080, 300));
        return option;
    };
    OptHr = addOption("OptHr", QStringLiteral("Hr"), 0);
    OptMin = addOption("OptMin", QStringLiteral("Min"), 1);
    OptSec = addOption("OptSec", QStringLiteral("Sec"), 2);
    TabEntersOnSelected({OptHr, OptMin, OptSec});

    cmdFillDown = new QToolButton(timePanel);
    cmdFillDown->setObjectName(QStringLiteral("cmdFillDown"));
    cmdFillDown->setText(QStringLiteral("Copy to all"));
    cmdFillDown->setToolTip(QStringLiteral("Make all steps the same as Step 1"));
    cmdFillDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown, nullptr, cmdFillDown));
    cmdFillDown->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    cmdFillDown->setFocusPolicy(Qt::StrongFocus);
    cmdFillDown->setGeometry(PxRect(2940, 2010, 1440, 1140));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // No default button: Enter in an input box must not close the window.
    cmdOK->setAutoDefault(false);
    // OK ends flush with the strip's right edge: left 240 + 5490 - 1215 = 4515 twips, top 4065 +
    // 150 = 4215.
    cmdOK->setGeometry(PxRect(StripLeft + StripWidth - 1215, StripBottom + 150, 1215, 390));

    // Width 240 + 5490 + 240 = 5970 twips, with equal margins on each side; height 4065 + 150 +
    // 390 + 180 = 4785.
    setFixedSize(PxX(StripLeft + StripWidth + StripLeft), PxY(StripBottom + 150 + 390 + 180));
    // Centred in the screen's available area, without the taskbar; with no screen, the window
    // system places it.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    // The first layout: panel 0 in view, the others out of sight and disabled.
    for (int p = 0; p < TabCount; ++p) {
        picOptions[p]->setVisible(p == 0);
        picOptions[p]->setEnabled(p == 0);
    }

    // The boxes are filled before any connection exists, so these setText calls do not write back
    // to the settings.
    for (int c = 0; c < CycleSettings::ChannelCount; ++c) {
        ShowCheck(c);
        for (int k = 1; k <= CycleSettings::StepCount; ++k)
            txtTempInput[k - 1][c]->setText(settings.txtTempInput(k, c));
    }
    for (int k = 1; k <= CycleSettings::StepCount; ++k)
        txtTimeInput[k - 1]->setText(settings.txtTimeInputN(k));
    ShowUnit();

    // Every change of a box's text, by keys, by code or by assistive technology, reaches the settings. The
    // echo stops at once: a setter emits only on a real change and a box is set only to a different text.
    for (int c = 0; c < CycleSettings::ChannelCount; ++c) {
        connect(chkEnableChannel[c], &QCheckBox::stateChanged, this,
                [this, c](int state) { this->settings.SetChkEnableChannel(c, CheckValue(state)); });
        for (int k = 1; k <= CycleSettings::StepCount; ++k)
            connect(txtTempInput[k - 1][c], &QLineEdit::textChanged, this,
                    [this, k, c](const QString& text) { this->settings.SetTxtTempInput(k, c, text); });
    }
    for (int k = 1; k <= CycleSettings::StepCount; ++k)
        connect(txtTimeInput[k - 1], &QLineEdit::textChanged, this,
                [this, k](const QString& text) { this->settings.SetTxtTimeInputN(k, text); });
    const std::array<std::pair<QRadioButton*, CycleSettings::TimeUnit>, 3> units{
        {{OptHr, CycleSettings::TimeUnit::Hr},
         {OptMin, CycleSettings::TimeUnit::Min},
         {OptSec, CycleSettings::TimeUnit::Sec}}};
    for (const auto& [option, unit] : units)
        connect(option, &QRadioButton::toggled, this, [this, unit = unit](bool checked) {
            if (checked)
                this->settings.SetUnit(unit);
        });

    connect(&settings, &CycleSettings::CheckChanged, this, &frmTemperatures::OnCheckChanged);
    connect(&settings, &CycleSettings::TextChanged, this, &frmTemperatures::OnTextChanged);
    connect(&settings, &CycleSettings::UnitChanged, this, &frmTemperatures::ShowUnit);
    connect(tbsOptions, &QTabBar::currentChanged, this, &frmTemperatures::tbsOptions_Click);
    connect(cmdFillDown, &QToolButton::clicked, this, &frmTemperatures::cmdFillDown_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmTemperatures::cmdOK_Click);

    // Only the children present now get the filter; a widget added later would not see the
    // Ctrl+Tab or Enter handling.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

int frmTemperatures::PxX(int twips) const {
    return TwipsX(this, twips);
}

int frmTemperatures::PxY(int twips) const {
    return TwipsY(this, twips);
}

QRect frmTemperatures::PxRect(int left, int top, int width, int height) const {
    return QRect(PxX(left), PxY(top), PxX(width), PxY(height));
}

// The Base colour is set for every colour group, so a box looks the same whether or not the window
// is active: the system's base when available, silver with grey text when greyed.
void frmTemperatures::SetAvailable(QLineEdit* box, bool available) {
    box->setEnabled(available);
    // A greyed box is left out of the tab order, not only skipped as disabled.
    box->setFocusPolicy(available ? Qt::StrongFocus : Qt::NoFocus);
    QPalette palette = box->palette();
    const QColor background =
        available ? QGuiApplication::palette().color(QPalette::Active, QPalette::Base) : GreyedBackground;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, background);
    palette.setColor(QPalette::Disabled, QPalette::Text, GreyedText);
    box->setPalette(palette);
}

// Chan 0 to 2 are channel panels and anything above 2 is the time panel; a negative value changes
// nothing. chkStep takes a zero-based step while the box arrays use k - 1. Example: channel 1
// enabled with chkStep(2) == 0 leaves only its step 3 box greyed; a disabled channel greys all
// five.
void frmTemperatures::GreyoutTemperatures(qint16 Chan) {
    if (Chan > 2) {
        for (int k = 1; k <= CycleSettings::StepCount; ++k)
            SetAvailable(txtTimeInput[k - 1], settings.chkStep(k - 1) != 0);
        return;
    }
    // A disabled channel greys all its boxes at once; only an enabled channel goes on to grey the
    // unchecked steps.
    if (Chan < 0)
        return;
    const bool enabled = settings.chkEnableChannel(Chan) != 0;
    for (int k = 1; k <= CycleSettings::StepCount; ++k)
        SetAvailable(txtTempInput[k - 1][Chan], enabled);
    if (!enabled)
        return;
    for (int k = 1; k <= CycleSettings::StepCount; ++k)
        if (settings.chkStep(k - 1) == 0)
            SetAvailable(txtTempInput[k - 1][Chan], false);
}

void frmTemperatures::tbsOptions_Click() {
    // One-based, so it is compared with p + 1 below.
    const int selectedTab = tbsOptions->currentIndex() + 1;
    for (int p = 0; p < tbsOptions->count(); ++p) {
        QWidget* panel = picOptions[p];
        if (p + 1 == selectedTab) {
            // The shown panel is moved back to the panel position and greyed again each time, so
            // it reflects the current checks.
            panel->move(PxX(PanelLeft), PxY(PanelTop));
            panel->setEnabled(true);
            panel->setVisible(true);
            GreyoutTemperatures(qint16(p));
        } else {
            panel->setVisible(false);
            panel->setEnabled(false);
        }
    }
}

// The panels are greyed before the first layout, and exec then blocks until cmdOK_Click calls
// accept.
void frmTemperatures::Open() {
    for (int p = 0; p < tbsOptions->count(); ++p)
        GreyoutTemperatures(qint16(p));
    tbsOptions_Click();
    exec();
}

// Does nothing, so Escape and a close request leave the dialog open; only OK ends it.
void frmTemperatures::reject() {}

bool frmTemperatures::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only Shift, Control and Alt count, so Meta or the keypad flag do not change how a key is
    // matched.
    const Qt::KeyboardModifiers modifiers =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool tabKey = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    // Only Ctrl+Tab with no other modifier steps forward; Ctrl+Shift+Tab arrives as Backtab and
    // falls to the next test.
    if (tabKey && modifiers == Qt::ControlModifier && key->key() == Qt::Key_Tab) {
        // The keyboard goes to the tab strip first: the panel put out of view then holds no focus to pass on
        // to OK, and a screen reader hears the newly selected tab, as in any tabbed dialog.
        tbsOptions->setFocus(Qt::ShortcutFocusReason);
        const int selectedTab = tbsOptions->currentIndex() + 1;
        // The last tab wraps to the first: on tab 4 of 4, selectedTab is 4, which equals count, so
        // index 0 is chosen.
        tbsOptions->setCurrentIndex(selectedTab == tbsOptions->count() ? 0 : selectedTab);
        return true;
    }
    // Ctrl with Shift or Alt and Tab changes nothing here; swallowing it keeps any control from doing so.
    if (tabKey && (modifiers & Qt::ControlModifier))
        return true;
    // With no default button, Enter acts only on a focused button, as the button's own key.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (watched == cmdOK || watched == cmdFillDown)) {
        // Only OK and Copy to all are handled, and the key is consumed so it reaches no other
        // handler.
        static_cast<QAbstractButton*>(watched)->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmTemperatures::ShowCheck(int channel) {
    SetCheckValue(chkEnableChannel[channel], settings.chkEnableChannel(channel));
}

void frmTemperatures::ShowUnit() {
    switch (settings.Unit()) {
    case CycleSettings::TimeUnit::Hr:
        OptHr->setChecked(true);
        break;
    case CycleSettings::TimeUnit::Min:
        OptMin->setChecked(true);
        break;
    case CycleSettings::TimeUnit::Sec:
        OptSec->setChecked(true);
        break;
    }
}

// Only enable-channel changes are acted on here: the check is shown again and every panel is
// greyed anew.
void frmTemperatures::OnCheckChanged(CycleSettings::CheckField field, int index, int) {
    if (field != CycleSettings::CheckField::chkEnableChannel)
        return;
    ShowCheck(index);
    chkEnableChannel_Click();
}

// index is the one-based step and channel is zero-based; any other text field leaves box null and
// is ignored.
void frmTemperatures::OnTextChanged(CycleSettings::TextField field, int index, int channel,
                                    const QString& text) {
    QLineEdit* box = nullptr;
    if (field == CycleSettings::TextField::txtTempInputN)
        box = txtTempInput[index - 1][channel];
    else if (field == CycleSettings::TextField::txtTimeInputN)
        box = txtTimeInput[index - 1];
    // Comparing first keeps a box whose text already matches from being set again, which would
    // also move its cursor.
    if (box && box->text() != text)
        box->setText(text);
}

void frmTemperatures::chkEnableChannel_Click() {
    for (int p = 0; p < tbsOptions->count(); ++p)
        GreyoutTemperatures(qint16(p));
}

// Writes step 1's time to steps 2 onwards through the settings; the boxes change through
// TextChanged and OnTextChanged, not directly. Temperatures are not copied.
void frmTemperatures::cmdFillDown_Click() {
    const QString first = settings.txtTimeInputN(1);
    for (int k = 2; k <= CycleSettings::StepCount; ++k)
        settings.SetTxtTimeInputN(k, first);
}

void frmTemperatures::cmdOK_Click() {
    accept();
}
