// Template files through the Cycle/Logging window's logic: the lines written, the records read back with the
// effects of a click, the reports, the file dialogs and the files that are not templates at all.
#include "RecordingCycleView.h"
#include "TestPlatform.h"

#include "cycling/CycleLogging.h"
#include "cycling/TemplateFile.h"
#include "platform/ProgramState.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using CheckField = CycleSettings::CheckField;
using TimeUnit = CycleSettings::TimeUnit;
using Icon = Prompter::Icon;
using Buttons = Prompter::Buttons;
using Answer = Prompter::Answer;

namespace {

// Each fixture has its own TestPlatform holding the folder, the scripted file dialogs and the
// prompter, plus a ProgramState and a RecordingCycleView. The members are built before the
// constructor body runs, so logic can take them. The connection is made after Load, so shownNames
// records only the name changes that follow.
struct Fixture {
    Fixture() {
        logic = std::make_unique<CycleLogging>(state, test.platform, view);
        logic->Load();
        QObject::connect(logic.get(), &CycleLogging::TemplateNameChanged,
                         [this](const QString& name) { shownNames << name; });
    }
    CycleSettings& Settings() { return logic->Settings(); }
    QString Path(const QString& name) const { return test.folder.filePath(name); }
    // Writes a file into the test folder, verifying that every byte was written.
    void Write(const QString& name, const QByteArray& contents) const {
        QFile file(Path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }
    QByteArray Read(const QString& name) const {
        QFile file(Path(name));
        // A marker that cannot equal any expected content, so a missing file fails comparisons
        // visibly.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    // The path is queued before the click, so the scripted open dialog answers with it; Save does
    // the same for the save dialog.
    void Recall(const QString& path) {
        test.fileDialogs.openAnswers.enqueue(path);
        logic->cmdTemplateRecall_Click();
    }
    void Save(const QString& path) {
        test.fileDialogs.saveAnswers.enqueue(path);
        logic->cmdTemplateSave_Click();
    }
    // The last message box: title, text and icon in one line.
    QString LastBox() const {
        if (test.prompter.boxes.isEmpty())
            return QStringLiteral("(no box)");
        const ScriptedPrompter::Box& box = test.prompter.boxes.constLast();
        // Same format as Box(), with the icon as its integer value, so the two compare directly.
        return box.title + QLatin1Char('|') + box.text + QLatin1Char('|') + QString::number(int(box.icon));
    }

    TestPlatform test;
    ProgramState state;
    RecordingCycleView view;
    std::unique_ptr<CycleLogging> logic;
    QStringList shownNames;
};

QString Box(const QString& title, const QString& text, Icon icon) {
    return title + QLatin1Char('|') + text + QLatin1Char('|') + QString::number(int(icon));
}

// The box expected when a recall fails: the file name, then the number and description after
// "ERROR:" with two spaces between. For example, LoadFailure("t.GLT", 13, "Type mismatch").
QString LoadFailure(const QString& name, int number, const QString& description) {
    return Box(QStringLiteral("FILE WAS NOT SUCCESSFULLY LOADED"),
               QStringLiteral("An error occured while loading parameters in: ") + name +
                   QStringLiteral("\r\nERROR: %1  ").arg(number) + description,
               Icon::Exclamation);
}

QString SystemText(int number) {
    // Gives the system's own message for an errno value, decoded from the local 8-bit encoding, as
    // the failure boxes show it.
    return QString::fromLocal8Bit(std::strerror(number));
}

// Every setting, in one comparable list; the run state's two mirrors too.
QStringList Fields(const CycleLogging& logic) {
    const CycleSettings& s = logic.Settings();
    // Indexed by the enums' integer values, so these lists follow the order of the enumerators.
    const char* const formats[] = {"TE1", "TE2", "TE3", "TE4", "TE4a"};
    const char* const units[] = {"Hr", "Min", "Sec"};
    QStringList fields;
    // The step checks are numbered from 0, while the temperature and time-step accessors below are
    // numbered from 1.
    for (int i = 0; i < CycleSettings::StepCount; ++i)
        fields << QStringLiteral("chkStep%1=%2").arg(i).arg(s.chkStep(i));
    fields << QStringLiteral("chkRepeat=%1").arg(s.chkRepeat())
           << QStringLiteral("chkShowOutput=%1").arg(s.chkShowOutput())
           << QStringLiteral("chkShowAlert=%1").arg(s.chkShowAlert())
           << QStringLiteral("chkMonitorMode=%1").arg(s.chkMonitorMode())
           << QStringLiteral("chkFileLog=%1").arg(s.chkFileLog())
           << QStringLiteral("txtTimeInput=") + s.txtTimeInput()
           << QStringLiteral("txtIntervalInput=") + s.txtIntervalInput()
           << QStringLiteral("txtFilename=") + s.txtFilename();
    for (int c = 0; c < CycleSettings::ChannelCount; ++c) {
        fields << QStringLiteral("chkEnableChannel%1=%2").arg(c).arg(s.chkEnableChannel(c));
        for (int k = 1; k <= CycleSettings::StepCount; ++k)
            fields << QStringLiteral("txtTempInput%1(%2)=").arg(k).arg(c) + s.txtTempInput(k, c);
    }
    for (int k = 1; k <= CycleSettings::StepCount; ++k)
        fields << QStringLiteral("txtTimeInput%1=").arg(k) + s.txtTimeInputN(k);
    fields << QStringLiteral("format=") + QLatin1String(formats[int(s.Format())])
           << QStringLiteral("unit=") + QLatin1String(units[int(s.Unit())])
           << QStringLiteral("ShowOutput=%1").arg(logic.Run().ShowOutput)
           << QStringLiteral("ShowAlert=%1").arg(logic.Run().ShowAlert);
    return fields;
}

// The defaults' fields with some replaced: each change "name=value" replaces the field of that name.
QStringList DefaultsWith(const QStringList& changes) {
    // A fresh fixture gives the untouched defaults to start from.
    Fixture defaults;
    QStringList fields = Fields(*defaults.logic);
    for (const QString& change : changes) {
        // Including the "=" keeps prefixes apart: the change "txtTimeInput=0.5" must not also
        // replace "txtTimeInput1=120".
        const QString name = change.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        bool found = false;
        for (QString& field : fields) {
            if (field.startsWith(name)) {
                field = change;
                found = true;
            }
        }
        if (!found)
            fields << QStringLiteral("no such field: ") + change;
    }
    return fields;
}

// The exact bytes saved from the defaults: a three-line header whose second line carries the path
// in place of @PATH@, then one Name.Property=Value record per setting, every line ended by CR LF.
const QByteArray DefaultLines = "Parameter file for Glemo Cycling/Logging program.\r\n"
                                "This file created as: @PATH@\r\n"
                                "------------------------------------------------\r\n"
                                "optTE4a.Value=TRUE\r\n"
                                "chkStep(0).Value=1\r\n"
                                "chkStep(1).Value=1\r\n"
                                "chkStep(2).Value=1\r\n"
                                "chkStep(3).Value=1\r\n"
                                "chkStep(4).Value=1\r\n"
                                "chkRepeat.Value=1\r\n"
                                "chkShowOutput.Value=0\r\n"
                                "chkShowAlert.Value=1\r\n"
                                "chkMonitorMode.Value=0\r\n"
                                "txtTimeInput.Text=48\r\n"
                                "txtIntervalInput.Text=30\r\n"
                                "chkEnableChannel(0).Value=1\r\n"
                                "txtTempInput1(0).Text=20\r\n"
                                "txtTempInput2(0).Text=20\r\n"
                                "txtTempInput3(0).Text=20\r\n"
                                "txtTempInput4(0).Text=20\r\n"
                                "txtTempInput5(0).Text=20\r\n"
                                "chkEnableChannel(1).Value=0\r\n"
                                "txtTempInput1(1).Text=20\r\n"
                                "txtTempInput2(1).Text=20\r\n"
                                "txtTempInput3(1).Text=20\r\n"
                                "txtTempInput4(1).Text=20\r\n"
                                "txtTempInput5(1).Text=20\r\n"
                                "chkEnableChannel(2).Value=0\r\n"
                                "txtTempInput1(2).Text=20\r\n"
                                "txtTempInput2(2).Text=20\r\n"
                                "txtTempInput3(2).Text=20\r\n"
                                "txtTempInput4(2).Text=20\r\n"
                                "txtTempInput5(2).Text=20\r\n"
                                "txtTimeInput1.Text=120\r\n"
                                "txtTimeInput2.Text=120\r\n"
                                "txtTimeInput3.Text=120\r\n"
                                "txtTimeInput4.Text=120\r\n"
                                "txtTimeInput5.Text=120\r\n"
                                "optMin.Value=TRUE\r\n";

} // namespace

class tst_TemplateFile : public QObject {
    Q_OBJECT
private slots:
    void defaultsGiveTheLines();
    void roundTripOfEverySetting();
    void recall_data();
    void recall();
    void cancelClearsTheName_data();
    void cancelClearsTheName();
    void fileExistsAsksAndReopens();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void recallOfWhatIsNoTemplate_data();
    void recallOfWhatIsNoTemplate();
    void recallOfJunkEnds();
    void nameWithoutFolder_data();
    void nameWithoutFolder();
};

void tst_TemplateFile::defaultsGiveTheLines() {
    Fixture f;
    const QString path = f.Path(QStringLiteral("Default set-up.GLT"));
    f.Save(path);
    QByteArray expected = DefaultLines;
    // The path in the local 8-bit file-name encoding, as the file holds it.
    expected.replace("@PATH@", QFile::encodeName(path));
    // Guards the constant itself: 39 lines ending in CR LF.
    QCOMPARE(expected.count("\r\n"), 39);
    QCOMPARE(f.Read(QStringLiteral("Default set-up.GLT")), expected);
    // The dialog request is recorded as its kind, title and filters, joined by "|".
    QCOMPARE(f.test.fileDialogs.asked,
             QStringList{QStringLiteral("save|Save Template File|Template Files (*.GLT)|*.GLT")});
    QCOMPARE(f.LastBox(), Box(QStringLiteral("File Saved"),
                              QStringLiteral("Default set-up.GLT, Parameters have been successfully saved!"),
                              Icon::Information));
    // Only the one box is shown.
    QCOMPARE(f.test.prompter.boxes.size(), 1);
    QCOMPARE(f.logic->TemplateName(), QStringLiteral("Default set-up.GLT"));
    QCOMPARE(f.logic->TemplatePath(), path);
    // The name was announced exactly once.
    QCOMPARE(f.shownNames, QStringList{QStringLiteral("Default set-up.GLT")});
    // No temporary file is left beside it.
    QCOMPARE(QDir(f.test.folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Default set-up.GLT")});
}

void tst_TemplateFile::roundTripOfEverySetting() {
    Fixture saved;
    CycleSettings& s = saved.Settings();
    s.SetFormat(ChillerProtocol::TE2);
    s.SetChkShowOutput(1);
    s.SetChkShowAlert(0);
    s.SetTxtTimeInput(QStringLiteral("7.5"));
    s.SetTxtIntervalInput(QStringLiteral(" 15"));
    s.SetChkEnableChannel(0, 0);
    s.SetChkEnableChannel(1, 1);
    // Channel 3 gets the grey value 2, so the third state is saved and recalled too.
    s.SetChkEnableChannel(2, 2);
    for (int k = 1; k <= CycleSettings::StepCount; ++k) {
        for (int c = 0; c < CycleSettings::ChannelCount; ++c)
            s.SetTxtTempInput(k, c, QStringLiteral("-%1.%2 \u00b0C \u20ac").arg(k).arg(c));
        s.SetTxtTimeInputN(k, QStringLiteral("%1").arg(k * 11));
    }
    s.SetUnit(TimeUnit::Sec);
    // Monitor mode clears the steps and Repeat, and does so again when recalled after their lines.
    s.SetChkMonitorMode(1);
    const QString path = saved.Path(QStringLiteral("everything.GLT"));
    saved.Save(path);
    // 8-bit text in the Windows-1252 code page: the degree sign and the euro sign are one byte each.
    QVERIFY(saved.Read(QStringLiteral("everything.GLT"))
                .contains("txtTempInput3(1).Text=-3.1 \xb0"
                          "C \x80\r\n"));

    Fixture recalled;
    recalled.Recall(path);
    QCOMPARE(recalled.LastBox(),
             Box(QStringLiteral("File Loaded"),
                 QStringLiteral("everything.GLT, Parameters have been successfully loaded!"),
                 Icon::Information));
    // Everything recalled equals what was saved, and differs from the defaults, so the round trip
    // cannot pass by leaving defaults in place.
    QStringList expected = Fields(*saved.logic);
    QCOMPARE(Fields(*recalled.logic), expected);
    QVERIFY(expected != Fields(*Fixture().logic));
}

void tst_TemplateFile::recall_data() {
    QTest::addColumn<QByteArray>("before"); // records applied before the recall
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("changes"); // from the defaults, after the recall
    QTest::addColumn<QString>("box");

    const QString name = QStringLiteral("t.GLT");
    const QString loaded =
        Box(QStringLiteral("File Loaded"),
            name + QStringLiteral(", Parameters have been successfully loaded!"), Icon::Information);
    const QString partial =
        Box(QStringLiteral("File Partially Loaded"),
            name + QStringLiteral(", Error encountered while loaing parameters!"), Icon::Exclamation);
    // Each failure pairs a number with its description.
    const QString mismatch = LoadFailure(name, 13, QStringLiteral("Type mismatch"));
    const QString overflow = LoadFailure(name, 6, QStringLiteral("Overflow"));
    const QString outOfRange = LoadFailure(name, 9, QStringLiteral("Subscript out of range"));
    const QStringList none;
    // One row: the records applied first, the file recalled, the fields changed from the defaults
    // afterwards, and the box expected.
    const auto row = [](const char* tag, const QByteArray& before, const QByteArray& file,
                        const QStringList& changes,
                        const QString& box) { QTest::newRow(tag) << before << file << changes << box; };
    const auto c = [](const char* text) { return QString::fromLatin1(text); };

    // The header lines leave every setting as it is and still count as loaded.
    row("header only", {},
        "Parameter file for Glemo Cycling/Logging program.\r\nThis file created as: /data/t.GLT\r\n"
        "------------------------------------------------\r\n",
        none, loaded);
    row("empty file", {}, {}, none, loaded);
    row("last line without its end", {}, "chkRepeat.Value=0", {c("chkRepeat=0")}, loaded);
    row("lines ending in LF only", {}, "chkRepeat.Value=0\nchkShowOutput.Value=1\n",
        {c("chkRepeat=0"), c("chkShowOutput=1"), c("ShowOutput=1")}, loaded);
    // A blank line gives the partial box, yet the records either side of it are still applied.
    row("blank line", {}, "chkRepeat.Value=0\r\n\r\ntxtIntervalInput.Text=15\r\n",
        {c("chkRepeat=0"), c("txtIntervalInput=15")}, partial);
    // A format record set to FALSE is no valid record, but the records after it still apply.
    row("FALSE format line", {}, "optTE1.Value=FALSE\r\nchkShowAlert.Value=0\r\n",
        {c("chkShowAlert=0"), c("ShowAlert=0")}, partial);
    // Names match only in their exact case; both lines are unknown, so nothing changes.
    row("exact case only", {}, "chkrepeat.Value=0\r\nOptSec.Value=TRUE\r\n", none, partial);
    row("unknown step", {}, "chkStep(5).Value=0\r\ntxtTempInput6(0).Text=1\r\n", none, partial);
    // A comma ends the value: "1,5" stores "1", and what follows counts as a bad record.
    row("comma in a value", {}, "txtTimeInput1.Text=1,5\r\n", {c("txtTimeInput1=1")}, partial);
    // The comma splits the path line, which turns its tail into a bad record, while the line of
    // dashes and the unit record load without complaint.
    row("comma in the path line", {},
        "This file created as: /data/run 3,4/t.GLT\r\n---------\r\noptSec.Value=TRUE\r\n", {c("unit=Sec")},
        partial);
    // Inside quotes a comma is kept; text after the closing quote is dropped, as are the leading
    // blanks.
    row("quoted record keeps its comma", {}, "  \"txtTimeInput.Text=1,5\" ignored\r\n",
        {c("txtTimeInput=1,5")}, loaded);
    // A quoted value may span lines, and keeps the CR LF it contains.
    row("quote running over the line end", {}, "\"txtIntervalInput.Text=1\r\n2\"\r\n",
        {c("txtIntervalInput=1\r\n2")}, loaded);
    // Leading blanks, tabs included, are dropped; trailing ones stay in the value.
    row("leading blanks dropped, trailing kept", {},
        "   txtIntervalInput.Text=15 \r\n\ttxtTimeInput.Text= 6\r\n",
        {c("txtIntervalInput=15 "), c("txtTimeInput= 6")}, loaded);
    // With no "=", the whole record serves as both name and value.
    row("no equals sign: the record is the value", {}, "txtTimeInput.Text\r\n",
        {c("txtTimeInput=txtTimeInput.Text")}, loaded);
    // A repeated name takes the later value.
    row("repeats overwrite", {},
        "txtIntervalInput.Text=1\r\noptTE1.Value=TRUE\r\ntxtIntervalInput.Text=2\r\n",
        {c("txtIntervalInput=2"), c("format=TE1")}, loaded);
    row("8-bit text", {}, "txtTempInput2(1).Text=-4\xb0\x80\r\n",
        {QStringLiteral("txtTempInput2(1)=-4\u00b0\u20ac")}, loaded);
    // Check values are rounded, with halves going to the even number: 1.5 gives 2, 2.5 gives 2,
    // 0.5 gives 0 and 3.5 gives 4. Text that is no number gives 0.
    row("step 1.5 greys", {}, "chkStep(2).Value=1.5\r\n", {c("chkStep2=2")}, loaded);
    row("step of letters clears", {}, "chkStep(2).Value=abc\r\n", {c("chkStep2=0")}, loaded);
    // A step value above 2 stops the recall: the record before it stays applied, and the one after
    // it is never read.
    row("step 3 stops the recall", {},
        "txtIntervalInput.Text=15\r\nchkStep(2).Value=3\r\ntxtIntervalInput.Text=9\r\n",
        {c("txtIntervalInput=15")}, outOfRange);
    row("step -1 stops the recall", {}, "chkStep(0).Value=-1\r\n", none, outOfRange);
    row("2.5 rounds to even 2", {}, "chkStep(4).Value=2.5\r\n", {c("chkStep4=2")}, loaded);
    // 3.5 rounds to 4, which is out of range, so the recall stops after chkRepeat.
    row("3.5 rounds to even 4", {}, "chkRepeat.Value=0\r\nchkStep(4).Value=3.5\r\n", {c("chkRepeat=0")},
        outOfRange);
    row("0.5 rounds to even 0", {}, "chkShowAlert.Value=0.5\r\n", {c("chkShowAlert=0"), c("ShowAlert=0")},
        loaded);
    // 32768 is beyond a signed 16-bit value, which is an overflow; the record before it still
    // stands.
    row("value beyond 16 bits", {}, "chkShowOutput.Value=1\r\nchkShowAlert.Value=32768\r\n",
        {c("chkShowOutput=1"), c("ShowOutput=1")}, overflow);
    row("value far beyond, with an exponent", {}, "chkRepeat.Value=-1e5\r\n", none, overflow);
    // A grey Show Output is stored but, unlike 1, leaves the run state's ShowOutput flag
    // unchanged.
    row("grey Show Output is no feed", {}, "chkShowOutput.Value=2\r\n", {c("chkShowOutput=2")}, loaded);
    row("channel value 1", {}, "chkEnableChannel(2).Value=1\r\n", {c("chkEnableChannel2=1")}, loaded);
    // The trimmed channel value is rounded as one number: " 1.5 " gives 2.
    row("channel value rounds as a whole", {}, "chkEnableChannel(1).Value= 1.5 \r\n",
        {c("chkEnableChannel1=2")}, loaded);
    // For channels, a value that is not wholly a number, empty included, is a type mismatch and
    // stops the recall.
    row("channel value of a letter", {}, "chkEnableChannel(1).Value=1\r\nchkEnableChannel(2).Value=x\r\n",
        {c("chkEnableChannel1=1")}, mismatch);
    row("channel value not whole a number", {}, "chkEnableChannel(1).Value=1x\r\n", none, mismatch);
    row("channel value empty", {}, "chkEnableChannel(1).Value=\r\n", none, mismatch);
    row("channel value 3", {}, "chkEnableChannel(1).Value=3\r\n", none, outOfRange);
    row("channel value beyond 16 bits", {}, "chkEnableChannel(1).Value=99999\r\n", none, overflow);
    row("channel index 5", {}, "chkEnableChannel(5).Value=1\r\n", none, outOfRange);
    // A channel index that is no number counts as channel 0.
    row("channel index of a letter reads as 0", {}, "chkEnableChannel(x).Value=0\r\n",
        {c("chkEnableChannel0=0")}, loaded);
    // A missing index is out of range, for channels and for temperatures.
    row("channel without index", {}, "chkEnableChannel.Value=1\r\n", none, outOfRange);
    // A temperature's channel index rounds halves to even: 1.5 and 2.5 both give channel 2.
    row("temperature index 1.5 rounds to 2", {}, "txtTempInput3(1.5).Text=7\r\n", {c("txtTempInput3(2)=7")},
        loaded);
    row("temperature index 2.5 rounds to 2", {}, "txtTempInput3(2.5).Text=8\r\n", {c("txtTempInput3(2)=8")},
        loaded);
    row("temperature index 3", {}, "txtTempInput3(3).Text=7\r\n", none, outOfRange);
    row("temperature without index", {}, "txtTempInput1.Text=7\r\n", none, outOfRange);
    row("optTE3 selected", {}, "optTE3.Value=TRUE\r\n", {c("format=TE3")}, loaded);
    row("units", {}, "optHr.Value=TRUE\r\n", {c("unit=Hr")}, loaded);
    // Recalled after monitor mode was turned on, this file ends with every field at its default:
    // the step and Repeat records before chkMonitorMode=0 do not survive it.
    row("monitor mode 0 recalled in monitor mode", "chkMonitorMode.Value=1\r\n",
        "chkStep(0).Value=0\r\nchkStep(3).Value=2\r\nchkRepeat.Value=0\r\nchkMonitorMode.Value=0\r\n", none,
        loaded);
    row("monitor mode on clears the steps", {}, "chkMonitorMode.Value=1\r\ntxtTimeInput.Text=0.5\r\n",
        {c("chkMonitorMode=1"), c("chkStep0=0"), c("chkStep1=0"), c("chkStep2=0"), c("chkStep3=0"),
         c("chkStep4=0"), c("chkRepeat=0"), c("txtTimeInput=0.5")},
        loaded);
    // A step record after monitor mode is applied, checking step 2 again.
    row("steps after monitor mode win", {}, "chkMonitorMode.Value=1\r\nchkStep(1).Value=1\r\n",
        {c("chkMonitorMode=1"), c("chkStep0=0"), c("chkStep2=0"), c("chkStep3=0"), c("chkStep4=0"),
         c("chkRepeat=0")},
        loaded);
}

void tst_TemplateFile::recall() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, changes);
    QFETCH(QString, box);

    Fixture f;
    // "before" is recalled first; its empty default loads as a no-op, so most rows start from the
    // defaults.
    f.Write(QStringLiteral("before.GLT"), before);
    f.Recall(f.Path(QStringLiteral("before.GLT")));
    f.Write(QStringLiteral("t.GLT"), file);
    f.Recall(f.Path(QStringLiteral("t.GLT")));

    QCOMPARE(f.LastBox(), box);
    // Every field is compared, so a row also proves that nothing else changed.
    QCOMPARE(Fields(*f.logic), DefaultsWith(changes));
    // The name is shown whatever the outcome.
    QCOMPARE(f.logic->TemplateName(), QStringLiteral("t.GLT"));
    QCOMPARE(f.logic->TemplatePath(), f.Path(QStringLiteral("t.GLT")));
    // The last dialog asked for was an open dialog with the template title and filters.
    QCOMPARE(f.test.fileDialogs.asked.constLast(),
             QStringLiteral("open|Open Template File|Template Files (*.GLT)|*.GLT"));
}

void tst_TemplateFile::cancelClearsTheName_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("Save As") << true;
    QTest::newRow("Recall") << false;
}

void tst_TemplateFile::cancelClearsTheName() {
    QFETCH(bool, save);
    Fixture f;
    // Recalling old.GLT first sets a name that the cancel must clear.
    f.Write(QStringLiteral("old.GLT"), "chkRepeat.Value=0\r\n");
    f.Recall(f.Path(QStringLiteral("old.GLT")));
    QCOMPARE(f.logic->TemplateName(), QStringLiteral("old.GLT"));
    const qsizetype boxes = f.test.prompter.boxes.size();
    const QStringList before = Fields(*f.logic);

    // Nothing is queued, so the scripted dialog is cancelled.
    if (save)
        f.logic->cmdTemplateSave_Click();
    else
        f.logic->cmdTemplateRecall_Click();
    QCOMPARE(f.logic->TemplateName(), QString());
    QCOMPARE(f.shownNames.constLast(), QString());
    // A cancel shows no box, changes no setting and writes no file.
    QCOMPARE(f.test.prompter.boxes.size(), boxes);
    QCOMPARE(Fields(*f.logic), before);
    QCOMPARE(QDir(f.test.folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.GLT")});
}

void tst_TemplateFile::fileExistsAsksAndReopens() {
    Fixture f;
    const QString path = f.Path(QStringLiteral("kept.GLT"));
    f.Write(QStringLiteral("kept.GLT"), "old");
    const QString question =
        Box(QStringLiteral("File Exists"),
            path + QStringLiteral("\r\nThis parameter file already exists, do you want to overwrite it? "),
            Icon::Exclamation);

    // No, then Cancel of the reopened dialog: nothing is written.
    f.test.prompter.answers.enqueue(Answer::No);
    f.Save(path);
    QCOMPARE(f.test.prompter.boxes.size(), 1);
    QCOMPARE(f.LastBox(), question);
    QCOMPARE(f.test.prompter.boxes.constLast().buttons, Buttons::YesNo);
    // The first dialog proposes no name and the reopened one proposes the path that was refused.
    QCOMPARE(f.test.fileDialogs.proposed, QStringList({QString(), path}));
    QCOMPARE(f.Read(QStringLiteral("kept.GLT")), QByteArray("old"));
    QCOMPARE(f.logic->TemplateName(), QString());

    // No, then the same name again and Yes: written once, and the dialog proposes nothing afterwards.
    f.test.fileDialogs.proposed.clear();
    f.test.prompter.boxes.clear();
    // No, then Yes, with the path queued for both dialogs: three boxes follow, two questions and
    // then the saved message.
    f.test.prompter.answers << Answer::No << Answer::Yes;
    f.test.fileDialogs.saveAnswers.enqueue(path);
    f.Save(path);
    QCOMPARE(f.test.prompter.boxes.size(), 3);
    QCOMPARE(
        Box(f.test.prompter.boxes[0].title, f.test.prompter.boxes[0].text, f.test.prompter.boxes[0].icon),
        question);
    QCOMPARE(f.LastBox(),
             Box(QStringLiteral("File Saved"),
                 QStringLiteral("kept.GLT, Parameters have been successfully saved!"), Icon::Information));
    QCOMPARE(f.test.fileDialogs.proposed, QStringList({QString(), path}));
    QVERIFY(f.Read(QStringLiteral("kept.GLT")).startsWith("Parameter file for Glemo"));
    // After a successful save the next dialog proposes no name again.
    f.logic->cmdTemplateSave_Click();
    QCOMPARE(f.test.fileDialogs.proposed.constLast(), QString());
}

void tst_TemplateFile::failedSaveKeepsTheOldFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("missing folder") << QStringLiteral("missing/t.GLT") << int(ENOENT) << false;
    QTest::newRow("a folder") << QStringLiteral("folder") << int(EISDIR) << false;
#ifdef Q_OS_UNIX
    // Only here does the write itself fail, when a size limit refuses the data.
    QTest::newRow("disk full") << QStringLiteral("t.GLT") << int(EFBIG) << true;
#endif
}

void tst_TemplateFile::failedSaveKeepsTheOldFile() {
    QFETCH(QString, name);
    QFETCH(int, error);
    QFETCH(bool, diskFull);
    Fixture f;
    QVERIFY(QDir(f.test.folder.path()).mkdir(QStringLiteral("folder")));
    f.Write(QStringLiteral("t.GLT"), "old");
    const QString path = f.Path(name);
    // Yes is queued in case the overwrite question comes up.
    f.test.prompter.answers.enqueue(Answer::Yes);
#ifdef Q_OS_UNIX
    // A limit on the size of written files fails the write as a full disk does.
    struct rlimit limit {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlim_t softLimit = limit.rlim_cur;
    // With SIGXFSZ ignored, passing the size limit fails the write with EFBIG rather than ending
    // the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (diskFull) {
        // 100 bytes is smaller than a template.
        limit.rlim_cur = 100;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    f.Save(path);
    // The limit and the signal handler are restored before any check, so a failing check cannot
    // leave them set for later tests.
    limit.rlim_cur = softLimit;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::signal(SIGXFSZ, oldHandler);
#else
    f.Save(path);
#endif
    // Only the last part of the path is shown, e.g. "t.GLT" for "missing/t.GLT".
    const QString shown = name.section(QLatin1Char('/'), -1);
    QCOMPARE(f.LastBox(), Box(QStringLiteral("FILE WAS NOT SUCCESSFULLY SAVED"),
                              QStringLiteral("An error occured while saving parameters in: ") + shown +
                                  QStringLiteral("\r\nERROR: %1  ").arg(error) + SystemText(error),
                              Icon::Exclamation));
    // The name is shown even though the save failed.
    QCOMPARE(f.logic->TemplateName(), shown);
    // The old file keeps its contents, no temporary file is left in the folder, and the folder
    // named "folder" still stands.
    QCOMPARE(f.Read(QStringLiteral("t.GLT")), QByteArray("old"));
    QCOMPARE(QDir(f.test.folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("t.GLT")});
    QVERIFY(QFileInfo(f.Path(QStringLiteral("folder"))).isDir());
}

void tst_TemplateFile::recallOfWhatIsNoTemplate_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("description");
    QTest::newRow("missing file") << QStringLiteral("missing") << int(ENOENT) << SystemText(ENOENT);
    QTest::newRow("folder") << QStringLiteral("folder") << int(EISDIR) << SystemText(EISDIR);
#ifdef Q_OS_UNIX
    // A FIFO and a device give EINVAL with their own description, not the system's message.
    QTest::newRow("FIFO") << QStringLiteral("fifo") << int(EINVAL) << QStringLiteral("Not a regular file");
    QTest::newRow("device") << QStringLiteral("device") << int(EINVAL)
                            << QStringLiteral("Not a regular file");
    QTest::newRow("unreadable file") << QStringLiteral("unreadable") << int(EACCES) << SystemText(EACCES);
#endif
}

void tst_TemplateFile::recallOfWhatIsNoTemplate() {
    QFETCH(QString, kind);
    QFETCH(int, error);
    QFETCH(QString, description);
    Fixture f;
    QString path = f.Path(QStringLiteral("t.GLT"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(f.test.folder.path()).mkdir(QStringLiteral("t.GLT")));
    } else if (kind == QLatin1String("device")) {
        // A character device standing in the place of a file.
        path = QStringLiteral("/dev/zero");
    }
#ifdef Q_OS_UNIX
    else if (kind == QLatin1String("fifo")) {
        // Nobody writes to it: opening it to read would wait for ever.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("unreadable")) {
        if (::geteuid() == 0)
            QSKIP("root reads any file");
        f.Write(QStringLiteral("t.GLT"), "chkRepeat.Value=0\r\n");
        // The owner may write but not read, so opening the file fails with EACCES.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
#endif
    const QStringList before = Fields(*f.logic);
    f.Recall(path);
    QCOMPARE(f.LastBox(), LoadFailure(TemplateFile::NameWithoutFolder(path), error, description));
    // A failed open changes no setting.
    QCOMPARE(Fields(*f.logic), before);
}

void tst_TemplateFile::recallOfJunkEnds() {
    Fixture f;
    // 10 MiB of random bytes; the fixed seed makes every run recall the same content.
    QByteArray junk(10 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(10);
    // Fills the buffer as size / 4 32-bit words.
    random.fillRange(reinterpret_cast<quint32*>(junk.data()), junk.size() / 4);
    f.Write(QStringLiteral("junk.GLT"), junk);
    f.Recall(f.Path(QStringLiteral("junk.GLT")));
    // The recall must finish with a single box of either kind; which one does not matter.
    QCOMPARE(f.test.prompter.boxes.size(), 1);
    const QString title = f.test.prompter.boxes.constLast().title;
    QVERIFY2(title == QLatin1String("File Partially Loaded") ||
                 title == QLatin1String("FILE WAS NOT SUCCESSFULLY LOADED"),
             qPrintable(title));
}

void tst_TemplateFile::nameWithoutFolder_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("folders") << QStringLiteral("/home/lab/cycles/run.GLT") << QStringLiteral("run.GLT");
    // Backslashes separate folders too.
    QTest::newRow("typed the other way")
        << QStringLiteral("C:\\Lab\\run 2.GLT") << QStringLiteral("run 2.GLT");
    // The part after the last separator of either kind is the name.
    QTest::newRow("both") << QStringLiteral("/mnt/c\\Lab/x\\y.GLT") << QStringLiteral("y.GLT");
    // A name with no separator comes back unchanged.
    QTest::newRow("no folder") << QStringLiteral("run.GLT") << QStringLiteral("run.GLT");
}

void tst_TemplateFile::nameWithoutFolder() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(TemplateFile::NameWithoutFolder(path), name);
}

// No widgets are built here, so no GUI application is needed.
QTEST_GUILESS_MAIN(tst_TemplateFile)
#include "tst_templatefile.moc"
