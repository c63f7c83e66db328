#pragma once

#include <QString>

class Prompter;
struct ProgramState;

// The one lasting setting, the COM port, kept in "Glemo.ini" in the program's folder.

// The configuration file's path as used and as shown in the messages.
QString ConfigurationPath(const QString& programFolder);

// Reads the first item of the file; PORT=COM1..PORT=COM4 set ComPort. Shows exactly one message box (loaded,
// bad entry, or no file with the failure's number and description) and returns after it is dismissed.
void LoadConfiguration(ProgramState& state, const QString& programFolder, Prompter& prompter);

// Writes "PORT=COM" and the port digit as the file's only line and reports the outcome in a message box.
void SaveDefaults(const ProgramState& state, const QString& programFolder, Prompter& prompter);
