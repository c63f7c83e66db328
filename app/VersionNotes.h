#pragma once

#include <QByteArray>

// The release notes shown in the About box: 8-bit text, every line ending in CR LF.
QByteArray BuildVersionNotes();
