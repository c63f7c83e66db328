// glemo-run: the Cycle/Logging window's run without a display (see RunOptions.cpp for the usage).
#include "HeadlessRun.h"
#include "MqttEvents.h"
#include "RunOptions.h"
#include "StdoutEvents.h"
#include "StopSignals.h"

#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/QtSerialPort.h"
#include "platform/SettingsFolders.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

void PrintError(const QString& text) {
    std::fprintf(stderr, "glemo-run: %s\n", text.toUtf8().constData());
}

void WriteOut(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("glemo-run"));
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                .arg(GLEMO_VERSION_MAJOR)
                                                .arg(GLEMO_VERSION_MINOR)
                                                .arg(GLEMO_VERSION_PATCH));
    // A reader of standard output that goes away must not end the run: the data file is the record.
    std::signal(SIGPIPE, SIG_IGN);

    const ParsedArguments parsed = ParseArguments(QCoreApplication::arguments());
    if (parsed.help) {
        WriteOut(Usage().toUtf8());
        return HeadlessRun::Ended;
    }
    if (parsed.version) {
        WriteOut("glemo-run " + QCoreApplication::applicationVersion().toUtf8() + '\n');
        return HeadlessRun::Ended;
    }
    if (!parsed.error.isEmpty()) {
        PrintError(parsed.error + QStringLiteral(" (glemo-run --help tells more)"));
        return HeadlessRun::Refused;
    }
    const RunOptions& options = parsed.options;

    SystemClock clock;
    StdoutEvents out(clock, options.verbose, WriteOut);
    std::unique_ptr<RunEvents> mqtt;
    if (!options.mqttUrl.isEmpty()) {
        QString error;
        // The broker's thread tells its connection changes; they begin with their time, as the lines of
        // standard output do, since a broker lost and back is read against the run's own lines.
        mqtt = MakeMqttEvents(options.mqttUrl, error, [&clock](const QString& line) {
            const QByteArray text =
                StdoutEvents::TimeStamp(clock.Now()).toUtf8() + ' ' + line.toUtf8() + '\n';
            std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        });
        if (!mqtt) {
            PrintError(error);
            return HeadlessRun::Refused;
        }
    }

    // ports.ini is found as the window finds it: beside the program, and in the user's folder as well when
    // the program's cannot be written.
    const QString programFolder = QCoreApplication::applicationDirPath();
    const SettingsFolders settings = SettingsFoldersFor(programFolder);
    Platform platform;
    platform.NewSerialPort = [settings, device = options.device] {
        auto port = std::make_unique<QtSerialPort>(settings);
        port->UseDevice(device);
        return port;
    };
    platform.clock = &clock;
    platform.ProgramFolder = programFolder;
    platform.Settings = settings;
    platform.Locale = QLocale::system();

    StopSignals stopSignals;
    if (!stopSignals.Installed()) {
        PrintError(QStringLiteral("cannot catch SIGINT and SIGTERM, so a run could not be stopped cleanly"));
        return HeadlessRun::Failed;
    }
    HeadlessRun run(options, platform);
    run.AddListener(&out);
    if (mqtt)
        run.AddListener(mqtt.get());
    QObject::connect(&stopSignals, &StopSignals::Caught, &run, &HeadlessRun::Stop);
    QObject::connect(&run, &HeadlessRun::Finished, &app,
                     [](int exitCode) { QCoreApplication::exit(exitCode); });

    const auto tell = [&run] {
        PrintError(run.Reason().title + QStringLiteral(": ") + StdoutEvents::OneLine(run.Reason().text));
    };
    if (!run.Start()) {
        tell();
        return HeadlessRun::Refused;
    }
    const int exitCode = QCoreApplication::exec();
    if (exitCode != HeadlessRun::Ended)
        tell();
    return exitCode;
}
