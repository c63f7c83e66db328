// A push button's face in a colour of its own, in the styles the program may run under.
#include "platform/ButtonFace.h"

#include "FacePixel.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <memory>

namespace {

const QColor LightGreen(192, 255, 192);
const QColor LightRed(255, 192, 192);

bool Between(int value, int a, int b) {
    return value >= qMin(a, b) && value <= qMax(a, b);
}

} // namespace

class tst_ButtonFace : public QObject {
    Q_OBJECT
private slots:
    void face_data();
    void face();
};

void tst_ButtonFace::face_data() {
    QTest::addColumn<QString>("style");
    // What happens to the button after it was given light green.
    QTest::addColumn<QString>("then");
    // "colour": the face shows exactly `expected`; "ordinary": the face of a plain button; "pressed": darker
    // than `expected`; "faded": between `expected` and the disabled button colour.
    QTest::addColumn<QString>("face");
    QTest::addColumn<QColor>("expected");

    for (const char* style : {"Fusion", "Windows"}) {
        const auto row = [style](const char* name, const char* then, const char* face, const QColor& colour) {
            QTest::addRow("%s, %s", style, name) << QString::fromLatin1(style) << QString::fromLatin1(then)
                                                 << QString::fromLatin1(face) << colour;
        };
        row("coloured", "nothing", "colour", LightGreen);
        row("coloured again", "light red", "colour", LightRed);
        row("colour taken away", "no colour", "ordinary", QColor());
        row("checked toggle", "checked", "colour", LightGreen);
        row("held down", "down", "pressed", LightGreen);
        row("disabled", "disabled", "faded", LightGreen);
        row("disabled without colour", "disabled, no colour", "ordinary", QColor());
    }
}

void tst_ButtonFace::face() {
    QFETCH(QString, style);
    QFETCH(QString, then);
    QFETCH(QString, face);
    QFETCH(QColor, expected);

    std::unique_ptr<QStyle> look(QStyleFactory::create(style));
    QVERIFY(look);
    QPushButton button(QStringLiteral("Start"));
    button.setStyle(look.get());
    button.resize(120, 30);
    const QColor plainFace = FacePixel(&button);
    const QSize plainSize = button.sizeHint();

    SetButtonFace(&button, LightGreen);
    if (then == QLatin1String("light red")) {
        SetButtonFace(&button, LightRed);
    } else if (then == QLatin1String("no colour")) {
        SetButtonFace(&button, std::nullopt);
    } else if (then == QLatin1String("checked")) {
        button.setCheckable(true);
        button.setChecked(true);
    } else if (then == QLatin1String("down")) {
        button.setDown(true);
    } else if (then == QLatin1String("disabled")) {
        button.setEnabled(false);
    } else if (then == QLatin1String("disabled, no colour")) {
        button.setEnabled(false);
        SetButtonFace(&button, std::nullopt);
    }

    const QColor shown = FacePixel(&button);
    if (face == QLatin1String("colour")) {
        QCOMPARE(shown, expected);
    } else if (face == QLatin1String("ordinary")) {
        QCOMPARE(shown, OrdinaryFacePixel(&button));
        if (button.isEnabled())
            QCOMPARE(shown, plainFace);
    } else if (face == QLatin1String("pressed")) {
        QVERIFY2(shown.lightness() < expected.lightness(), qPrintable(shown.name()));
        QVERIFY(shown.green() > shown.red()); // still the same hue
    } else {
        const QColor disabled = button.palette().color(QPalette::Disabled, QPalette::Button);
        QVERIFY2(shown != expected, qPrintable(shown.name()));
        QVERIFY(Between(shown.red(), expected.red(), disabled.red()));
        QVERIFY(Between(shown.green(), expected.green(), disabled.green()));
        QVERIFY(Between(shown.blue(), expected.blue(), disabled.blue()));
    }
    // The face never changes the button's size, so no layout moves when a colour comes or goes.
    QCOMPARE(button.sizeHint(), plainSize);
}

QTEST_MAIN(tst_ButtonFace)
#include "tst_buttonface.moc"
