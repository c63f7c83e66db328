// The append-only text boxes of the Alert and Output windows: what is cut from the front of their 8-bit text,
// that the box loses exactly the characters the text loses, and that a box kept at its limit redraws only
// what changes.
#include "LogBoxText.h"

#include "platform/LogBox.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

namespace {

// What a user sees of a box: its text, where each scroll bar stands and the first line in view.
QStringList View(const QPlainTextEdit* box) {
    QStringList view{box->document()->toPlainText()};
    for (const QScrollBar* bar : {box->verticalScrollBar(), box->horizontalScrollBar()})
        view << QStringLiteral("%1 %2..%3 at %4 page %5")
                    .arg(bar->isVisible() ? QLatin1String("shown") : QLatin1String("hidden"))
                    .arg(bar->minimum())
                    .arg(bar->maximum())
                    .arg(bar->value())
                    .arg(bar->pageStep());
    view << box->cursorForPosition(QPoint(1, 1)).block().text();
    return view;
}

// Collects what the widgets it watches paint.
class Paints : public QObject {
public:
    void Watch(QWidget* widget) { widget->installEventFilter(this); }
    QRegion Of(QWidget* widget) const { return painted.value(widget); }
    void Clear() { painted.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted[watched] += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QHash<QObject*, QRegion> painted;
};

// Lays out and paints what is pending; a scroll bar that the first round shows is painted in the second.
void Settle() {
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
}

qsizetype FrontLines(const QByteArray& log, int lines) {
    qsizetype end = 0;
    for (int i = 0; i < lines && end < log.size(); ++i) {
        const qsizetype lineFeed = log.indexOf('\n', end);
        end = lineFeed < 0 ? log.size() : lineFeed + 1;
    }
    return end;
}

} // namespace

class tst_LogBox : public QObject {
    Q_OBJECT
private slots:
    void frontCut_data();
    void frontCut();
    void removeFront_data();
    void removeFront();
    void appendDroppingFront_data();
    void appendDroppingFront();
};

void tst_LogBox::frontCut_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("cut");

    QTest::newRow("within the limit") << QByteArray("ab\r\ncd\r\n") << 8 << 0;
    QTest::newRow("over by one: the oldest line") << QByteArray("ab\r\ncd\r\n") << 7 << 4;
    QTest::newRow("over by a line and one: two lines") << QByteArray("ab\r\ncd\r\nef\r\n") << 7 << 8;
    QTest::newRow("a lone LF ends a line") << QByteArray("ab\ncd\r\n") << 5 << 3;
    QTest::newRow("a lone CR does not") << QByteArray("ab\rcd\r\nef") << 5 << 7;
    QTest::newRow("newest line too long: its newest characters") << QByteArray("ab\r\ncdefgh") << 3 << 7;
    QTest::newRow("newest line with CR LF too long") << QByteArray("abcdef\r\n") << 4 << 4;
    QTest::newRow("never between CR and LF") << QByteArray("abcd\r\n") << 1 << 6;
    QTest::newRow("no line break at all") << QByteArray("abcdefgh") << 3 << 5;
}

void tst_LogBox::frontCut() {
    QFETCH(QByteArray, log);
    QFETCH(int, limit);
    QFETCH(int, cut);
    QCOMPARE(LogFrontCut(log, limit), qsizetype(cut));
}

void tst_LogBox::removeFront_data() {
    // Texts appended one by one; how many characters then leave the front.
    QTest::addColumn<QList<QByteArray>>("appended");
    QTest::addColumn<int>("count");

    QTest::newRow("one CR LF line") << QList<QByteArray>{"ab\r\n", "cd\r\n"} << 4;
    QTest::newRow("CR LF split over two appends") << QList<QByteArray>{"ab\r", "\ncd\r\n"} << 4;
    QTest::newRow("lone CR and LF") << QList<QByteArray>{"a\rb\nc\r\nd"} << 7;
    QTest::newRow("up to a CR LF") << QList<QByteArray>{"a\rb\nc\r\nd"} << 5;
    QTest::newRow("8-bit characters") << QList<QByteArray>{"\xB0\x80\xE9\r\n\xA0x"} << 5;
    QTest::newRow("part of a line") << QList<QByteArray>{"abcdef", "gh"} << 3;
    QTest::newRow("everything") << QList<QByteArray>{"ab\r\n", "cd"} << 6;
}

void tst_LogBox::removeFront() {
    QFETCH(QList<QByteArray>, appended);
    QFETCH(int, count);

    QWidget parent;
    QPlainTextEdit* box = NewLogBox(&parent, QStringLiteral("box"), QStringLiteral("box"), QString());
    QByteArray log;
    for (const QByteArray& text : appended) {
        AppendToLogBox(box, log, text);
        log += text;
    }
    const QByteArray expected = log.mid(count);

    RemoveLogBoxFront(box, log, count);
    QCOMPARE(log, expected);
    QCOMPARE(LogBoxText(box), LogBoxDisplay(expected));
}

void tst_LogBox::appendDroppingFront_data() {
    // From a box with more lines than it shows: the texts appended one by one, each after dropping the given
    // number of the oldest lines.
    QTest::addColumn<QList<QByteArray>>("appended");
    QTest::addColumn<QList<int>>("dropped");

    const QByteArray line = "line 99 +20.0\r\n";
    QTest::newRow("a line in, a line out") << QList<QByteArray>{line} << QList<int>{1};
    QTest::newRow("three times a line in and out")
        << QList<QByteArray>{line, line, line} << QList<int>{1, 1, 1};
    QTest::newRow("two lines in, one out") << QList<QByteArray>{line + line} << QList<int>{1};
    QTest::newRow("a line in, two out") << QList<QByteArray>{line} << QList<int>{2};
    QTest::newRow("part of a line in, a line out") << QList<QByteArray>{"line 9"} << QList<int>{1};
    QTest::newRow("a CR now, its LF with the next line")
        << QList<QByteArray>{"line 98 +20.0\r", "\n" + line} << QList<int>{1, 1};
    QTest::newRow("a longer line in") << QList<QByteArray>{QByteArray(300, 'x') + "\r\n"} << QList<int>{1};
    QTest::newRow("every line out") << QList<QByteArray>{line} << QList<int>{40};
}

void tst_LogBox::appendDroppingFront() {
    QFETCH(QList<QByteArray>, appended);
    QFETCH(QList<int>, dropped);

    // The same text in two boxes: one edited as the two steps do, one by the joined call.
    QWidget parent;
    parent.resize(640, 200);
    QPlainTextEdit* steps = NewLogBox(&parent, QStringLiteral("steps"), QStringLiteral("steps"), QString());
    QPlainTextEdit* joined =
        NewLogBox(&parent, QStringLiteral("joined"), QStringLiteral("joined"), QString());
    steps->setGeometry(0, 0, 300, 150);
    joined->setGeometry(320, 0, 300, 150);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QByteArray start;
    for (int i = 0; i < 40; ++i)
        start += QStringLiteral("line %1 +20.0\r\n").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
    QByteArray stepsLog, joinedLog;
    AppendToLogBox(steps, stepsLog, start);
    stepsLog = start;
    AppendToLogBoxDroppingFront(joined, joinedLog, 0, start);
    QCOMPARE(joinedLog, start);
    Settle();
    QCOMPARE(View(joined), View(steps));
    QVERIFY(joined->verticalScrollBar()->isVisible());

    Paints paints;
    QScrollBar* bar = joined->verticalScrollBar();
    paints.Watch(bar);
    paints.Watch(joined->viewport());
    for (int i = 0; i < appended.size(); ++i) {
        const QStringList before = View(joined);
        paints.Clear();
        RemoveLogBoxFront(steps, stepsLog, FrontLines(stepsLog, dropped[i]));
        AppendToLogBox(steps, stepsLog, appended[i]);
        stepsLog += appended[i];
        AppendToLogBoxDroppingFront(joined, joinedLog, FrontLines(joinedLog, dropped[i]), appended[i]);
        Settle();

        QCOMPARE(joinedLog, stepsLog);
        QCOMPARE(View(joined), View(steps));
        // Every line in view has moved; a vertical scroll bar that ends as it was is not drawn again.
        QVERIFY((QRegion(joined->viewport()->rect()) - paints.Of(joined->viewport())).isEmpty());
        if (View(joined)[1] == before[1])
            QVERIFY(paints.Of(bar).isEmpty());
        // The line that is now the first is out of view: nothing needed to lay it out.
        if (bar->value() > 0)
            QCOMPARE(joined->document()->firstBlock().layout()->lineCount(), 0);
    }
}

QTEST_MAIN(tst_LogBox)
#include "tst_logbox.moc"
