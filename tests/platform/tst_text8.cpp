/*
 * Checks that Text8 turns bytes into display text one character per byte and back again. Fixed
 * rows pin single bytes and a whole display line in both directions, characters that have no byte
 * must come out as '?', and a sweep over all 256 byte values shows that no two bytes share a
 * character, so every byte survives the round trip.
 */
#include "platform/Text8.h"

#include <QSet>
#include <QTest>

class tst_Text8 : public QObject {
    Q_OBJECT
private slots:
    void bothWays_data();
    void bothWays();
    void withoutByte_data();
    void withoutByte();
    void everyByteRoundTrips();
};

void tst_Text8::bothWays_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Some bytes from 0x80 to 0x9F give characters at other code points, e.g. 0x80 gives U+20AC,
    // while the rows from 0xA0 up keep their own value.
    QTest::newRow("euro 0x80") << QByteArray("\x80") << QString(QChar(0x20AC));
    QTest::newRow("sharp s 0xDF") << QByteArray("\xDF") << QString(QChar(0x00DF));
    QTest::newRow("ordinal 0xBA") << QByteArray("\xBA") << QString(QChar(0x00BA));
    QTest::newRow("no-break space 0xA0") << QByteArray("\xA0") << QString(QChar(0x00A0));
    QTest::newRow("o circumflex 0xF4") << QByteArray("\xF4") << QString(QChar(0x00F4));
    QTest::newRow("nul 0x00") << QByteArray(1, '\0') << QString(QChar(0x0000));
    QTest::newRow("y diaeresis 0xFF") << QByteArray("\xFF") << QString(QChar(0x00FF));
    QTest::newRow("S caron 0x8A") << QByteArray("\x8A") << QString(QChar(0x0160));
    QTest::newRow("Y diaeresis 0x9F") << QByteArray("\x9F") << QString(QChar(0x0178));
    // A byte with no assigned character comes back as the control character of the same value,
    // which is what lets it round-trip.
    QTest::newRow("undefined 0x81") << QByteArray("\x81") << QString(QChar(0x0081));
    QTest::newRow("undefined 0x9D") << QByteArray("\x9D") << QString(QChar(0x009D));
    // The literal is split so that \xBA is not read together with the following C as one longer
    // hex escape.
    QTest::newRow("display line") << QByteArray(">ON: 20.0\xBA"
                                                "C\x80\r\n")
                                  << QString::fromUtf8(">ON: 20.0\u00BA"
                                                       "C\u20AC\r\n");
}

void tst_Text8::bothWays() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Text8::ToDisplay(bytes), text);
    QCOMPARE(Text8::FromDisplay(text), bytes);
}

void tst_Text8::withoutByte_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    // U+0080 is a character of its own, apart from the one byte 0x80 shows, so it has no byte and
    // becomes '?'.
    QTest::newRow("C1 control whose byte is the euro") << QString(QChar(0x0080)) << QByteArray("?");
    QTest::newRow("C1 control whose byte is a quote") << QString(QChar(0x0093)) << QByteArray("?");
    QTest::newRow("CJK") << QString::fromUtf8("a\u4E2Db") << QByteArray("a?b");
    // A surrogate pair gives one '?', not two.
    QTest::newRow("beyond the first plane is one character")
        << QString::fromUtf8("x\U0001F600y") << QByteArray("x?y");
}

void tst_Text8::withoutByte() {
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(Text8::FromDisplay(text), expected);
}

void tst_Text8::everyByteRoundTrips() {
    QByteArray all;
    for (int code = 0; code < 256; ++code)
        all += char(code);
    const QString text = Text8::ToDisplay(all);
    QCOMPARE(text.size(), 256);
    // 256 different characters for 256 bytes: the mapping is one-to-one, so FromDisplay can undo
    // ToDisplay.
    QCOMPARE(QSet<QChar>(text.begin(), text.end()).size(), 256);
    QCOMPARE(Text8::FromDisplay(text), all);
}

// No application object is needed.
QTEST_APPLESS_MAIN(tst_Text8)
#include "tst_text8.moc"
