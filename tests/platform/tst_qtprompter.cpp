// The message boxes of the desktop: a box asked during a run is shown application-modal and returns at once;
// the answer comes through its callback when a button is pressed or the box is closed.
#include "QuietHeadless.h"

#include "platform/QtPrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <optional>

Q_DECLARE_METATYPE(Prompter::Buttons)
Q_DECLARE_METATYPE(Prompter::Answer)

class tst_QtPrompter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QuietenHeadlessWarnings(); }

    void askReturnsAtOnceAndAnswersLater_data() {
        QTest::addColumn<Prompter::Buttons>("buttons");
        QTest::addColumn<int>("press"); // a QMessageBox::StandardButton, or 0 to close the box
        QTest::addColumn<Prompter::Answer>("answer");
        using B = Prompter::Buttons;
        using A = Prompter::Answer;
        QTest::newRow("Retry") << B::RetryCancel << int(QMessageBox::Retry) << A::Retry;
        QTest::newRow("Cancel") << B::RetryCancel << int(QMessageBox::Cancel) << A::Cancel;
        QTest::newRow("closed Retry/Cancel counts as Cancel") << B::RetryCancel << 0 << A::Cancel;
        QTest::newRow("OK") << B::Ok << int(QMessageBox::Ok) << A::Ok;
        QTest::newRow("closed Yes/No counts as No") << B::YesNo << 0 << A::No;
    }
    void askReturnsAtOnceAndAnswersLater() {
        QFETCH(Prompter::Buttons, buttons);
        QFETCH(int, press);
        QFETCH(Prompter::Answer, answer);
        QtPrompter prompter;
        std::optional<Prompter::Answer> given;
        prompter.Ask(QStringLiteral("Timeout Error"), QStringLiteral("line 1\r\n<b>line 2</b>"),
                     Prompter::Icon::Exclamation, buttons, [&given](Prompter::Answer a) { given = a; });
        QVERIFY(!given);
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())));
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        QCOMPARE(box->windowTitle(), QStringLiteral("Timeout Error"));
        QCOMPARE(box->text(), QStringLiteral("line 1\n<b>line 2</b>"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QPointer<QMessageBox> watched = box;
        if (press)
            box->button(QMessageBox::StandardButton(press))->click();
        else
            box->reject();
        QCOMPARE(given, std::optional<Prompter::Answer>(answer));
        // The box goes once answered.
        QTRY_VERIFY(watched.isNull());
    }
};

QTEST_MAIN(tst_QtPrompter)
#include "tst_qtprompter.moc"
