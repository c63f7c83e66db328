#pragma once

#include "cycling/CycleSettings.h"
#include "platform/RegularFile.h"

#include <QByteArray>
#include <QString>

// Template files: one line per setting, "key=value", the key naming the control that shows the setting. Other
// copies of the program read and write the same files, so the format is kept to the byte.
namespace TemplateFile {

// The full path's file name without its folder: what follows the last "/" or "\".
QString NameWithoutFolder(const QString& fullPath);

// The 39 lines of a template of these settings, each ending in CR LF, in the 8-bit code page; line 2 names
// the file's full path.
QByteArray TemplateText(const CycleSettings& settings, const QString& fullPath);

enum class Outcome { Loaded, PartiallyLoaded, Failed };

struct RecallResult {
    Outcome outcome = Outcome::Loaded;
    FileError error; // set when Failed
};

// Applies the records of a template's bytes to the settings through their setters, in file order, so each
// change has the effect of the user's click. A record that cannot be converted, or a check or index outside
// 0..2, stops at once with the records before it applied; an unknown record only makes the load partial.
RecallResult ApplyTemplate(const QByteArray& contents, CycleSettings& settings);

// Reads the regular file at path (never waiting on a FIFO or device) and applies it.
RecallResult RecallTemplate(const QString& path, CycleSettings& settings);

// Writes the template beside its old version and renames it over, so a failure leaves the old one intact.
bool SaveTemplate(const QString& path, const CycleSettings& settings, FileError& error);

} // namespace TemplateFile
