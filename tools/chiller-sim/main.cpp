/*
 * Parses the command line into SimOptions and checks the numeric values. A bad value ends the run
 * with a message on stderr and exit status 2. Otherwise it starts the Simulator and runs the event
 * loop. --late-ms and --silent become the control commands "late" and "silent" and run in that
 * order before any --command ones.
 */
#include "Simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// Passed to the parser as the application description, so --help prints the control commands and
// the log format with the options.
const char* const ControlHelp = R"(
Plays a chiller of up to three channels on a pseudo-terminal. The first line on standard output is
"DEVICE <path of the pty slave>"; open that path as the serial port. Every command received is logged as
"RX <ms since start> <HH:mm:ss.zzz> <command>" (bytes outside printable ASCII as \xHH), every
repeated readings write as "TX <ms> <HH:mm:ss.zzz> <bytes>" in the same form, and every control command
as "CTL ..." once carried out ("BAD ..." when not understood).

Control commands on standard input, one per line (end of input ends the simulator):
  silent [SECONDS]   send nothing at all, for good or for SECONDS (fractions allowed)
  talk               end the silence
  late MS            delay every answer by MS milliseconds (0: off)
  garbage N          send N bytes of line noise without CR LF
  split [MS]         send the next frame or line in two halves, MS (default 300) apart
  alarm [TEXT]       set the alarm and send "ALARM: TEXT" (default 12)
  stop [TEXT]        stop running and send "STOP: TEXT" (default 0)
  state [TEXT]       send "ON:" or "OFF:" as the unit runs or not
  line TEXT          send TEXT and CR LF
  send HEX...        send raw bytes, e.g. "send 00 01 ff"
  set alarm|pump|compressor|running 0|1
  hangup             hang the line up as an unplugged adapter does
  replug             make a fresh pty and print a new DEVICE line
  quit
Messages are sent with ">" in front while "TR1;" is in force.)";

// Status 2 marks a bad option or a failed start; otherwise app.exec() sets the exit status.
int Fail(const QString& text) {
    std::fprintf(stderr, "chiller-sim: %s\n", text.toLocal8Bit().constData());
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("chiller-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(ControlHelp));
    parser.addHelpOption();
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Keep a symbolic link PATH to the device."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption log(
        QStringLiteral("log"), QStringLiteral("Log received commands and sent readings to FILE, not stdout."),
        QStringLiteral("FILE"));
    const QCommandLineOption period(QStringLiteral("period-ms"),
                                    QStringLiteral("Interval of the repeated readings (default 1000)."),
                                    QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption tau(
        QStringLiteral("tau-s"),
        QStringLiteral("Time constant of the temperatures, 0 = at once (default 30)."),
        QStringLiteral("SECONDS"), QStringLiteral("30"));
    const QCommandLineOption channels(QStringLiteral("channels"),
                                      QStringLiteral("Channels of the unit, 1 to 3 (default 3)."),
                                      QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption baud(QStringLiteral("baud"),
                                  QStringLiteral("Pace output at this rate (default 9600)."),
                                  QStringLiteral("RATE"), QStringLiteral("9600"));
    const QCommandLineOption noPace(QStringLiteral("no-pace"),
                                    QStringLiteral("Send output at once, unpaced."));
    const QCommandLineOption pace(QStringLiteral("pace"),
                                  QStringLiteral("Pace output (the default; beats --no-pace)."));
    const QCommandLineOption late(QStringLiteral("late-ms"),
                                  QStringLiteral("As the control command \"late MS\"."),
                                  QStringLiteral("MS"));
    const QCommandLineOption silent(QStringLiteral("silent"),
                                    QStringLiteral("As the control command \"silent\"."));
    const QCommandLineOption command(QStringLiteral("command"),
                                     QStringLiteral("Run a control command at start-up (repeatable)."),
                                     QStringLiteral("CMD"));
    const QCommandLineOption noStdin(QStringLiteral("no-stdin"),
                                     QStringLiteral("Ignore standard input (to run in the background)."));
    const QCommandLineOption distinct(
        QStringLiteral("distinct"),
        QStringLiteral(
            "Add the readings' count in tenths, one digit per channel, so consecutive readings differ."));
    parser.addOptions(
        {link, log, period, tau, channels, baud, noPace, pace, late, silent, command, noStdin, distinct});
    // process() prints help or an error for an unknown option and exits, so the code below sees
    // only known options.
    parser.process(app);

    SimOptions options;
    bool ok = true;
    options.linkPath = parser.value(link);
    options.logPath = parser.value(log);
    // toInt clears ok for text such as "abc", so that is refused like zero.
    options.periodMs = parser.value(period).toInt(&ok);
    if (!ok || options.periodMs < 1)
        return Fail(QStringLiteral("--period-ms wants a positive number"));
    options.timeConstantS = parser.value(tau).toDouble(&ok);
    // 0 is allowed (the option text calls it "at once"); only negatives and non-numbers fail.
    if (!ok || options.timeConstantS < 0)
        return Fail(QStringLiteral("--tau-s wants a number of seconds"));
    options.channels = parser.value(channels).toInt(&ok);
    // Limited to 3 because the set-point commands name only channels A to C.
    if (!ok || options.channels < 1 || options.channels > 3)
        return Fail(QStringLiteral("--channels wants 1, 2 or 3"));
    options.baud = parser.value(baud).toInt(&ok);
    // Checked even with --no-pace, where the pacer is given 0 instead.
    if (!ok || options.baud < 1)
        return Fail(QStringLiteral("--baud wants a positive number"));
    // --pace wins when both are given; --no-pace alone turns pacing off.
    options.pace = !parser.isSet(noPace) || parser.isSet(pace);
    options.useStdin = !parser.isSet(noStdin);
    options.distinct = parser.isSet(distinct);
    if (parser.isSet(late))
        options.startCommands << QStringLiteral("late ") + parser.value(late);
    if (parser.isSet(silent))
        options.startCommands << QStringLiteral("silent");
    // Repeated --command values keep their command-line order.
    options.startCommands << parser.values(command);

    // Lives on the stack, so its destructor, which removes the link, runs after exec returns.
    Simulator simulator(options);
    QString error;
    if (!simulator.Start(&error))
        return Fail(error);
    // Runs until "quit", end of standard input or a signal that ends the loop.
    return app.exec();
}
