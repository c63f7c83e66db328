#pragma once

#include "RunEvents.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;

// A run's events published to an MQTT broker, for a lab's dashboards. The data file stays the record: the
// broker is only the live view, and publishing never holds up the run. The events wait in a queue of their
// own while the broker is away, and the client reconnects by itself.
//
// Topics under PREFIX (all JSON, QoS 1):
//   PREFIX/record  each stored record: {"record": 12, "time": "...", "state": "ON", "runTime": 1.5,
//                  "runTimeUnit": "h", "readings": [20.1, -5.5], "messages": ["ALARM: 3"]}
//   PREFIX/status  each status change, retained: {"status": "Running", "time": "..."}
//   PREFIX/alarm   each alarm or stop line and each message:
//                  {"kind": "ALARM", "text": "ALARM: 12", "time": "..."} or
//                  {"kind": "message", "title": "...", "text": "...", "time": "..."}
//   PREFIX/online  "true" on each connect, retained; "false" when the runner ends, and as its last will
//                  (published by the broker) when it vanishes without saying goodbye.
class MqttEvents : public QObject, public RunEvents {
    Q_OBJECT
public:
    // Where to publish: mqtt://HOST[:PORT]/PREFIX.
    struct Address {
        QString host;
        int port = 1883;
        QString prefix; // without a leading or trailing "/"
    };
    // Reads an address; empty with `error` set when the text is no such address.
    static std::optional<Address> ParseUrl(const QString& url, QString& error);

    struct Options {
        // Messages that wait for the broker at most (besides the 100 handed to the client library and not yet
        // acknowledged); past it the oldest go.
        qsizetype queueBound = 10000;
        // The reconnect back-off, seconds: the first wait, growing to the last.
        unsigned reconnectMin = 1;
        unsigned reconnectMax = 30;
        // The longest the destructor waits for the broker to take the goodbye.
        int shutdownMs = 2000;
    };

    // A line for the runner to tell ("MQTT: connected to HOST:PORT"); called on the thread of this object.
    using Tell = std::function<void(const QString& line)>;

    // Not connected yet: Start does. `clock` gives the time stamps and outlives this object.
    MqttEvents(const Address& address, const Clock& clock, Tell tell, const Options& options);
    // Publishes online "false", disconnects and ends the client's thread, waiting at most shutdownMs.
    ~MqttEvents() override;
    MqttEvents(const MqttEvents&) = delete;
    MqttEvents& operator=(const MqttEvents&) = delete;

    // Creates the client with its last will and starts connecting on its own thread. False when the client
    // cannot be made at all (`error` tells); a broker that is not there yet is no failure: it is retried.
    bool Start(QString& error);

    void Status(const QString& status) override;
    void Record(qint64 number, const QByteArray& line) override;
    void Alarm(const QByteArray& line) override;
    void Message(const QString& title, const QString& text) override;

    // The JSON of a stored record (its text as written, its number from 1), the file's time unit told by the
    // first record, and the time it was stored.
    static QByteArray RecordJson(qint64 number, const QByteArray& line, const QByteArray& firstLine,
                                 const QString& time);

    // Messages waiting for the broker or not yet acknowledged by it.
    qsizetype Pending() const;

    struct Shared; // what the client's thread and this object share

private:
    void Publish(const char* topic, const QByteArray& payload, bool retain);
    QString Now() const;

    Address address;
    const Clock& clock;
    Options options;
    QByteArray firstLine; // the first record seen: it tells the time unit of the file
    std::unique_ptr<Shared> shared;
};

// The events for `--mqtt mqtt://HOST[:PORT]/PREFIX`: connecting in the background, with the system clock.
// Null with `error` set for a bad address or a client that cannot be made. `tell` gets the lines that say how
// the connection goes, on the calling thread; without one they go to standard error.
std::unique_ptr<RunEvents> MakeMqttEvents(const QString& url, QString& error,
                                          MqttEvents::Tell tell = MqttEvents::Tell());
