#pragma once

#include "ManualPages.h"

#include <QString>

// Writes the manual's help projects into a build folder, beside a copy of its files: a Qt help project and a
// collection project for qhelpgenerator, and a compiled-help project (contents and index) for chmcmd.
// False, with the reason, when a file cannot be written.
bool WriteHelpProjects(const Manual& manual, const QString& outFolder, QString& failure);

// The file names the build runs the help compilers on.
extern const char* const QtHelpProject;       // manual.qhp
extern const char* const QtCollectionProject; // manual.qhcp
extern const char* const CompiledHelpProject; // manual.hhp
