/*
 * Runs a mosquitto broker as a child process for a test, and a client-library subscriber that
 * keeps what it receives. MosquittoBroker writes a configuration into its temporary folder and
 * starts the program with its standard error appended to a log there. It knows a start has reached
 * listening once the log holds one more " running" than `starts`, so Stop then Start reuses the
 * same port, folder and log. MqttSubscriber leaves the network to the library's own thread. That
 * thread's callbacks write `subscribed` and `messages` under `mutex`, and the getters copy them
 * out under the same lock.
 */
#include "MqttBroker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

#include <mosquitto.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port the system had free a moment ago: bound to 0 and read back.
int FreePort() {
    // Returns 0 when no socket can be made or bound.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    // Binding to port 0 lets the kernel choose one; getsockname reads back which.
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(socket);
    return port;
}

} // namespace

// SIGKILL cannot be caught, so a persistent broker saves no state here, unlike Stop; waits at most
// 5 s.
MosquittoBroker::~MosquittoBroker() {
    if (process.state() != QProcess::NotRunning) {
        Resume();
        process.kill();
        process.waitForFinished(5000);
    }
}

// The environment variable wins even when it names nothing runnable; the sbin folders are searched
// only when the search path has no mosquitto.
QString MosquittoBroker::Program() {
    const QString given = qEnvironmentVariable("GLEMO_MOSQUITTO");
    if (!given.isEmpty())
        return given;
    QString found = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(
            QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    return found;
}

bool MosquittoBroker::Start(bool persistent) {
    if (!folder.isValid()) {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    // The port is chosen on the first start only, so every later Start listens where clients were
    // told to reconnect.
    if (port == 0)
        port = FreePort();
    const QString config = folder.filePath(QStringLiteral("mosquitto.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = file.errorString();
        return false;
    }
    QByteArray text = "listener " + QByteArray::number(port) +
                      " 127.0.0.1\n"
                      "allow_anonymous true\n"
                      // Started by root it would become the user "mosquitto", who cannot write in our folder.
                      "user " +
                      QByteArray(getpwuid(geteuid())->pw_name) +
                      "\n"
                      "log_dest stderr\n"
                      "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n";
    // Persistent: the broker keeps its database in the temporary folder, and 0 lifts the cap on
    // messages queued for lasting clients that are away.
    if (persistent)
        text +=
            "persistence true\npersistence_location " + folder.path().toUtf8() + "/\nmax_queued_messages 0\n";
    else
        text += "persistence false\n";
    file.write(text);
    file.close();

    // Its log goes to a file: a pipe nobody reads would stop it once full.
    const QString log = folder.filePath(QStringLiteral("mosquitto.log"));
    process.setProgram(Program());
    process.setArguments({QStringLiteral("-c"), config});
    // Output is discarded; only standard error, the log, is read back.
    process.setStandardOutputFile(QProcess::nullDevice());
    // Appended, not truncated, so each start adds its own " running" line and `starts` can tell
    // the newest one from earlier ones.
    process.setStandardErrorFile(log, QIODevice::Append);
    process.start();
    if (!process.waitForStarted(5000)) {
        error = process.errorString();
        return false;
    }
    // It says it runs once it listens.
    QFile logFile(log);
    const QDeadlineTimer deadline(10000);
    QByteArray said;
    // Rereads the whole log every 20 ms; waitForFinished serves as the pause and ends early if the
    // broker dies, which also ends the loop.
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        if (logFile.open(QIODevice::ReadOnly)) {
            said = logFile.readAll();
            logFile.close();
        }
        // Example: after one earlier start the log holds one " running", so this start waits for a
        // second one.
        if (said.count(" running") > starts)
            break;
        process.waitForFinished(20);
    }
    // Reached on timeout or on the process ending; the log so far goes into the error for the
    // test's report.
    if (said.count(" running") <= starts) {
        error =
            QStringLiteral("mosquitto did not start on port %1: %2").arg(port).arg(QString::fromUtf8(said));
        return false;
    }
    ++starts;
    return true;
}

void MosquittoBroker::Stop() {
    // A stopped process leaves SIGTERM pending, so it is continued first; after 10 s without
    // ending it is killed.
    Resume();
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void MosquittoBroker::Freeze() {
    ::kill(pid_t(process.processId()), SIGSTOP);
}

// Sending SIGCONT to a broker that was not frozen changes nothing.
void MosquittoBroker::Resume() {
    if (process.state() != QProcess::NotRunning)
        ::kill(pid_t(process.processId()), SIGCONT);
}

// Empty when there is no log yet.
QByteArray MosquittoBroker::Log() const {
    QFile file(folder.filePath(QStringLiteral("mosquitto.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString MosquittoBroker::Url(const QString& prefix) const {
    return QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(port).arg(prefix);
}

MqttSubscriber::MqttSubscriber(int port, const QByteArray& filter_, const QByteArray& clientId)
    : filter(filter_) {
    mosquitto_lib_init();
    // An empty id passes NULL with a clean session; a given id keeps a lasting session under it.
    // `this` comes back as `self` in each callback.
    client = mosquitto_new(clientId.isEmpty() ? nullptr : clientId.constData(), clientId.isEmpty(), this);
    // A fixed one-second delay between reconnection attempts, without exponential backoff.
    mosquitto_reconnect_delay_set(client, 1, 1, false);
    mosquitto_connect_callback_set(client, &OnConnect);
    mosquitto_disconnect_callback_set(client, &OnDisconnect);
    mosquitto_subscribe_callback_set(client, &OnSubscribe);
    mosquitto_message_callback_set(client, &OnMessage);
    // Asynchronous: the connection is made by the thread started next, with a 30 s keepalive.
    mosquitto_connect_async(client, "127.0.0.1", port, 30);
    mosquitto_loop_start(client);
}

MqttSubscriber::~MqttSubscriber() {
    // Disconnecting first lets the loop thread end, which the non-forced loop_stop waits for
    // before destroy.
    mosquitto_disconnect(client);
    mosquitto_loop_stop(client, false);
    mosquitto_destroy(client);
}

bool MqttSubscriber::Subscribed() const {
    std::lock_guard lock(mutex);
    return subscribed;
}

QList<MqttSubscriber::Message> MqttSubscriber::Messages() const {
    std::lock_guard lock(mutex);
    return messages;
}

QList<QByteArray> MqttSubscriber::Payloads(const QByteArray& topic) const {
    std::lock_guard lock(mutex);
    QList<QByteArray> payloads;
    for (const Message& message : messages) {
        if (message.topic == topic)
            payloads.append(message.payload);
    }
    return payloads;
}

// An empty last payload and no payload at all both give an empty array.
QByteArray MqttSubscriber::Last(const QByteArray& topic) const {
    const QList<QByteArray> payloads = Payloads(topic);
    return payloads.isEmpty() ? QByteArray() : payloads.last();
}

// Runs on the library thread on each connection, so a restarted broker gets the filter again at
// QoS 1. `subscribed` stays false until the broker acknowledges.
void MqttSubscriber::OnConnect(mosquitto* client, void* self, int rc) {
    if (rc == 0)
        mosquitto_subscribe(client, nullptr, static_cast<MqttSubscriber*>(self)->filter.constData(), 1);
}

void MqttSubscriber::OnDisconnect(mosquitto*, void* self, int) {
    auto* subscriber = static_cast<MqttSubscriber*>(self);
    std::lock_guard lock(subscriber->mutex);
    // Reset so Subscribed speaks of the current connection only.
    subscriber->subscribed = false;
}

void MqttSubscriber::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* subscriber = static_cast<MqttSubscriber*>(self);
    std::lock_guard lock(subscriber->mutex);
    // Set on any acknowledgement; the granted QoS values are not looked at.
    subscriber->subscribed = true;
}

void MqttSubscriber::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* subscriber = static_cast<MqttSubscriber*>(self);
    std::lock_guard lock(subscriber->mutex);
    // Topic and payload are copied, so nothing points into the library's message after the
    // callback returns.
    subscriber->messages.append({QByteArray(message->topic),
                                 QByteArray(static_cast<const char*>(message->payload), message->payloadlen),
                                 message->retain});
}
