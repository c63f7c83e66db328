/*
 * Drives the simulated chiller. Bytes from the pty are gathered into ';'-ended commands, logged as
 * RX, applied to the model and answered through Answer. Answer may delay a reply, and Transmit may
 * drop it while silent or split it, before the LinePacer paces it out. TR and TE commands start or
 * stop the readings timer; each tick advances the temperatures and sends a frame, logged as TX
 * only once it has gone out. Control lines set faults, send messages, and hang up or replug the
 * pty; generation keeps delayed answers from crossing a hang-up.
 */
#include "Simulator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSocketNotifier>

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

const QByteArray Ack = "OK\r\n";
const QByteArray Unknown = "?\r\n";
constexpr int MaxCommandLength = 64;
constexpr char Xon = 0x11;
constexpr char Xoff = 0x13;

void PrintLine(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// "+20.1", "-5.5", "+0.0".
QByteArray Signed(double value) {
    double tenths = std::round(value * 10.0) / 10.0;
    // -0.0 compares equal to 0.0, so this turns it into plain zero, and -0.04 prints "+0.0", not
    // "-0.0".
    if (tenths == 0.0)
        tenths = 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f", tenths);
    return QByteArray(text);
}

// Takes 1/on and 0/off in any case; anything else leaves *on untouched and returns false.
bool ParseSwitch(const QByteArray& word, bool* on) {
    const QByteArray w = word.toLower();
    if (w == "1" || w == "on") {
        *on = true;
        return true;
    }
    if (w == "0" || w == "off") {
        *on = false;
        return true;
    }
    return false;
}

} // namespace

// The pacer gets baud 0 when pacing is off, so output goes at once; pty is declared before pacer,
// so it exists when the pacer takes its reference.
Simulator::Simulator(const SimOptions& opts, QObject* parent)
    : QObject(parent), options(opts), model(opts.channels, opts.timeConstantS), pty(this),
      pacer(pty, opts.pace ? opts.baud : 0, this) {
    sinceStart.start();
    readingsTimer.setInterval(std::max(1, options.periodMs));
    connect(&readingsTimer, &QTimer::timeout, this, &Simulator::OnReadingsTick);
    connect(&pty, &Pty::BytesReceived, this, &Simulator::OnLineBytes);
}

Simulator::~Simulator() {
    // Leave no link behind that a later pty of someone else could end up behind.
    if (!options.linkPath.isEmpty() && QFileInfo(options.linkPath).symLinkTarget() == pty.SlavePath())
        QFile::remove(options.linkPath);
}

bool Simulator::Start(QString* error) {
    if (!options.logPath.isEmpty()) {
        logFile.setFileName(options.logPath);
        if (!logFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            *error =
                QStringLiteral("cannot write the log %1: %2").arg(options.logPath, logFile.errorString());
            return false;
        }
    }
    // These run before the pty is open, so any that transmit send nothing; they only set state
    // such as late or silent.
    for (const QString& command : std::as_const(options.startCommands)) {
        if (!Control(command.toUtf8())) {
            *error = QStringLiteral("unknown control command: %1").arg(command);
            return false;
        }
    }
    if (!Plug(error))
        return false;
    if (options.useStdin) {
        stdinNotifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(stdinNotifier, &QSocketNotifier::activated, this, &Simulator::OnStdin);
    }
    return true;
}

bool Simulator::Plug(QString* error) {
    if (!pty.Open(error))
        return false;
    if (!options.linkPath.isEmpty()) {
        const QFileInfo link(options.linkPath);
        // A regular file at the link path is refused rather than replaced; an existing symlink is
        // removed and pointed at the new slave.
        if (link.exists() && !link.isSymLink()) {
            *error = QStringLiteral("%1 exists and is not a symbolic link").arg(options.linkPath);
            return false;
        }
        QFile::remove(options.linkPath);
        if (symlink(pty.SlavePath().toLocal8Bit().constData(), options.linkPath.toLocal8Bit().constData()) !=
            0) {
            *error = QStringLiteral("cannot create the link %1").arg(options.linkPath);
            return false;
        }
    }
    // The DEVICE line always goes to stdout, even when logging to a file, so a test can read the
    // path from there.
    PrintLine("DEVICE " + pty.SlavePath().toLocal8Bit());
    return true;
}

void Simulator::HangUp() {
    // The link is removed only if it still points at this pty. Queued output and any half-read
    // command are dropped too, and the generation bump discards answers still waiting on late.
    if (!options.linkPath.isEmpty() && QFileInfo(options.linkPath).symLinkTarget() == pty.SlavePath())
        QFile::remove(options.linkPath);
    pacer.Clear();
    pty.Close();
    pending.clear();
    ++generation;
}

bool Simulator::Silent() const {
    // silentUntilMs of -1 means no timed silence; otherwise silence lasts until the elapsed time
    // reaches it.
    return silentForGood || (silentUntilMs >= 0 && sinceStart.elapsed() < silentUntilMs);
}

void Simulator::Note(const QString& text) const {
    std::fprintf(stderr, "chiller-sim: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

QByteArray Simulator::Escape(const QByteArray& bytes) {
    QByteArray text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Backslash is escaped too, so data holding a literal "\x" cannot be read back as an
        // escape: a backslash becomes \x5C, and byte 7 becomes \x07.
        if (b >= 0x20 && b <= 0x7E && b != '\\')
            text += c;
        else
            text += "\\x" + QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
    }
    return text;
}

bool Simulator::ParseTenths(const QByteArray& text, double* degrees) {
    QByteArray number = text;
    // A comma is read as a decimal point, so "-5,5" becomes -5.5 and gives -0.55 degrees; "215"
    // gives 21.5.
    number.replace(',', '.');
    qsizetype i = 0;
    if (i < number.size() && (number[i] == '-' || number[i] == '+'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < number.size(); ++i) {
        if (number[i] >= '0' && number[i] <= '9')
            digits = true;
        else if (number[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    // An optional sign, digits and one point are all that pass, and at least one digit is needed:
    // "+", "." and "" fail.
    if (!digits)
        return false;
    *degrees = number.toDouble() / 10.0;
    return true;
}

void Simulator::LogLine(const QByteArray& kind, const QByteArray& text) {
    const QByteArray line = kind + ' ' + QByteArray::number(sinceStart.elapsed()) + ' ' +
                            QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1() + ' ' +
                            Escape(text);
    // Escaping keeps CR, LF and control bytes in a command from breaking the one-record-per-line
    // log.
    if (logFile.isOpen()) {
        logFile.write(line + '\n');
        logFile.flush();
    } else {
        PrintLine(line);
    }
}

void Simulator::OnLineBytes(const QByteArray& bytes) {
    for (const char c : bytes) {
        // Blanks and line ends are skipped only before a command starts, so those between commands
        // vanish while those inside one are kept.
        if (pending.isEmpty() && (c == '\r' || c == '\n' || c == ' ' || c == '\t'))
            continue;
        pending += c;
        // A command ends at ';' or after 64 bytes; a cut-off one has no ';', so its body is empty
        // and it is answered "?".
        if (c == ';' || pending.size() >= MaxCommandLength) {
            const QByteArray command = pending;
            pending.clear();
            HandleCommand(command);
        }
    }
}

void Simulator::HandleCommand(const QByteArray& command) {
    LogLine("RX", command);
    // Temperatures advance before every command, so X@ and set points act on the state as of now.
    AdvanceTemperatures();
    const QByteArray body = command.endsWith(';') ? command.chopped(1) : QByteArray();
    if (body == "X@") {
        Answer(model.Frame());
    } else if (body.size() == 2 && body[0] == 'X' && body[1] >= 'A' && body[1] <= 'Z') {
        model.PressKey(body[1]);
        Answer(Ack);
    } else if (body == "RO" || body == "RF") {
        remote = body == "RO";
        Answer(Ack);
    } else if (body == "TR0" || body == "TR1") {
        transmitting = body == "TR1";
        Answer(Ack);
    } else if (body == "GO" || body == "HA") {
        model.SetRunning(body == "GO");
        Answer(Ack);
    } else if (body.size() == 3 && body.startsWith("TE") && body[2] >= '1' && body[2] <= '4') {
        format = body[2] - '0';
        Answer(Ack);
    } else if (body.size() >= 2 && body[0] == 'S' && body[1] >= 'A' && body[1] <= 'C') {
        // SA..SC map to channels 1..3, and the rest is the value in tenths, so "SB215;" asks to
        // set channel 2 to 21.5.
        const int channel = body[1] - 'A' + 1;
        double degrees = 0;
        if (channel > model.Channels())
            return; // a unit without that channel does not answer at all
        Answer(ParseTenths(body.mid(2), &degrees) && model.SetSetPoint(channel, degrees) ? Ack : Unknown);
    } else {
        Answer(Unknown);
    }
    // Runs after every answered command, so a TR or TE change starts or stops the readings at
    // once.
    UpdateTransmission();
}

void Simulator::Answer(const QByteArray& line) {
    if (lateMs <= 0) {
        Transmit(line);
        return;
    }
    // The generation is captured now and compared when the timer fires; a hang-up in between bumps
    // it and the answer is dropped. Silence is judged at send time, in Transmit.
    const int sentFor = generation;
    QTimer::singleShot(lateMs, this, [this, line, sentFor] {
        if (sentFor == generation)
            Transmit(line);
    });
}

bool Simulator::Transmit(const QByteArray& bytes) {
    if (!pty.IsOpen() || Silent())
        return false;
    // The first half goes at once, and the second waits splitPauseMs after it, so "OK\r\n" goes as
    // "OK" then "\r\n". A one-byte write is not split and leaves the split pending.
    if (splitPauseMs >= 0 && bytes.size() > 1) {
        const qsizetype half = bytes.size() / 2;
        pacer.Send(bytes.left(half));
        pacer.Send(bytes.mid(half), splitPauseMs);
        splitPauseMs = -1;
        return true;
    }
    pacer.Send(bytes);
    return true;
}

void Simulator::SendMessage(const QByteArray& word, const QByteArray& text) {
    // With TR1 in force messages carry ">" in front, as readings do.
    QByteArray line = (transmitting ? ">" : "") + word;
    if (!text.isEmpty())
        line += ' ' + text;
    Transmit(line + "\r\n");
}

void Simulator::AdvanceTemperatures() {
    const qint64 now = sinceStart.elapsed();
    // lastAdvanceMs starts at 0, the start of sinceStart, so the first advance covers all time
    // since construction.
    model.Advance(static_cast<double>(now - lastAdvanceMs) / 1000.0);
    lastAdvanceMs = now;
}

QByteArray Simulator::Readings() const {
    QByteArray temperatures;
    QByteArray first; // channel 1 alone, for TE1
    QByteArray setPoints;
    // With --distinct channel k carries the k-th decimal digit of the count of readings sent, in tenths, so
    // that no reading equals any of the 999 before it and a data file can be matched to them line by line.
    qint64 digits = readingsSent;
    // For example, readingsSent 472 adds 0.2 to channel 1, 0.7 to channel 2 and 0.4 to channel 3.
    for (int c = 1; c <= model.Channels(); ++c) {
        const double ripple = options.distinct ? static_cast<double>(digits % 10) / 10.0 : 0.0;
        digits /= 10;
        const QByteArray temperature = Signed(model.Temperature(c) + ripple);
        if (c == 1)
            first = temperature;
        temperatures += ' ' + temperature;
        setPoints += ' ' + Signed(model.SetPoint(c));
    }
    const QByteArray head = model.Running() ? ">ON:" : ">OFF:";
    // TE1 sends channel 1 only, TE2 all temperatures, and TE3 set points on a second line; TE4,
    // and any other format, puts temperatures then set points on one line.
    switch (format) {
    case 1:
        return head + ' ' + first + "\r\n";
    case 2:
        return head + temperatures + "\r\n";
    case 3:
        return head + temperatures + "\r\n" + setPoints + "\r\n";
    default:
        return head + temperatures + setPoints + "\r\n";
    }
}

void Simulator::UpdateTransmission() {
    model.SetLinkState(remote, transmitting, format);
    // Readings flow only with TR1 and a TE format chosen; format stays 0 until one arrives. A
    // running timer is not restarted, so its phase is kept.
    const bool active = transmitting && format != 0;
    if (active && !readingsTimer.isActive())
        readingsTimer.start();
    else if (!active)
        readingsTimer.stop();
}

void Simulator::OnReadingsTick() {
    AdvanceTemperatures();
    // Logged once handed to the line, so that tests can tell which readings the program was sent.
    const QByteArray readings = Readings();
    if (Transmit(readings)) {
        LogLine("TX", readings);
        // Only frames handed on are counted, so with --distinct the counter carried in the data
        // skips no sent frame.
        ++readingsSent;
    }
}

void Simulator::OnStdin() {
    char buffer[4096];
    // One read per notification; a line split across reads waits in stdinPending for its newline.
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // Whoever started us has gone (or typed Ctrl-D): end, as "quit" does.
        stdinNotifier->setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    stdinPending.append(buffer, n);
    qsizetype end;
    while ((end = stdinPending.indexOf('\n')) >= 0) {
        const QByteArray line = stdinPending.left(end).trimmed();
        stdinPending.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        // Confirmed only once carried out, so a test knows a fault is in force before it goes on.
        const bool done = Control(line);
        LogLine(done ? "CTL" : "BAD", line);
        if (!done)
            Note(QStringLiteral("unknown control command: %1").arg(QString::fromLocal8Bit(line)));
    }
}

bool Simulator::Control(const QByteArray& line) {
    const QByteArray trimmed = line.trimmed();
    const qsizetype blank = trimmed.indexOf(' ');
    // The verb is the first word in any case; rest is all after the first space, trimmed, with its
    // case kept.
    const QByteArray verb = trimmed.left(blank < 0 ? trimmed.size() : blank).toLower();
    const QByteArray rest = blank < 0 ? QByteArray() : trimmed.mid(blank + 1).trimmed();
    bool ok = true;

    if (verb == "silent") {
        if (rest.isEmpty()) {
            silentForGood = true;
        } else {
            const double seconds = rest.toDouble(&ok);
            if (!ok || seconds < 0)
                return false;
            silentForGood = false;
            // "silent 1.5" silences for 1500 ms from now, and also ends any silence for good.
            silentUntilMs = sinceStart.elapsed() + std::llround(seconds * 1000.0);
        }
    } else if (verb == "talk") {
        silentForGood = false;
        silentUntilMs = -1;
    } else if (verb == "late") {
        const int ms = rest.toInt(&ok);
        if (!ok || ms < 0)
            return false;
        lateMs = ms;
    } else if (verb == "garbage") {
        const int count = rest.toInt(&ok);
        if (!ok || count < 0)
            return false;
        // Line noise: any byte but CR, LF and the flow-control pair, which would act on the program's port.
        static QRandomGenerator random(4711);
        QByteArray noise;
        // Rejected bytes are drawn again, so exactly count bytes go out.
        while (noise.size() < count) {
            const char c = static_cast<char>(random.bounded(256));
            if (c != '\r' && c != '\n' && c != Xon && c != Xoff)
                noise += c;
        }
        Transmit(noise);
    } else if (verb == "split") {
        // A bare "split" means 300 ms.
        const int ms = rest.isEmpty() ? 300 : rest.toInt(&ok);
        if (!ok || ms < 0)
            return false;
        splitPauseMs = ms;
    } else if (verb == "alarm") {
        model.SetAlarm(true);
        SendMessage("ALARM:", rest.isEmpty() ? QByteArray("12") : rest);
    } else if (verb == "stop") {
        model.SetRunning(false);
        SendMessage("STOP:", rest.isEmpty() ? QByteArray("0") : rest);
    } else if (verb == "state") {
        SendMessage(model.Running() ? "ON:" : "OFF:", rest);
    } else if (verb == "line") {
        Transmit(rest + "\r\n");
    } else if (verb == "send") {
        QByteArray bytes;
        // "send 00 01 ff" gives three bytes; one token that is not hex or is over FF rejects the
        // whole command, and nothing is sent.
        for (const QByteArray& hex : rest.simplified().split(' ')) {
            if (hex.isEmpty())
                continue;
            const uint value = hex.toUInt(&ok, 16);
            if (!ok || value > 0xFF)
                return false;
            bytes += static_cast<char>(value);
        }
        Transmit(bytes);
    } else if (verb == "set") {
        const QList<QByteArray> words = rest.simplified().split(' ');
        bool on = false;
        // Needs exactly two words, such as "set pump on".
        if (words.size() != 2 || !ParseSwitch(words[1], &on))
            return false;
        const QByteArray what = words[0].toLower();
        if (what == "alarm")
            model.SetAlarm(on);
        else if (what == "pump")
            model.SetPump(on);
        else if (what == "compressor")
            model.SetCompressor(on);
        else if (what == "running")
            model.SetRunning(on);
        else
            return false;
    } else if (verb == "hangup") {
        HangUp();
    } else if (verb == "replug") {
        QString error;
        // Acts only after a hang-up; with the pty open it does nothing but still counts as done.
        if (!pty.IsOpen() && !Plug(&error))
            Note(QStringLiteral("replug failed: %1").arg(error));
    } else if (verb == "quit") {
        QCoreApplication::quit();
    } else {
        return false;
    }
    return true;
}
