/*
 * Joins a fixed table of release-note lines into one 8-bit block for the About box, putting CR LF
 * after every line.
 */
#include "app/VersionNotes.h"

QByteArray BuildVersionNotes() {
    // Shown to the user as they stand, blanks included.
    static const char* const Lines[] = {
        "",
        "*** PRESS THE F1 KEY TO VIEW THE USERS MANUAL ***",
        "",
        "Revision Notes:",
        "",
        "v1.2.4  3/27/2001 Parsing of TE3 command with two CRLF",
        "                  doesnt work - Disabled from menu.",
        "v1.2.3  Has File Logging Visible for COM Timeouts.",
        "v1.2.2  Bug Fix: Cycling always uses Step 1.",
        "",
        "v1.2.0 Added independant times intervals for ",
        "       each temperature in the cycling dialog. ",
        "       Also added the online User's Manual (F1).",
        "                                           ",
        "",
    };
    QByteArray notes;
    // Each of the fifteen entries, the empty ones too, gets its own CR LF, so the block always
    // ends in a line end and blank entries become blank lines.
    for (const char* line : Lines) {
        notes += line;
        notes += "\r\n";
    }
    return notes;
}
