#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// A failure's number and description as the system gives them.
struct FileError {
    int number = 0;
    QString description;
};

// The system's error `number` with its description; 0 (a failed call that left errno unset) gives EIO, so a
// failure never reads "Success".
FileError SystemError(int number);

// Reads at most `maxBytes` from the start of the file at `path` (a link is followed). Only a regular file is
// read: a folder fails with EISDIR, a FIFO, device or socket with EINVAL "Not a regular file", and none of
// them is waited on. False on failure, with `error` set.
bool ReadRegularFile(const QString& path, qsizetype maxBytes, QByteArray& contents, FileError& error);

// Creates the file at `path`, or empties it when it is a regular file, and opens it for writing bytes. A
// folder fails with EISDIR, a FIFO, device or socket with EINVAL "Not a regular file", without waiting for a
// reader. Null on failure, with `error` set.
std::FILE* CreateRegularFile(const QString& path, FileError& error);

// Opens the file at `path` for appending (creating it when missing), writes `bytes` and closes it again. A
// folder fails with EISDIR, a FIFO, device or socket with EINVAL "Not a regular file". False on failure, with
// `error` set.
bool AppendToRegularFile(const QString& path, const QByteArray& bytes, FileError& error);

// Writes `contents` to a temporary file beside `path`, syncs it and renames it over `path`, so a failure (a
// full disk) leaves an earlier file of that name as it was. An existing folder fails with EISDIR, a FIFO,
// device or socket with EINVAL "Not a regular file". False on failure, with `error` set.
bool ReplaceRegularFile(const QString& path, const QByteArray& contents, FileError& error);

// Whether anything exists at `path` (a link is followed); Unknown when the system cannot tell, for example
// without permission to search a folder on the way, with `error` set.
enum class Existence { Missing, Exists, Unknown };
Existence PathExistence(const QString& path, FileError& error);
