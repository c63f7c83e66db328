// Any bytes as Glemo.ini, read from a real file as at start-up: exactly one message, and its outcome agrees
// with the first item of the file.
#include "FuzzInput.h"
#include "TestPlatform.h"

#include "app/Configuration.h"
#include "platform/ProgramState.h"
#include "platform/SettingsFolders.h"

#include <QFile>

namespace {

bool IsSkipped(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray contents(reinterpret_cast<const char*>(data), qsizetype(size));
    const SettingsFolders folders{FuzzFolder().path(), {}};
    QFile file(folders.ProgramPath(QStringLiteral("Glemo.ini")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        Broken("cannot write Glemo.ini");
    file.close();

    ProgramState state;
    ScriptedPrompter prompter;
    LoadConfiguration(state, folders, prompter);

    Require(prompter.boxes.size() == 1, "exactly one message box");
    const QString title = prompter.boxes[0].title;
    qsizetype first = 0;
    while (first < contents.size() && IsSkipped(contents[first]))
        ++first;
    const QByteArray item = contents.mid(first);
    if (title == QStringLiteral("CONFIGURATION LOADED")) {
        Require(state.ComPort >= 1 && state.ComPort <= 4, "a loaded port is 1 to 4");
        const QByteArray expected = "PORT=COM" + QByteArray::number(state.ComPort);
        // A quote without its closing one runs to the end of the file.
        Require(item.startsWith(expected) || item.startsWith('"' + expected + '"') || item == '"' + expected,
                "the port loaded is the first item's");
    } else if (title == QStringLiteral("NO CONFIGURATION FILE")) {
        Require(state.ComPort == 1, "no file keeps port 1");
        Require(item.isEmpty(), "only a file without an item has none");
    } else if (title == QStringLiteral("BAD CONFIGURATION FILE")) {
        Require(state.ComPort == 1, "a bad entry keeps port 1");
        Require(!item.isEmpty(), "a bad entry has an item");
        // The item shown is bounded, whatever the file holds.
        Require(prompter.boxes[0].text.size() < 500, "the bad entry message is bounded");
    } else {
        Broken("an unknown message title");
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzApplication();
    return 0;
}
