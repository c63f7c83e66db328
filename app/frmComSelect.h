#pragma once

#include <QDialog>

class MDIForm1;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The COM port dialog: picks the port for the current run; OK sets ComPort and the launch pad's caption.
class frmComSelect : public QDialog {
    Q_OBJECT
public:
    explicit frmComSelect(MDIForm1& owner);

    // The option button of port 1..4, or null.
    QRadioButton* Option(int port) const;

    qint16 SelectedPort = 0;

    QGroupBox* Frame1;
    QRadioButton* optCom1;
    QRadioButton* optCom2;
    QRadioButton* optCom3;
    QRadioButton* optCom4;
    // The device each port stands for on this machine, in grey beside its option button.
    QLabel* lblDevice1;
    QLabel* lblDevice2;
    QLabel* lblDevice3;
    QLabel* lblDevice4;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The keyboard starts on the selected option, where the arrow keys move the selection.
    void showEvent(QShowEvent* event) override;

private:
    void optCom_Click(qint16 port);
    void cmdOK_Click();
    void cmdCancel_Click();

    MDIForm1& Owner;
};
