// The append-only text boxes of the Alert and Output windows: what is cut from the front of their 8-bit text,
// and that the box loses exactly the characters the text loses.
#include "LogBoxText.h"

#include "platform/LogBox.h"

#include <QPlainTextEdit>
#include <QtTest>

class tst_LogBox : public QObject {
    Q_OBJECT
private slots:
    void frontCut_data();
    void frontCut();
    void removeFront_data();
    void removeFront();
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

QTEST_MAIN(tst_LogBox)
#include "tst_logbox.moc"
