/*
 * Turns the command line into RunOptions and holds the help text. ParseArguments checks in a fixed
 * order (parse errors, then --help, then --version, then the two files, --port, --on-timeout and
 * --mqtt) and returns at the first problem with one line in error, so a caller sees one problem at
 * a time. Help and version win over every later check, so neither needs files or a port. The plain
 * flags, which cannot be wrong, are read last, only once everything else has passed.
 */
#include "RunOptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

// The serial ports the program's COM numbers reach; ports.ini may map any of them.
constexpr int HighestComPort = 255;

// Wraps a value in single quotes for an error line, so an empty or blank value still shows, as ''.
QString Quoted(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

// The option list here is written by hand: the parser's options below carry no descriptions, so a
// new option needs its line here too.
QString Usage() {
    return QStringLiteral(
        "Usage: glemo-run TEMPLATE.GLT DATA.DAT --port PORT [options]\n"
        "Runs the cycle or the monitoring of a template on the chiller at PORT without a display, writing\n"
        "the data file as the Cycle/Logging window does. Status changes and messages go to standard output,\n"
        "one line each with its time; SIGINT or SIGTERM stops the run as Stop does.\n"
        "\n"
        "Options:\n"
        "  --port PORT           COM1, COM2, ... (the device ports.ini maps it to, as in the window, else\n"
        "                        /dev/ttyS0, /dev/ttyS1, ...) or a device path such as /dev/ttyUSB0\n"
        "  --overwrite           write over an existing data file (without it, an existing file ends the\n"
        "                        program before anything is sent)\n"
        "  --log-com             also write the communication log DATA.DAT.Log and the time-out log\n"
        "                        DATA.DAT.TIM\n"
        "  --on-timeout ACTION   retry (default) or cancel when the chiller does not answer in time; a\n"
        "                        port that was lost (a pulled cable) is always retried\n"
        "  -v, --verbose         also write each stored record to standard output\n"
        "  --mqtt URL            publish the run to an MQTT broker, mqtt://HOST[:PORT]/PREFIX\n"
        "  -h, --help            show this text\n"
        "  --version             show the version\n"
        "\n"
        "Exit status: 0 the run ended (its time is over, or a signal stopped it); 1 the run failed (the\n"
        "port or a file, or communications canceled); 2 refused before anything was sent (options,\n"
        "template, settings, an existing data file).\n");
}

ParsedArguments ParseArguments(const QStringList& arguments) {
    ParsedArguments parsed;
    RunOptions& options = parsed.options;

    // The options get empty descriptions because the help text comes from Usage, never from the
    // parser.
    QCommandLineParser parser;
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("PORT"));
    const QCommandLineOption overwrite(QStringLiteral("overwrite"));
    const QCommandLineOption logCom(QStringLiteral("log-com"));
    const QCommandLineOption onTimeout(QStringLiteral("on-timeout"), QString(), QStringLiteral("ACTION"));
    const QCommandLineOption verbose(QStringList{QStringLiteral("v"), QStringLiteral("verbose")});
    const QCommandLineOption mqtt(QStringLiteral("mqtt"), QString(), QStringLiteral("URL"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({port, overwrite, logCom, onTimeout, verbose, mqtt, help, version});

    // parse rather than process: an unknown option or a missing value becomes error text instead
    // of ending the program.
    if (!parser.parse(arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    // Checked before the positional arguments, so glemo-run --help works without files or a port.
    if (parser.isSet(help)) {
        parsed.help = true;
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.version = true;
        return parsed;
    }

    // Exactly two positional arguments, template first; an empty one ("") counts as missing.
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2 || files[0].isEmpty() || files[1].isEmpty()) {
        parsed.error = QStringLiteral("a template and a data file are needed, in this order: glemo-run "
                                      "TEMPLATE.GLT DATA.DAT --port PORT [options]");
        return parsed;
    }
    options.templatePath = files[0];
    options.dataPath = files[1];

    if (!parser.isSet(port)) {
        parsed.error =
            QStringLiteral("--port is missing: name the chiller's port, e.g. --port COM1 or --port "
                           "/dev/ttyUSB0");
        return parsed;
    }
    const QString portName = parser.value(port);
    // Static so the pattern is built once; case-insensitive, so com3 is COM3. At most three digits
    // keeps toInt far from overflow; the range test then turns away COM0 and COM256 to COM999.
    static const QRegularExpression comName(QStringLiteral("^COM([0-9]{1,3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch com = comName.match(portName);
    // Example: COM12 gives comPort 12 and leaves device empty; COM07 gives 7; COM0 or COM300 fails
    // the range and, having no '/', falls to the error below.
    if (com.hasMatch() && com.captured(1).toInt() >= 1 && com.captured(1).toInt() <= HighestComPort) {
        options.comPort = com.captured(1).toInt();
    } else if (portName.contains(QLatin1Char('/'))) {
        options.device = portName;
    } else {
        parsed.error =
            QStringLiteral("--port takes COM1 to COM%1 or a device path such as /dev/ttyUSB0, not ")
                .arg(HighestComPort) +
            Quoted(portName);
        return parsed;
    }

    // Without --on-timeout the default in RunOptions, Retry, stays.
    if (parser.isSet(onTimeout)) {
        const QString action = parser.value(onTimeout);
        if (action == QLatin1String("retry")) {
            options.onTimeout = RunOptions::OnTimeout::Retry;
        } else if (action == QLatin1String("cancel")) {
            options.onTimeout = RunOptions::OnTimeout::Cancel;
        } else {
            parsed.error = QStringLiteral("--on-timeout takes retry or cancel, not ") + Quoted(action);
            return parsed;
        }
    }
    // Only an empty value is turned away here; the URL's form is checked when main hands it to
    // MakeMqttEvents.
    if (parser.isSet(mqtt)) {
        options.mqttUrl = parser.value(mqtt);
        if (options.mqttUrl.isEmpty()) {
            parsed.error = QStringLiteral("--mqtt needs a URL: mqtt://HOST[:PORT]/PREFIX");
            return parsed;
        }
    }
    options.overwrite = parser.isSet(overwrite);
    options.logCom = parser.isSet(logCom);
    options.verbose = parser.isSet(verbose);
    return parsed;
}
