#pragma once

class Prompter;
struct ProgramState;
struct SettingsFolders;

// The one lasting setting, the COM port, kept in "Glemo.ini": in the program's folder, or, for a copy whose
// folder the user cannot write, in the user's own folder, whose file wins over the one beside the program.
// Every message names the path actually read or written.

// Reads the first item of the file; PORT=COM1..PORT=COM4 set ComPort. Shows exactly one message box (loaded,
// bad entry, or no file with the failure's number and description) and returns after it is dismissed.
void LoadConfiguration(ProgramState& state, const SettingsFolders& folders, Prompter& prompter);

// Writes "PORT=COM" and the port digit as the file's only line, making the user's folder first when there is
// one, and reports the outcome in a message box.
void SaveDefaults(const ProgramState& state, const SettingsFolders& folders, Prompter& prompter);
