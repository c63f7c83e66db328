#include "MqttEvents.h"

#include "cycling/DataRecord.h"
#include "platform/Clock.h"
#include "platform/Text8.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <mosquitto.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Messages handed to the client library at once: the rest wait in our own queue, where the bound applies.
constexpr qsizetype HandOverWindow = 100;
// Seconds between keep-alive pings on an idle connection; a runner that vanishes is declared dead (its last
// will published) after one and a half of them.
constexpr int KeepAliveSeconds = 30;

QString Utf16(const QByteArray& chillerText) {
    return Text8::ToDisplay(chillerText);
}

QByteArray Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

const char* UnitName(DataRecord::TimeUnit unit) {
    switch (unit) {
    case DataRecord::TimeUnit::Hours:
        return "h";
    case DataRecord::TimeUnit::Minutes:
        return "min";
    case DataRecord::TimeUnit::Seconds:
        return "s";
    case DataRecord::TimeUnit::None:
        break;
    }
    return "";
}

// The client library's callbacks run on its thread, which the destructor may have to cancel when the broker
// does not answer; a callback holding our lock must not be cancelled halfway.
class NoCancel {
public:
    NoCancel() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &before); }
    ~NoCancel() { pthread_setcancelstate(before, nullptr); }
    NoCancel(const NoCancel&) = delete;
    NoCancel& operator=(const NoCancel&) = delete;

private:
    int before = PTHREAD_CANCEL_ENABLE;
};

} // namespace

struct MqttEvents::Shared {
    struct Outgoing {
        QByteArray topic;
        QByteArray payload;
        bool retain = false;
        bool goodbye = false; // online "false" at the end: its acknowledgement ends the wait to disconnect
    };

    // Guards everything below; the library's callbacks take it on its thread, the events on ours.
    std::mutex mutex;
    std::condition_variable changed;

    mosquitto* client = nullptr;
    QByteArray host;
    int port = 0;
    QString hostAndPort;
    QByteArray onlineTopic;
    qsizetype bound = 0;
    unsigned reconnectMin = 1;
    unsigned reconnectMax = 1;

    // The first connection's thread; the library's own runs once an attempt has got under way.
    std::thread starter;
    bool starterDone = false;
    bool loopStarted = false;
    bool unreachableTold = false;

    std::deque<Outgoing> waiting; // not yet handed to the library, oldest first
    qsizetype handedOver = 0;     // handed to the library and not yet acknowledged by the broker
    bool connected = false;
    bool lostTold = true; // nothing to tell of a loss before the first connection
    bool refusedTold = false;
    bool droppedTold = false;

    // The goodbye: online "false" acknowledged, then the disconnection done.
    bool closing = false;
    int goodbyeMid = -1;
    bool goodbyeAcknowledged = false;
    bool disconnected = false;

    // Where the lines to tell go: posted to `receiver`'s thread while it lives.
    QObject* receiver = nullptr;
    Tell tell;

    void TellLocked(const QString& line) {
        if (!receiver || !tell)
            return;
        QMetaObject::invokeMethod(
            receiver, [tellLine = tell, line] { tellLine(line); }, Qt::QueuedConnection);
    }

    // Hands waiting messages to the library while connected, oldest first and within the window, so they go
    // out in the order the run made them.
    void FeedLocked() {
        while (connected && handedOver < HandOverWindow && !waiting.empty()) {
            const Outgoing& next = waiting.front();
            int mid = 0;
            const int rc = mosquitto_publish(client, &mid, next.topic.constData(), int(next.payload.size()),
                                             next.payload.constData(), 1, next.retain);
            if (rc == MOSQ_ERR_NO_CONN)
                return; // the connection just went: the message waits for the next one
            if (rc == MOSQ_ERR_SUCCESS) {
                ++handedOver;
                if (next.goodbye)
                    goodbyeMid = mid;
            }
            waiting.pop_front(); // also one the library refuses for good (too large): it would never go
        }
    }

    void Enqueue(Outgoing message) {
        std::lock_guard lock(mutex);
        EnqueueLocked(std::move(message));
    }

    void EnqueueLocked(Outgoing message) {
        waiting.push_back(std::move(message));
        // Those handed over are at most a window more, and the library holds them until the broker takes
        // them.
        while (qsizetype(waiting.size()) > bound) {
            waiting.pop_front();
            if (!droppedTold) {
                droppedTold = true;
                TellLocked(
                    QStringLiteral("MQTT: more than %1 messages wait for the broker, dropping the oldest")
                        .arg(bound));
            }
        }
        FeedLocked();
    }

    // The first connection, on a thread of its own: resolving the host's name may take long, and the
    // library's thread, started after an attempt that failed at once (as a local broker not up yet refuses),
    // would wait for ever for another. Once an attempt is under way, that thread takes over, reconnections
    // included.
    void Connect() {
        unsigned delay = reconnectMin;
        std::unique_lock lock(mutex);
        while (!closing) {
            lock.unlock();
            int rc = mosquitto_connect_async(client, host.constData(), port, KeepAliveSeconds);
            const int error = errno;
            lock.lock();
            if (closing)
                break;
            if (rc == MOSQ_ERR_SUCCESS) {
                lock.unlock();
                rc = mosquitto_loop_start(client);
                lock.lock();
                loopStarted = rc == MOSQ_ERR_SUCCESS;
                if (!loopStarted)
                    TellLocked(QStringLiteral("MQTT: cannot start the client's thread: %1")
                                   .arg(QString::fromUtf8(mosquitto_strerror(rc))));
                break;
            }
            if (!unreachableTold) {
                const QString why = rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(strerror(error))
                                                         : QString::fromUtf8(mosquitto_strerror(rc));
                TellLocked(QStringLiteral("MQTT: cannot reach %1 (%2), retrying").arg(hostAndPort, why));
                unreachableTold = true;
            }
            changed.wait_for(lock, std::chrono::seconds(delay), [&] { return closing; });
            delay = std::min(delay * 2, reconnectMax);
        }
        starterDone = true;
        changed.notify_all();
    }

    static void OnConnect(mosquitto*, void* self, int rc) {
        NoCancel noCancel;
        static_cast<Shared*>(self)->Connected(rc);
    }
    static void OnDisconnect(mosquitto*, void* self, int rc) {
        NoCancel noCancel;
        static_cast<Shared*>(self)->Disconnected(rc);
    }
    static void OnPublish(mosquitto*, void* self, int mid) {
        NoCancel noCancel;
        static_cast<Shared*>(self)->Acknowledged(mid);
    }

    void Connected(int rc) {
        std::lock_guard lock(mutex);
        if (rc != 0) {
            if (!refusedTold)
                TellLocked(QStringLiteral("MQTT: %1 refused the connection: %2")
                               .arg(hostAndPort, QString::fromUtf8(mosquitto_connack_string(rc))));
            refusedTold = true;
            return;
        }
        connected = true;
        lostTold = false;
        refusedTold = false;
        droppedTold = false;
        if (closing)
            return;
        if (mosquitto_publish(client, nullptr, onlineTopic.constData(), 4, "true", 1, true) ==
            MOSQ_ERR_SUCCESS)
            ++handedOver;
        TellLocked(QStringLiteral("MQTT: connected to %1").arg(hostAndPort));
        FeedLocked();
    }

    void Disconnected(int rc) {
        std::lock_guard lock(mutex);
        connected = false;
        if (closing) {
            disconnected = true;
            changed.notify_all();
            return;
        }
        if (!lostTold)
            TellLocked(rc == 0 ? QStringLiteral("MQTT: disconnected from %1, reconnecting").arg(hostAndPort)
                               : QStringLiteral("MQTT: broker lost, reconnecting"));
        lostTold = true;
    }

    void Acknowledged(int mid) {
        std::lock_guard lock(mutex);
        if (handedOver > 0)
            --handedOver;
        if (closing && mid == goodbyeMid) {
            goodbyeAcknowledged = true;
            changed.notify_all();
        }
        FeedLocked();
    }
};

std::optional<MqttEvents::Address> MqttEvents::ParseUrl(const QString& url, QString& error) {
    const auto fail = [&](const QString& why) {
        error = QStringLiteral("\"%1\" is no MQTT address mqtt://HOST[:PORT]/PREFIX: %2").arg(url, why);
        return std::nullopt;
    };
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return fail(parsed.errorString());
    if (parsed.scheme() != QLatin1String("mqtt"))
        return fail(QStringLiteral("it must start with mqtt://"));
    if (parsed.host().isEmpty())
        return fail(QStringLiteral("it names no host"));
    if (!parsed.userInfo().isEmpty())
        return fail(QStringLiteral("a user name or password is not supported"));
    if (parsed.hasQuery() || parsed.hasFragment())
        return fail(QStringLiteral("it has a query or fragment after the prefix"));
    Address address;
    address.host = parsed.host();
    address.port = parsed.port(1883);
    if (address.port < 1)
        return fail(QStringLiteral("the port must be 1 to 65535"));
    QString prefix = parsed.path(QUrl::FullyDecoded);
    while (prefix.startsWith(QLatin1Char('/')))
        prefix.remove(0, 1);
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    if (prefix.isEmpty())
        return fail(QStringLiteral("it names no topic prefix after the host"));
    if (prefix.contains(QLatin1Char('+')) || prefix.contains(QLatin1Char('#')) ||
        prefix.contains(QChar(u'\0')))
        return fail(QStringLiteral("the prefix must not hold +, # or NUL"));
    address.prefix = prefix;
    return address;
}

MqttEvents::MqttEvents(const Address& address_, const Clock& clock_, Tell tell, const Options& options_)
    : address(address_), clock(clock_), options(options_), shared(std::make_unique<Shared>()) {
    shared->hostAndPort = QStringLiteral("%1:%2").arg(address.host).arg(address.port);
    shared->onlineTopic = (address.prefix + QStringLiteral("/online")).toUtf8();
    shared->bound = options.queueBound;
    shared->receiver = this;
    shared->tell = std::move(tell);
}

bool MqttEvents::Start(QString& error) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { mosquitto_lib_init(); });

    // A clean session with a name the library makes up: the data file is the record, so the broker keeps
    // nothing for us between connections.
    mosquitto* client = mosquitto_new(nullptr, true, shared.get());
    if (!client) {
        error =
            QStringLiteral("MQTT: cannot create a client: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    int rc = mosquitto_will_set(client, shared->onlineTopic.constData(), 5, "false", 1, true);
    if (rc != MOSQ_ERR_SUCCESS) {
        mosquitto_destroy(client);
        error = QStringLiteral("MQTT: cannot set the last will on %1: %2")
                    .arg(QString::fromUtf8(shared->onlineTopic), QString::fromUtf8(mosquitto_strerror(rc)));
        return false;
    }
    mosquitto_reconnect_delay_set(client, options.reconnectMin, options.reconnectMax, true);
    mosquitto_connect_callback_set(client, &Shared::OnConnect);
    mosquitto_disconnect_callback_set(client, &Shared::OnDisconnect);
    mosquitto_publish_callback_set(client, &Shared::OnPublish);
    shared->client = client;
    shared->host = address.host.toUtf8();
    shared->port = address.port;
    shared->reconnectMin = std::max(1u, options.reconnectMin);
    shared->reconnectMax = std::max(shared->reconnectMin, options.reconnectMax);
    // Connects without waiting for the broker; one that is not there yet is retried with the back-off.
    shared->starter = std::thread([state = shared.get()] { state->Connect(); });
    return true;
}

MqttEvents::~MqttEvents() {
    mosquitto* client = shared->client;
    if (!client)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.shutdownMs);
    bool clean = false;
    {
        std::unique_lock lock(shared->mutex);
        shared->closing = true;
        shared->receiver = nullptr; // nothing more is told: this object goes
        shared->changed.notify_all();
        if (!shared->changed.wait_until(lock, deadline, [&] { return shared->starterDone; })) {
            // Still resolving the host's name: the thread and what it uses are left to the end of the
            // process.
            lock.unlock();
            shared->starter.detach();
            (void)shared.release();
            return;
        }
        if (!shared->loopStarted) {
            lock.unlock();
            shared->starter.join();
            mosquitto_destroy(client);
            return;
        }
        if (shared->connected) {
            // The goodbye goes after what waits, and must reach the broker before the disconnection, which
            // would otherwise cancel the last will and leave "true" standing.
            shared->EnqueueLocked({shared->onlineTopic, QByteArrayLiteral("false"), true, true});
            if (shared->changed.wait_until(lock, deadline, [&] { return shared->goodbyeAcknowledged; })) {
                mosquitto_disconnect(client);
                clean = shared->changed.wait_until(lock, deadline, [&] { return shared->disconnected; });
            }
        } else {
            mosquitto_disconnect(client); // ends the waits between reconnection attempts
        }
    }
    shared->starter.join();
    // A broker that did not answer in time is left: the thread is cancelled wherever it waits, and the
    // broker, when it notices the connection gone, publishes the last will.
    mosquitto_loop_stop(client, !clean);
    mosquitto_destroy(client);
}

void MqttEvents::Publish(const char* topic, const QByteArray& payload, bool retain) {
    if (!shared->client)
        return;
    shared->Enqueue({address.prefix.toUtf8() + '/' + topic, payload, retain, false});
}

QString MqttEvents::Now() const {
    QDateTime now = clock.Now();
    // With the offset written out, so that a dashboard in another zone reads the same moment.
    now.setOffsetFromUtc(now.offsetFromUtc());
    return now.toString(Qt::ISODate);
}

QByteArray MqttEvents::RecordJson(qint64 number, const QByteArray& line, const QByteArray& firstLine,
                                  const QString& time) {
    const DataRecord::TimeUnit unit = DataRecord::DetectTimeUnit(firstLine);
    const DataRecord::Record record = DataRecord::Parse(line, unit);
    QJsonObject json;
    json.insert(QStringLiteral("record"), double(number));
    json.insert(QStringLiteral("time"), time);
    if (!record.problem.isEmpty()) {
        // Only its text: the fields read from it may be partial or out of place.
        json.insert(QStringLiteral("unreadable"), Utf16(line));
        json.insert(QStringLiteral("problem"), record.problem);
        return Compact(json);
    }
    json.insert(QStringLiteral("state"), QString::fromLatin1(record.state));
    if (record.runTime) {
        json.insert(QStringLiteral("runTime"), *record.runTime);
        json.insert(QStringLiteral("runTimeUnit"), QLatin1String(UnitName(unit)));
    }
    QJsonArray readings;
    for (const double reading : record.readings)
        readings.append(reading);
    json.insert(QStringLiteral("readings"), readings);
    QJsonArray messages;
    for (const QByteArray& message : record.messages)
        messages.append(Utf16(message.startsWith('>') ? message.mid(1) : message));
    json.insert(QStringLiteral("messages"), messages);
    return Compact(json);
}

void MqttEvents::Status(const QString& status) {
    QJsonObject json;
    json.insert(QStringLiteral("status"), status);
    json.insert(QStringLiteral("time"), Now());
    Publish("status", Compact(json), true);
}

void MqttEvents::Record(qint64 number, const QByteArray& line) {
    if (firstLine.isEmpty())
        firstLine = line;
    Publish("record", RecordJson(number, line, firstLine, Now()), false);
}

void MqttEvents::Alarm(const QByteArray& line) {
    QJsonObject json;
    json.insert(QStringLiteral("kind"), Utf16(DataRecord::MessageKind(line)));
    json.insert(QStringLiteral("text"), Utf16(line.startsWith('>') ? line.mid(1) : line));
    json.insert(QStringLiteral("time"), Now());
    Publish("alarm", Compact(json), false);
}

void MqttEvents::Message(const QString& title, const QString& text) {
    QJsonObject json;
    json.insert(QStringLiteral("kind"), QStringLiteral("message"));
    json.insert(QStringLiteral("title"), title);
    json.insert(QStringLiteral("text"), text);
    json.insert(QStringLiteral("time"), Now());
    Publish("alarm", Compact(json), false);
}

qsizetype MqttEvents::Pending() const {
    std::lock_guard lock(shared->mutex);
    return qsizetype(shared->waiting.size()) + shared->handedOver;
}

std::unique_ptr<RunEvents> MakeMqttEvents(const QString& url, QString& error, MqttEvents::Tell tell) {
    const std::optional<MqttEvents::Address> address = MqttEvents::ParseUrl(url, error);
    if (!address)
        return nullptr;
    if (!tell) {
        tell = [](const QString& line) {
            const QByteArray text = line.toUtf8() + '\n';
            std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        };
    }
    static const SystemClock systemClock;
    auto events = std::make_unique<MqttEvents>(*address, systemClock, std::move(tell), MqttEvents::Options());
    if (!events->Start(error))
        return nullptr;
    return events;
}
