// The Virtual Panel window opened from the launch pad, first on its own and then on COM1 pointed at the
// chiller simulator: display, lamps, keys, the time-out, alert messages and Exit.
#include "LaunchPadFixture.h"
#include "MachinePort.h"
#include "QueuedEvents.h"
#include "SimProcess.h"

#include "link/AlertWindow.h"
#include "link/frmAlert.h"
#include "link/frmVirtualPanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// QColor::rgb carries alpha in the top byte. Masking to the low 24 bits lets the colour compare
// equal to PanelColour values.
quint32 Background(const QWidget* widget, QPalette::ColorRole role) {
    return widget->palette().color(role).rgb() & 0xFFFFFF;
}

// Each lamp is a label whose Window palette role holds its colour.
quint32 LampColour(const QLabel* lamp) {
    return Background(lamp, QPalette::Window);
}

QString DisplayText(const frmVirtualPanel& panel, int line) {
    return panel.txtDisplay[line]->text();
}

// The launch pad with every seam faked but the serial port, which is the machine's own on COM1.
struct Fixture : LaunchPadFixture {
    SimProcess sim;
    QPointer<frmVirtualPanel> panel;

    // Derived members are destroyed before base ones, so without this reset sim would stop while
    // the launch pad still held COM1.
    ~Fixture() { pad.reset(); } // the launch pad closes its port before the simulator goes

    // Starts the simulator (false when it cannot run), maps COM1 to it and opens the panel.
    bool StartWithChiller() {
        // Either failure returns false, and the tests then skip with sim.Error() instead of
        // failing.
        if (!sim.Start() || !UseSimulator(test.platform, sim))
            return false;
        OpenPanel();
        // panel is a QPointer, so it is null when no window opened or the window has since been
        // deleted.
        return panel != nullptr;
    }

    void OpenPanel() {
        Show(true); // the prompter answers the configuration box
        panel = OpenVirtualPanel();
    }

    // Switches communications on with a click and waits for the chiller's first display.
    bool SwitchOn() {
        // A real click on the check box runs its Click. The wait ends at the first frame's CH1
        // TEMP, within 3 s, proving that polling and reply handling both worked.
        QTest::mouseClick(panel->ChkGo, Qt::LeftButton);
        return QTest::qWaitFor([&] { return DisplayText(*panel, 0).startsWith(QStringLiteral("CH1  TEMP")); },
                               3000);
    }
};

} // namespace

class tst_VirtualPanelE2E : public QObject {
    Q_OBJECT
private slots:
    // Needs no simulator: it checks only the window's state right after it opens.
    void loadsAsDesigned() {
        Fixture f;
        f.OpenPanel();
        QVERIFY(f.panel);
        frmVirtualPanel& w = *f.panel;
        QVERIFY(w.isVisible());
        // Tools stays disabled while the panel is open. The exit test checks that it comes back.
        QVERIFY(!f.pad->mnuTools->menuAction()->isEnabled());
        QCOMPARE(w.windowTitle(), QStringLiteral("Glemo Vizevo on COM Port  1"));
        QCOMPARE(DisplayText(w, 0), QStringLiteral("1 - - - - - - - - - - - - - - - - - - 40"));
        QCOMPARE(DisplayText(w, 1), QStringLiteral("41 - - - - - - - - - - - - - - - - - -80"));
        QCOMPARE(Background(w.txtDisplay[0], QPalette::Base), PanelColour::Grey);
        QCOMPARE(LampColour(w.lblPowerLed), PanelColour::Grey);
        QVERIFY(w.txtDisplay[0]->isReadOnly());
        // The field takes 80 characters, though each frame line is 40.
        QCOMPARE(w.txtDisplay[0]->maxLength(), 80);
        QVERIFY(!w.ChkGo->isChecked() && w.ChkGo->isCheckable());
        QVERIFY(!w.chkShowAlert->isChecked());
        QCOMPARE(w.ChkGo->text(), QStringLiteral("Enable Communications"));
        QCOMPARE(w.ChkGo->toolTip(),
                 QStringLiteral("This enables the COM port to receive and transmit data."));
        QCOMPARE(w.chkShowAlert->text(), QStringLiteral("Show Alert Messages"));
        QCOMPARE(w.cmdExit->text(), QStringLiteral("Exit"));
        QVERIFY(w.ChkGo->x() < w.chkShowAlert->x() && w.chkShowAlert->x() < w.cmdExit->x());

        // Twips at 15 a pixel, as this test's screen has 96 dpi.
        if (w.logicalDpiX() == 96 && w.logicalDpiY() == 96) {
            // At 15 twips a pixel, 600 px is 9000 twips. At other DPIs the pixel sizes differ, so
            // these checks are skipped.
            QCOMPARE(w.size(), QSize(600, 381));
            QCOMPARE(w.txtDisplay[1]->geometry(), QRect(83, 49, 370, 19));
            QCOMPARE(w.lblAlarmLed->geometry(), QRect(536, 232, 17, 9));
            QCOMPARE(w.lblKeyPad[6]->geometry(), QRect(181, 126, 83, 35));
        }

        // Reachable by assistive technology and by name.
        QCOMPARE(w.txtDisplay[1]->accessibleName(), QStringLiteral("Display line 2"));
        QCOMPARE(w.lblCompressorLed->accessibleName(), QStringLiteral("Compressor lamp: off"));
        QCOMPARE(w.lblKeyPad[6]->accessibleName(), QStringLiteral("ENTER (key G)"));
        QCOMPARE(w.lblKeyPad[6]->toolTip(), QStringLiteral("G: ENTER"));
        QCOMPARE(w.lblKeyPad[25]->accessibleName(), QStringLiteral("ALARM RESET (key Z)"));
        // A click never takes the focus; Tab reaches the keypad at its first key.
        for (const QAbstractButton* key : w.lblKeyPad)
            QVERIFY(!(key->focusPolicy() & Qt::ClickFocus));
        QCOMPARE(w.lblKeyPad[0]->focusPolicy(), Qt::TabFocus);
        QCOMPARE(w.lblKeyPad[1]->focusPolicy(), Qt::NoFocus);

        // No close box and no way round Exit; the Alert window waits hidden with its heading.
        QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        // close() returns false because the close is refused, and the window stays visible.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        // The Alert window exists from the start but stays hidden until a message is shown.
        QVERIFY(w.Alert().Window() && !w.Alert().Window()->isVisible());
        QCOMPARE(w.Alert().Text(), QByteArray("Messages from Chiller...\r\n"));
    }

    void showsTheChillersDisplayAndLamps() {
        Fixture f;
        if (!f.StartWithChiller())
            QSKIP(qPrintable(f.sim.Error()));
        frmVirtualPanel& w = *f.panel;
        QVERIFY(f.SwitchOn());
        // The degree sign 223 is shown as 186, the field separator 244 as a no-break space.
        QCOMPARE(DisplayText(w, 0),
                 QStringLiteral("CH1  TEMP  22.0\u00BAC  SET  20.0\u00BAC").leftJustified(40));
        QCOMPARE(DisplayText(w, 1), QStringLiteral("STOPPED\u00A0PUMP OFF\u00A0COMP OFF").leftJustified(40));
        QCOMPARE(Background(w.txtDisplay[0], QPalette::Base), PanelColour::LightGreen);
        QCOMPARE(Background(w.txtDisplay[1], QPalette::Base), PanelColour::LightGreen);
        QCOMPARE(LampColour(w.lblPowerLed), PanelColour::Yellow);
        QCOMPARE(LampColour(w.lblAlarmLed), PanelColour::Grey);

        // The pump and compressor lamps follow within 3 s, on a later polled frame.
        QVERIFY(f.sim.CommandAndWait("set running 1"));
        QTRY_COMPARE_WITH_TIMEOUT(LampColour(w.lblPumpLed), PanelColour::Green, 3000);
        QCOMPARE(LampColour(w.lblCompressorLed), PanelColour::Green);
        QCOMPARE(w.lblPumpLed->accessibleName(), QStringLiteral("Pump lamp: on"));
        QVERIFY(f.sim.CommandAndWait("set alarm 1"));
        QTRY_COMPARE_WITH_TIMEOUT(LampColour(w.lblAlarmLed), PanelColour::Red, 3000);
        QCOMPARE(w.lblAlarmLed->accessibleName(), QStringLiteral("Alarm lamp: on"));
        QCOMPARE(LampColour(w.lblPowerLed), PanelColour::Yellow);
        // The simulator's record shows the poll really went out over COM1.
        QVERIFY(f.sim.Received().contains("X@;"));
    }

    void aKeyClickReachesTheChiller() {
        Fixture f;
        if (!f.StartWithChiller())
            QSKIP(qPrintable(f.sim.Error()));
        frmVirtualPanel& w = *f.panel;
        QVERIFY(f.SwitchOn());
        QTest::mouseClick(w.lblKeyPad[19], Qt::LeftButton); // UP
        QVERIFY(f.sim.WaitForReceived("XT;", 3000));
        // The set point moves from 20.0 to 20.1, which the next display shows.
        QTRY_VERIFY_WITH_TIMEOUT(DisplayText(w, 0).contains(QStringLiteral("SET  20.1")), 3000);
    }

    void aSilentChillerTimesOut() {
        Fixture f;
        if (!f.StartWithChiller())
            QSKIP(qPrintable(f.sim.Error()));
        frmVirtualPanel& w = *f.panel;
        QVERIFY(f.SwitchOn());
        // 300 ms so the time-out comes well inside the 5 s wait.
        w.Panel().tmrTimeOut.setInterval(300);
        // The configuration box answered on Show is already in boxes, so only the next one is
        // counted.
        const int before = f.test.prompter.boxes.size();
        QVERIFY(f.sim.CommandAndWait("silent"));
        QTRY_COMPARE_WITH_TIMEOUT(f.test.prompter.boxes.size(), before + 1, 5000);

        const auto& box = f.test.prompter.boxes.last();
        QCOMPARE(box.title, QStringLiteral("Timeout Error"));
        QCOMPARE(box.text,
                 QString(38, u' ') +
                     QStringLiteral("Timeout error has occurred !\r\n\r\n Please, check status of the "
                                    "Chiller and/or the connection to COM port # 1. "));
        QCOMPARE(box.icon, Prompter::Icon::None);
        QVERIFY(!w.ChkGo->isChecked());
        QVERIFY(!w.Panel().Link().PortOpen());
        QCOMPARE(Background(w.txtDisplay[0], QPalette::Base), PanelColour::Grey);
        QCOMPARE(LampColour(w.lblPowerLed), PanelColour::Grey);
    }

    void alarmMessagesOpenTheAlertWindow() {
        Fixture f;
        if (!f.StartWithChiller())
            QSKIP(qPrintable(f.sim.Error()));
        frmVirtualPanel& w = *f.panel;
        // Show Alert is turned on before switching on, so the first alarm message is shown.
        QTest::mouseClick(w.chkShowAlert, Qt::LeftButton);
        QVERIFY(f.SwitchOn());
        QVERIFY(f.sim.CommandAndWait("alarm"));
        QTRY_VERIFY_WITH_TIMEOUT(w.Alert().Window() && w.Alert().Window()->isVisible(), 3000);
        // The message is added after the heading the window starts with.
        QCOMPARE(w.Alert().Text(), QByteArray("Messages from Chiller...\r\nALARM: 12\r\n"));
        QCOMPARE(w.Alert().Window()->windowTitle(), QStringLiteral("Alert on COM Port  1"));
        QTRY_COMPARE_WITH_TIMEOUT(LampColour(w.lblAlarmLed), PanelColour::Red, 3000);

        // ALARM RESET puts the lamp out again.
        QTest::mouseClick(w.lblKeyPad[25], Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(LampColour(w.lblAlarmLed), PanelColour::Grey, 3000);
    }

    void exitClosesThePortAndGivesTheMenusBack() {
        Fixture f;
        if (!f.StartWithChiller())
            QSKIP(qPrintable(f.sim.Error()));
        frmVirtualPanel& w = *f.panel;
        QVERIFY(f.SwitchOn());
        QVERIFY(w.Panel().Link().PortOpen());
        QTest::mouseClick(w.cmdExit, Qt::LeftButton);
        // Runs the events queued by the click before its effects are checked.
        DeliverQueuedClicks();
        QVERIFY(!w.Panel().Link().PortOpen());
        QVERIFY(!w.Panel().tmr1second.isActive());
        QVERIFY(!w.isVisible());
        // Exit removes the Alert window, so Window() is null afterwards.
        QVERIFY(!w.Alert().Window());
        QVERIFY(f.pad->mnuConfigure->menuAction()->isEnabled());
        QVERIFY(f.pad->mnuTools->menuAction()->isEnabled());
        QVERIFY(f.pad->mnuHelp->menuAction()->isEnabled());
        // The window object goes away after Exit returns, so the test waits for the QPointer to
        // clear.
        QTRY_VERIFY(!f.panel);

        // The menu opens a fresh panel, which gets the port again.
        f.pad->mnuVirtualPanel->trigger();
        // The old QPointer is null now, so the new panel is found as a child of the launch pad.
        f.panel = f.pad->findChild<frmVirtualPanel*>();
        QVERIFY(f.panel);
        QCOMPARE(DisplayText(*f.panel, 0), QStringLiteral("1 - - - - - - - - - - - - - - - - - - 40"));
        // Switching on again proves the new panel could open COM1, which shows that Exit released
        // it.
        QVERIFY(f.SwitchOn());
    }
};

QTEST_MAIN(tst_VirtualPanelE2E)
#include "tst_virtualpanel_e2e.moc"
