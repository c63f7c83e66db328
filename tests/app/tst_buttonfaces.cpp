// The coloured buttons of the tool windows show their colour as the face, in every state that has one, in the
// Fusion and the Windows style alike; in the other states they show the ordinary face.
#include "FacePixel.h"
#include "LaunchPadFixture.h"
#include "QuietHeadless.h"

#include "cycling/OutputWindow.h"
#include "cycling/frmCycleLogging.h"
#include "cycling/frmOutput.h"
#include "link/frmVirtualPanel.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

namespace {

const QColor LightGreen(192, 255, 192);
const QColor LightRed(255, 192, 192);

} // namespace

class tst_ButtonFaces : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QuietenHeadlessWarnings(); }
    void cleanup() { QApplication::setStyle(QStringLiteral("Fusion")); }
    void faces_data();
    void faces();
};

void tst_ButtonFaces::faces_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("button"); // object name
    QTest::addColumn<bool>("running");   // a run, or communications on for the Virtual Panel
    QTest::addColumn<QColor>("face");    // invalid: the ordinary face

    for (const char* style : {"Fusion", "Windows"}) {
        const auto row = [style](const char* name, const char* button, bool running, const QColor& face) {
            QTest::addRow("%s: %s", style, name)
                << QString::fromLatin1(style) << QString::fromLatin1(button) << running << face;
        };
        row("Start, idle", "cmdStart", false, LightGreen);
        row("Start, in a run", "cmdStart", true, QColor());
        row("Stop, idle", "cmdStop", false, QColor());
        row("Stop, in a run", "cmdStop", true, LightRed);
        row("Stop Cycling, in a run", "cmdStop2", true, LightRed);
        row("Stop Cycling, after the run", "cmdStop2", false, QColor());
        row("Enable Communications, off", "ChkGo", false, QColor());
        row("Enable Communications, on", "ChkGo", true, LightGreen);
    }
}

void tst_ButtonFaces::faces() {
    QFETCH(QString, style);
    QFETCH(QString, button);
    QFETCH(bool, running);
    QFETCH(QColor, face);

    QApplication::setStyle(style);
    QCOMPARE(QApplication::style()->name().toLower(), style.toLower());
    LaunchPadFixture launch;
    launch.Show();

    QPushButton* shown = nullptr;
    if (button == QLatin1String("ChkGo")) {
        frmVirtualPanel* panel = launch.OpenVirtualPanel();
        QVERIFY(panel);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        shown = panel->ChkGo;
        if (running)
            QTest::mouseClick(shown, Qt::LeftButton);
        QCOMPARE(shown->isChecked(), running);
    } else {
        frmCycleLogging* window = launch.OpenCycling();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The run's start and stop set the controls and the Output window's button so.
        window->SetRunControls(running);
        window->SetStopCycling(running);
        shown = button == QLatin1String("cmdStop2") ? window->Output().Window()->cmdStop2
                                                    : window->findChild<QPushButton*>(button);
    }
    QVERIFY(shown);
    QCOMPARE(shown->style()->name().toLower(), style.toLower());
    if (face.isValid())
        QCOMPARE(FacePixel(shown), face);
    else
        QCOMPARE(FacePixel(shown), OrdinaryFacePixel(shown));
}

QTEST_MAIN(tst_ButtonFaces)
#include "tst_buttonfaces.moc"
