/*
 * Builds the COM port dialog: four radio options for ports 1 to 4, each beside a grey label naming
 * the device PortDevice gives it from the settings folders, plus OK and Cancel. Turning an option
 * on records its number in SelectedPort. OK copies that number into the owner's ComPort only when
 * it is 1 to 4, then refreshes the caption and accepts. Cancel rejects with nothing changed. On
 * showing, focus goes to whichever option is checked.
 */
#include "app/frmComSelect.h"

#include "app/MDIForm1.h"
#include "platform/PortMap.h"
#include "platform/ProgramState.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The same decorations as the About box: title, system menu and close button only.
frmComSelect::frmComSelect(MDIForm1& owner)
    : QDialog(&owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Owner(owner) {
    setObjectName(QStringLiteral("frmComSelect"));
    setWindowTitle(QStringLiteral("Com Port Selection"));

    Frame1 = new QGroupBox(QStringLiteral("Select COM Port"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* options = new QGridLayout(Frame1);
    // Column 1 stays empty: a 12-pixel gap between the options and the device labels.
    options->setColumnMinimumWidth(1, 12);
    // Wide enough for the caption and for longer device paths such as /dev/ttyUSB0.
    options->setColumnMinimumWidth(2, 150);

    // Pointers to the members let the loop fill optCom1..4 and lblDevice1..4 by index; for
    // example, port 3 fills optCom3 through buttons[2].
    QRadioButton** buttons[] = {&optCom1, &optCom2, &optCom3, &optCom4};
    QLabel** devices[] = {&lblDevice1, &lblDevice2, &lblDevice3, &lblDevice4};
    const SettingsFolders& folders = owner.Seams().Settings;
    for (qint16 port = 1; port <= 4; ++port) {
        auto* option = new QRadioButton(QStringLiteral("COM %1").arg(port), Frame1);
        option->setObjectName(QStringLiteral("optCom%1").arg(port));
        option->setToolTip(QStringLiteral("Select Com %1 as communications port").arg(port));
        // toggled also fires with false for the option losing its check; only the true case
        // records a port.
        connect(option, &QRadioButton::toggled, this, [this, port](bool checked) {
            if (checked)
                optCom_Click(port);
        });

        auto* device = new QLabel(PortDevice(port, folders), Frame1);
        device->setObjectName(QStringLiteral("lblDevice%1").arg(port));
        device->setAccessibleName(QStringLiteral("Device of COM %1").arg(port));
        QPalette grey = device->palette();
        // Copies the disabled text colour into the active one, so the label looks greyed while
        // staying enabled.
        grey.setColor(QPalette::WindowText, grey.color(QPalette::Disabled, QPalette::WindowText));
        device->setPalette(grey);

        // Port 1..4 maps to grid rows 0..3.
        options->addWidget(option, port - 1, 0);
        options->addWidget(device, port - 1, 2);
        *buttons[port - 1] = option;
        *devices[port - 1] = device;
    }

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setToolTip(QStringLiteral("Exit with changes."));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setToolTip(QStringLiteral("Exit without accepting changes."));
    // Enter does not press either button: the dialog has no default button.
    for (QPushButton* button : {cmdOK, cmdCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(cmdOK, &QPushButton::clicked, this, &frmComSelect::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmComSelect::cmdCancel_Click);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(cmdOK);
    buttonRow->addStretch();
    buttonRow->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(buttonRow);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Null for anything outside 1..4; showEvent asks only for 1 to 4.
QRadioButton* frmComSelect::Option(int port) const {
    switch (port) {
    case 1:
        return optCom1;
    case 2:
        return optCom2;
    case 3:
        return optCom3;
    case 4:
        return optCom4;
    default:
        return nullptr;
    }
}

void frmComSelect::keyPressEvent(QKeyEvent* event) {
    // Neither button is the cancel button, so Esc leaves the dialog open.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event keeps QDialog::keyPressEvent from turning Esc into reject().
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmComSelect::showEvent(QShowEvent* event) {
    // The options share Frame1 and are auto-exclusive, so at most one is checked; if none is,
    // focus is left as it was.
    QDialog::showEvent(event);
    for (int port = 1; port <= 4; ++port)
        if (Option(port)->isChecked())
            Option(port)->setFocus(Qt::OtherFocusReason);
}

void frmComSelect::optCom_Click(qint16 port) {
    // Stays 0 until some option is turned on.
    SelectedPort = port;
}

void frmComSelect::cmdOK_Click() {
    // If nothing was picked, SelectedPort is 0 and ComPort keeps its value, but the caption is
    // still refreshed and the dialog still accepts.
    if (SelectedPort >= 1 && SelectedPort <= 4)
        Owner.State().ComPort = SelectedPort;
    Owner.ShowPortInCaption();
    accept();
}

void frmComSelect::cmdCancel_Click() {
    // Any port picked in the dialog is dropped; ProgramState is not touched.
    reject();
}
