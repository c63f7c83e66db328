#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The fuzz input read as a little script: single bytes pick operations and small numbers, length-prefixed
// pieces carry text. Reading past the end gives zeros and empty pieces, so every input is a whole script.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : bytes(data), left(size) {}

    bool AtEnd() const { return left == 0; }
    std::uint8_t Byte() {
        if (left == 0)
            return 0;
        --left;
        return *bytes++;
    }
    // A piece of at most `max` bytes, its length taken from the next byte.
    QByteArray Piece(int max = 255) {
        const std::size_t want = std::size_t(Byte() % (max + 1));
        const std::size_t n = want < left ? want : left;
        const QByteArray piece(reinterpret_cast<const char*>(bytes), qsizetype(n));
        bytes += n;
        left -= n;
        return piece;
    }
    QByteArray Rest() {
        const QByteArray rest(reinterpret_cast<const char*>(bytes), qsizetype(left));
        bytes += left;
        left = 0;
        return rest;
    }

private:
    const std::uint8_t* bytes;
    std::size_t left;
};

// A broken property: says which and stops the run, so libFuzzer keeps the input that broke it.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

inline void Require(bool holds, const char* what) {
    if (!holds)
        Broken(what);
}

// One application object for the whole run: timers and queued calls need it. The event loop never runs, so
// no timer ever fires by itself; the targets fire them explicitly.
inline QCoreApplication& FuzzApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A folder for the files a target reads and writes, in memory where the system has a memory file system, so
// that syncing a data file costs nothing.
inline const QTemporaryDir& FuzzFolder() {
    static QTemporaryDir folder(
        QFile::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm/glemo-fuzz-XXXXXX") : QString());
    if (!folder.isValid())
        Broken("no temporary folder");
    return folder;
}
