// What a screen reader finds in the program's windows, and what it hears as the keyboard moves through them.
#include "TestPlatform.h"

#include "app/MDIForm1.h"
#include "app/frmAbout.h"
#include "app/frmComSelect.h"
#include "cycling/OutputWindow.h"
#include "cycling/frmCycleLogging.h"
#include "cycling/frmOutput.h"
#include "cycling/frmTemperatures.h"
#include "link/AlertWindow.h"
#include "link/frmAlert.h"
#include "link/frmVirtualPanel.h"
#include "platform/ProgramState.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QtMessageHandler DefaultHandler = nullptr;

// The headless platform cannot raise a window or pass on a fixed size, and says so each time; that is no
// fault here.
void QuietRaise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message != QLatin1String("This plugin does not support raise()") &&
        message != QLatin1String("This plugin does not support propagateSizeHints()"))
        DefaultHandler(type, context, message);
}

// The launch pad with both tools.
struct Fixture {
    Fixture() {
        state.ComPort = 2;
        pad = std::make_unique<MDIForm1>(state, test.platform);
        pad->SetTools([](ToolHost& host) -> QWidget* { return new frmVirtualPanel(host); },
                      [](ToolHost& host) -> QWidget* { return new frmCycleLogging(host); });
        pad->show();
    }
    frmCycleLogging* OpenCycling() {
        pad->mnuCycling->trigger();
        return pad->findChild<frmCycleLogging*>();
    }

    TestPlatform test;
    ProgramState state;
    std::unique_ptr<MDIForm1> pad;
};

} // namespace

class tst_Accessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowRoles_data();
    void windowRoles();
};

void tst_Accessibility::initTestCase() {
    DefaultHandler = qInstallMessageHandler(QuietRaise);
    // Qt sends its accessibility events only while assistive technology listens; the platform's
    // accessibility is told that one does, as a screen reader's bridge would tell it.
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    QVERIFY(integration && integration->accessibility());
    integration->accessibility()->setActive(true);
    QVERIFY(QAccessible::isActive());
}

void tst_Accessibility::windowRoles_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("role");
    QTest::newRow("launch pad") << "MDIForm1" << int(QAccessible::Window);
    QTest::newRow("Virtual Panel") << "frmVirtualPanel" << int(QAccessible::Window);
    QTest::newRow("Cycle/Logging") << "frmCycleLogging" << int(QAccessible::Window);
    QTest::newRow("Alert") << "frmAlert" << int(QAccessible::AlertMessage);
    QTest::newRow("Temperature Matrix") << "frmTemperatures" << int(QAccessible::Dialog);
    QTest::newRow("Output") << "frmOutput" << int(QAccessible::Window);
    QTest::newRow("About box") << "frmAbout" << int(QAccessible::Dialog);
    QTest::newRow("COM port dialog") << "frmComSelect" << int(QAccessible::Dialog);
}

void tst_Accessibility::windowRoles() {
    QFETCH(QString, window);
    QFETCH(int, role);

    Fixture f;
    f.pad->Load();
    QWidget* shown = nullptr;
    std::unique_ptr<QWidget> owned;
    if (window == QLatin1String("MDIForm1")) {
        shown = f.pad.get();
    } else if (window == QLatin1String("frmVirtualPanel")) {
        f.pad->mnuVirtualPanel->trigger();
        shown = f.pad->findChild<frmVirtualPanel*>();
    } else if (window == QLatin1String("frmAbout")) {
        owned = std::make_unique<frmAbout>(f.pad.get());
        shown = owned.get();
    } else if (window == QLatin1String("frmComSelect")) {
        owned = std::make_unique<frmComSelect>(*f.pad);
        shown = owned.get();
    } else {
        frmCycleLogging* cycling = f.OpenCycling();
        QVERIFY(cycling);
        if (window == QLatin1String("frmCycleLogging")) {
            shown = cycling;
        } else if (window == QLatin1String("frmAlert")) {
            cycling->AlertMessage("ALARM: 1\r\n");
            shown = cycling->Alert().Window();
        } else if (window == QLatin1String("frmTemperatures")) {
            shown = &cycling->Temperatures();
        } else if (window == QLatin1String("frmOutput")) {
            cycling->chkShowOutput->click();
            cycling->AppendOutput("+20.0\r\n");
            shown = cycling->Output().Window();
        }
    }
    QVERIFY(shown);
    QCOMPARE(shown->objectName(), window);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(accessible);
    QCOMPARE(int(accessible->role()), role);
    // "Read title" speaks the window's name, which is its caption.
    QVERIFY(!shown->windowTitle().isEmpty());
    QCOMPARE(accessible->text(QAccessible::Name), shown->windowTitle());
}

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
