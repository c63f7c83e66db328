/*
 * Data-driven QTest checks of the ChillerProtocol free functions: the command bytes, the set-point
 * encoding, the capped receive buffer, the search for the first CR LF, the classification of panel
 * and cycle lines, frame completeness and frame decoding. Each test slot has a matching _data slot
 * that adds rows, and the test slot fetches them one by one. MakeFrame builds an 88-byte display
 * frame and WithLineEndAt builds buffers with a CR LF at a chosen place. The toString overloads
 * let QCOMPARE print enum names when a comparison fails.
 */
#include "link/ChillerProtocol.h"

#include <QTest>

using namespace ChillerProtocol;

namespace ChillerProtocol {
// Readable names in failure messages.
char* toString(PanelLine kind) {
    // The array is indexed by int(kind), so its order must follow the PanelLine enumerators'
    // values. The string is copied with qstrdup because QTest frees the returned string with
    // delete[].
    static const char* const names[] = {"None",    "Frame",          "PartialFrame",
                                        "Message", "ChillerMessage", "Other"};
    return qstrdup(names[int(kind)]);
}
char* toString(CycleLine kind) {
    // Indexed by int(kind), in the CycleLine enumerators' order, like the PanelLine names above.
    static const char* const names[] = {"None", "Alarm", "Readings", "Other"};
    return qstrdup(names[int(kind)]);
}
} // namespace ChillerProtocol

namespace {

// A display frame of 88 bytes; the filler bytes at 42-43 and 85-86 must never reach the lines.
QByteArray MakeFrame(const QByteArray& line1, const QByteArray& line2, char status) {
    const QByteArray frame =
        "!" + line1.leftJustified(40, ' ') + "ab" + line2.leftJustified(40, ' ') + status + "cd\r\n";
    Q_ASSERT(frame.size() == FrameLength);
    return frame;
}

// Returns `size` bytes: '!' followed by 'x', with CR at `index` and LF at index+1, counting from
// 0. index+1 must be below size. For example, (85, 88) puts CR LF one byte before a frame's own CR
// LF.
QByteArray WithLineEndAt(int index, int size) {
    QByteArray text = "!" + QByteArray(size - 1, 'x');
    text[index] = '\r';
    text[index + 1] = '\n';
    return text;
}

} // namespace

// One slot pair for each function under test. frameLines is the only slot without data and checks
// a single frame.
class tst_ChillerProtocol : public QObject {
    Q_OBJECT
private slots:
    void commands_data();
    void commands();
    void setPoint_data();
    void setPoint();
    void appendReceived_data();
    void appendReceived();
    void firstLineEnd_data();
    void firstLineEnd();
    void panelLine_data();
    void panelLine();
    void cycleLine_data();
    void cycleLine();
    void completeFrame_data();
    void completeFrame();
    void frameLamps_data();
    void frameLamps();
    void frameLines();
};

void tst_ChillerProtocol::commands_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("expected");
    // The poll's middle byte '@' is the byte just before 'A', so the poll has the form of a key
    // command for key -1, as the next row checks.
    QTest::newRow("poll") << PollCommand() << QByteArray("X@;");
    QTest::newRow("poll is the key before A") << PollCommand().mid(1, 1) << QByteArray(1, char('A' - 1));
    // Key n is sent as 'A'+n between "X" and ";". Only 0 to 25 (A to Z) give a command; keys
    // outside that range give an empty array.
    QTest::newRow("key 0") << KeyCommand(0) << QByteArray("XA;");
    QTest::newRow("key 1") << KeyCommand(1) << QByteArray("XB;");
    QTest::newRow("key 25") << KeyCommand(25) << QByteArray("XZ;");
    QTest::newRow("key -1 is not sent") << KeyCommand(-1) << QByteArray();
    QTest::newRow("key 26 is not sent") << KeyCommand(26) << QByteArray();
    QTest::newRow("RO") << RoCommand() << QByteArray("RO;");
    QTest::newRow("TR0") << Tr0Command() << QByteArray("TR0;");
    QTest::newRow("TR1 with its ;") << Tr1Command() << QByteArray("TR1;");
    QTest::newRow("GO") << GoCommand() << QByteArray("GO;");
    QTest::newRow("HA") << HaCommand() << QByteArray("HA;");
    QTest::newRow("RF") << RfCommand() << QByteArray("RF;");
    QTest::newRow("TE1") << DataRequestCommand(TE1) << QByteArray("TE1;");
    QTest::newRow("TE2") << DataRequestCommand(TE2) << QByteArray("TE2;");
    QTest::newRow("TE3") << DataRequestCommand(TE3) << QByteArray("TE3;");
    QTest::newRow("TE4") << DataRequestCommand(TE4) << QByteArray("TE4;");
    // TE4 and TE4a are two request kinds that send the same bytes.
    QTest::newRow("TE4a asks for TE4") << DataRequestCommand(TE4a) << QByteArray("TE4;");
}

void tst_ChillerProtocol::commands() {
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, expected);
    QCOMPARE(command, expected);
}

void tst_ChillerProtocol::setPoint_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QByteArray>("expected");
    const QChar point(u'.');
    const QChar comma(u',');
    // The expected command is 'S', the channel letter (1→A, 2→B, 3→C), the entry times ten, then
    // ';'. For example, "25.55" becomes 255.5, written with the chosen separator. "1.23" must come
    // out as 12.3, with no trailing float digits.
    QTest::newRow("20") << 1 << "20" << point << QByteArray("SA200;");
    QTest::newRow("negative, no blank") << 1 << "-5.5" << point << QByteArray("SA-55;");
    QTest::newRow("fraction with point") << 1 << "25.55" << point << QByteArray("SA255.5;");
    QTest::newRow("fraction with comma") << 1 << "25.55" << comma << QByteArray("SA255,5;");
    QTest::newRow("binary noise hidden") << 1 << "1.23" << point << QByteArray("SA12.3;");
    QTest::newRow("empty") << 1 << "" << point << QByteArray("SA0;");
    QTest::newRow("zero") << 1 << "0" << point << QByteArray("SA0;");
    QTest::newRow("negative zero") << 2 << "-0" << point << QByteArray("SB0;");
    // Parsing stops at the first character that is not part of a number. Leading blanks and a
    // trailing unit are ignored, and "1,5" reads as 1 → "10" even when comma is the separator. An
    // empty or unreadable entry, and -0, give 0.
    QTest::newRow("no number") << 2 << "abc" << point << QByteArray("SB0;");
    QTest::newRow("typed comma ends the entry") << 2 << "1,5" << comma << QByteArray("SB10;");
    QTest::newRow("blanks and unit") << 3 << "  7.5 C" << point << QByteArray("SC75;");
    QTest::newRow("exponent") << 3 << "1e3" << point << QByteArray("SC10000;");
    // Channels outside 1 to 3 give an empty command, as does 9e307, whose tenfold no longer fits
    // in a double.
    QTest::newRow("channel 0 is not sent") << 0 << "20" << point << QByteArray();
    QTest::newRow("channel 4 is not sent") << 4 << "20" << point << QByteArray();
    QTest::newRow("too large to send") << 1 << "9e307" << point << QByteArray();
}

void tst_ChillerProtocol::setPoint() {
    QFETCH(int, channel);
    QFETCH(QString, entry);
    QFETCH(QChar, separator);
    QFETCH(QByteArray, expected);
    QCOMPARE(SetPointCommand(channel, entry, separator), expected);
}

void tst_ChillerProtocol::appendReceived_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // 256 bytes is the cap. A buffer of exactly 256 keeps what it holds and grows past it; a
    // buffer of 257 or more is emptied before the new text is appended, complete lines included.
    const QByteArray full(256, 'a');
    const QByteArray over(257, 'a');
    QTest::newRow("empty buffer") << QByteArray() << QByteArray("ON:") << QByteArray("ON:");
    QTest::newRow("appends behind") << QByteArray("!abc") << QByteArray("def") << QByteArray("!abcdef");
    QTest::newRow("256 stays and grows") << full << QByteArray("x") << full + "x";
    QTest::newRow("257 is emptied first") << over << QByteArray("x") << QByteArray("x");
    QTest::newRow("257 with lines is emptied too")
        << QByteArray("ON:\r\n") + over << QByteArray("\r\n") << QByteArray("\r\n");
    QTest::newRow("257 and nothing new") << over << QByteArray() << QByteArray();
}

void tst_ChillerProtocol::appendReceived() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QByteArray rxBuffer = before;
    AppendReceived(rxBuffer, text);
    QCOMPARE(rxBuffer, expected);
}

void tst_ChillerProtocol::firstLineEnd_data() {
    QTest::addColumn<QByteArray>("rxBuffer");
    QTest::addColumn<int>("expected");
    // FirstLineEnd gives the index of the CR in the first adjacent CR LF, or -1. A CR and an LF
    // that are apart, or in the order LF CR, do not count. For example, "\n\r\n" gives 1. The test
    // slot also checks that HasLine agrees.
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("no line end") << QByteArray(">ON: 20.0") << -1;
    QTest::newRow("CR and LF apart") << QByteArray("ab\rcd\n") << -1;
    QTest::newRow("LF before CR") << QByteArray("ab\n\rcd") << -1;
    QTest::newRow("empty line") << QByteArray("\r\n") << 0;
    QTest::newRow("first of two") << QByteArray("ab\r\ncd\r\n") << 2;
    QTest::newRow("LF then CR LF") << QByteArray("\n\r\n") << 1;
}

void tst_ChillerProtocol::firstLineEnd() {
    QFETCH(QByteArray, rxBuffer);
    QFETCH(int, expected);
    QCOMPARE(FirstLineEnd(rxBuffer), expected);
    QCOMPARE(HasLine(rxBuffer), expected >= 0);
}

void tst_ChillerProtocol::panelLine_data() {
    QTest::addColumn<QByteArray>("rxBuffer");
    QTest::addColumn<PanelLine>("expected");
    const QByteArray frame = MakeFrame("line one", "line two", '0');
    const QByteArray frameWithEarlyLineEnd = MakeFrame("line\r\none", "line two", '0');
    QTest::newRow("empty") << QByteArray() << PanelLine::None;
    // Without a complete CR LF, the result is None, whatever the length. frame.left(86) stops just
    // before the frame's CR.
    QTest::newRow("no CR LF however long") << QByteArray(500, 'x') << PanelLine::None;
    QTest::newRow("frame without its CR LF yet") << frame.left(86) << PanelLine::None;
    QTest::newRow("frame") << frame << PanelLine::Frame;
    QTest::newRow("frame and more") << frame + "ON:\r\n" << PanelLine::Frame;
    QTest::newRow("frame with an early CR LF") << frameWithEarlyLineEnd << PanelLine::Frame;
    // A '!' line whose CR LF is not at the 87th and 88th bytes counts as a partial frame, even a
    // line as short as "!\r\n".
    QTest::newRow("CR LF at 86") << WithLineEndAt(85, 88) << PanelLine::PartialFrame;
    QTest::newRow("CR LF at 88") << WithLineEndAt(87, 89) << PanelLine::PartialFrame;
    QTest::newRow("short ! line") << QByteArray("!\r\n") << PanelLine::PartialFrame;
    // A message is an upper-case keyword with a colon at the very start of the line. Lower case, a
    // missing colon or a leading blank make the line Other, and a leading '>' makes it
    // ChillerMessage.
    QTest::newRow("STOP") << QByteArray("STOP: 12\r\n") << PanelLine::Message;
    QTest::newRow("ALARM") << QByteArray("ALARM: 3\r\n") << PanelLine::Message;
    QTest::newRow("ON") << QByteArray("ON:\r\n") << PanelLine::Message;
    QTest::newRow("OFF") << QByteArray("OFF:\r\n") << PanelLine::Message;
    QTest::newRow("PON") << QByteArray("PON:\r\n") << PanelLine::Message;
    QTest::newRow("ID") << QByteArray("ID: unit 7\r\n") << PanelLine::Message;
    QTest::newRow(">ON is a chiller message") << QByteArray(">ON: 20.0\r\n") << PanelLine::ChillerMessage;
    QTest::newRow("> alone") << QByteArray(">\r\n") << PanelLine::ChillerMessage;
    QTest::newRow("question mark") << QByteArray("?\r\n") << PanelLine::Other;
    // Only the first line is classified, so an empty line makes the buffer Other even though "ON:"
    // follows.
    QTest::newRow("empty line") << QByteArray("\r\nON:\r\n") << PanelLine::Other;
    QTest::newRow("lower case") << QByteArray("stop:\r\n") << PanelLine::Other;
    QTest::newRow("word without colon") << QByteArray("ON\r\n") << PanelLine::Other;
    QTest::newRow("leading blank") << QByteArray(" ON:\r\n") << PanelLine::Other;
}

void tst_ChillerProtocol::panelLine() {
    QFETCH(QByteArray, rxBuffer);
    QFETCH(PanelLine, expected);
    QCOMPARE(ClassifyPanelLine(rxBuffer), expected);
}

void tst_ChillerProtocol::cycleLine_data() {
    QTest::addColumn<QByteArray>("rxBuffer");
    QTest::addColumn<CycleLine>("expected");
    QTest::newRow("no CR LF") << QByteArray(">ON: +20.0") << CycleLine::None;
    QTest::newRow("no CR LF however long") << QByteArray(">ON:") + QByteArray(400, '1') << CycleLine::None;
    // On the cycle side a line counts only with its leading '>'. STOP and ALARM are alarms; ON,
    // OFF and PON carry readings. Any other '>' keyword, a lower-case keyword or a line without
    // '>' is Other.
    QTest::newRow(">STOP") << QByteArray(">STOP: 2\r\n") << CycleLine::Alarm;
    QTest::newRow(">ALARM") << QByteArray(">ALARM: 14\r\n") << CycleLine::Alarm;
    QTest::newRow(">ON") << QByteArray(">ON: +20.0-5.5\r\n") << CycleLine::Readings;
    QTest::newRow(">OFF") << QByteArray(">OFF:+12.5\r\n") << CycleLine::Readings;
    QTest::newRow(">PON") << QByteArray(">PON:+1\r\n") << CycleLine::Readings;
    QTest::newRow("ON without >") << QByteArray("ON:\r\n") << CycleLine::Other;
    QTest::newRow("STOP without >") << QByteArray("STOP:\r\n") << CycleLine::Other;
    QTest::newRow("other > line") << QByteArray(">ID:\r\n") << CycleLine::Other;
    QTest::newRow("lower case") << QByteArray(">on:\r\n") << CycleLine::Other;
    QTest::newRow("question mark") << QByteArray("?\r\n") << CycleLine::Other;
    QTest::newRow("empty line") << QByteArray("\r\n>ON:\r\n") << CycleLine::Other;
}

void tst_ChillerProtocol::cycleLine() {
    QFETCH(QByteArray, rxBuffer);
    QFETCH(CycleLine, expected);
    QCOMPARE(ClassifyCycleLine(rxBuffer), expected);
}

void tst_ChillerProtocol::completeFrame_data() {
    QTest::addColumn<QByteArray>("rxBuffer");
    QTest::addColumn<bool>("expected");
    const QByteArray frame = MakeFrame("", "", '7');
    // This buffer has a CR at index 86 followed by 'x', then a real CR LF at 90–91. It must fail,
    // because only the frame's own position is checked for CR LF.
    QByteArray crWithoutLf = WithLineEndAt(86, 100);
    crWithoutLf[87] = 'x';
    crWithoutLf[90] = '\r';
    crWithoutLf[91] = '\n';
    QTest::newRow("exact") << frame << true;
    QTest::newRow("followed by text") << frame + ">ON:" << true;
    QTest::newRow("one byte short") << frame.left(87) << false;
    // The frame is complete only when its first byte is '!' and CR LF is at the 87th and 88th
    // bytes. Bytes after that do not matter.
    QTest::newRow("no !") << "?" + frame.mid(1) << false;
    QTest::newRow("CR LF one too early") << WithLineEndAt(85, 88) << false;
    QTest::newRow("CR LF one too late") << WithLineEndAt(87, 89) << false;
    QTest::newRow("CR without LF, CR LF later") << crWithoutLf << false;
}

void tst_ChillerProtocol::completeFrame() {
    QFETCH(QByteArray, rxBuffer);
    QFETCH(bool, expected);
    QCOMPARE(IsCompleteFrame(rxBuffer), expected);
}

void tst_ChillerProtocol::frameLamps_data() {
    QTest::addColumn<char>("status");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<bool>("compressor");
    QTest::addColumn<bool>("pump");
    // Only the low three bits of the status byte count: bit 0 is the pump, bit 1 the compressor
    // and bit 2 the alarm. For example, 13 = 1101b gives alarm and pump, '7' = 0x37 gives all
    // three, and 252 = 0xFC gives only the alarm.
    QTest::newRow("0 none") << char(0) << false << false << false;
    QTest::newRow("3 compressor and pump") << char(3) << false << true << true;
    QTest::newRow("6 alarm and compressor") << char(6) << true << true << false;
    QTest::newRow("7 all") << char(7) << true << true << true;
    QTest::newRow("8 none") << char(8) << false << false << false;
    QTest::newRow("13 low bits only") << char(13) << true << false << true;
    QTest::newRow("'0' none") << '0' << false << false << false;
    QTest::newRow("'1' pump") << '1' << false << false << true;
    QTest::newRow("'3' compressor and pump") << '3' << false << true << true;
    QTest::newRow("'6' alarm and compressor") << '6' << true << true << false;
    QTest::newRow("'7' all") << '7' << true << true << true;
    QTest::newRow("252 high byte") << char(252) << true << false << false;
}

void tst_ChillerProtocol::frameLamps() {
    QFETCH(char, status);
    QFETCH(bool, alarm);
    QFETCH(bool, compressor);
    QFETCH(bool, pump);
    const DisplayFrame frame = DecodeFrame(MakeFrame("T1 20.0", "T2 -5.5", status));
    QCOMPARE(frame.AlarmOn, alarm);
    QCOMPARE(frame.CompressorOn, compressor);
    QCOMPARE(frame.PumpOn, pump);
}

void tst_ChillerProtocol::frameLines() {
    // The string literal is split after "\xDF" so that 'C' is not read as part of the hex escape.
    const QByteArray line1 = QByteArray("SET 20.0\xDF"
                                        "C") +
                             QByteArray(30, '1');
    const QByteArray line2 = QByteArray("\xF4\xF4RUN\xDF\xBA\xA0") + QByteArray(32, '2');
    const DisplayFrame frame = DecodeFrame(MakeFrame(line1, line2, '0') + "ON:\r\n");
    // Each 0xDF byte is replaced by 0xBA, while 0xBA bytes are kept as they are.
    QCOMPARE(frame.Line1, QByteArray("SET 20.0\xBA"
                                     "C") +
                              QByteArray(30, '1'));
    QCOMPARE(frame.Line2, QByteArray("\xA0\xA0RUN\xBA\xBA\xA0") + QByteArray(32, '2'));
}

QTEST_APPLESS_MAIN(tst_ChillerProtocol)
#include "tst_chillerprotocol.moc"
