/*
 * Turns cycling settings into template text and back. TemplateText writes three heading lines,
 * then one "key=value" line per setting in a fixed order. ApplyTemplate splits bytes into records
 * and hands each to ApplyRecord, which matches the key by prefix and calls the settings' setter.
 * RecallTemplate caps and reads the file before applying it, and SaveTemplate writes the text
 * through ReplaceRegularFile. Numeric fields pass through Whole16 and Within0To2, which fill one
 * shared FileError that the caller reads when a record fails.
 */
#include "cycling/TemplateFile.h"

#include "platform/NumberText.h"
#include "platform/Text8.h"

#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace TemplateFile {

namespace {

using CheckField = CycleSettings::CheckField;
using TimeUnit = CycleSettings::TimeUnit;

// A template is a few hundred bytes; this bounds the memory a wrong choice of file can take.
constexpr qsizetype MaxTemplateBytes = 32 * 1024 * 1024;

// The numbers and texts of the conversion failures.
const FileError TypeMismatch{13, QStringLiteral("Type mismatch")};
// Each failure pairs a number with its text; the number is part of the FileError a failed recall
// returns.
const FileError Overflow{6, QStringLiteral("Overflow")};
const FileError OutOfRange{9, QStringLiteral("Subscript out of range")};

// Text values are turned into 8-bit bytes by Text8::FromDisplay, the inverse of the
// Text8::ToDisplay used when reading.
QByteArray Line(const char* key, const QString& value) {
    return QByteArray(key) + Text8::FromDisplay(value) + QByteArray("\r\n");
}

QByteArray Line(const char* key, int value) {
    return QByteArray(key) + QByteArray::number(value) + "\r\n";
}

// FormatLines and Formats are parallel: the same index gives a record and its format, both when
// writing and when reading.
const char* const FormatLines[] = {"optTE1.Value=TRUE", "optTE2.Value=TRUE", "optTE3.Value=TRUE",
                                   "optTE4.Value=TRUE", "optTE4a.Value=TRUE"};
const ChillerProtocol::DataFormat Formats[] = {ChillerProtocol::TE1, ChillerProtocol::TE2,
                                               ChillerProtocol::TE3, ChillerProtocol::TE4,
                                               ChillerProtocol::TE4a};
// UnitLines and Units are parallel in the same way as the format arrays.
const char* const UnitLines[] = {"optHr.Value=TRUE", "optMin.Value=TRUE", "optSec.Value=TRUE"};
const TimeUnit Units[] = {TimeUnit::Hr, TimeUnit::Min, TimeUnit::Sec};

// Rounds to the nearest whole number, a half to the even neighbour, and checks that it fits 16 bits.
std::optional<int> Whole16(double value, FileError& error) {
    // The bounds are half a unit wider than 16 bits, so values that round into range pass; 32767.5
    // passes here but rounds to 32768 and is caught below.
    if (!std::isfinite(value) || value < -32768.5 || value > 32767.5) {
        error = Overflow;
        return std::nullopt;
    }
    double whole = std::floor(value);
    const double fraction = value - whole;
    // For example, 2.5 has floor 2 (even) and stays 2, while 3.5 has floor 3 (odd) and becomes 4;
    // -32768.5 has floor -32769 (odd) and becomes -32768.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    if (whole < -32768.0 || whole > 32767.0) {
        error = Overflow;
        return std::nullopt;
    }
    return int(whole);
}

std::optional<int> Within0To2(std::optional<int> value, FileError& error) {
    // An empty value passes through unchanged, so the error Whole16 already set is kept.
    if (value && (*value < 0 || *value > 2)) {
        error = OutOfRange;
        return std::nullopt;
    }
    return value;
}

// Everything after the first "=", or the whole record when it has none.
QByteArray ValueText(const QByteArray& record) {
    const qsizetype equals = record.indexOf('=');
    // When there is no "=", indexOf gives -1, so the whole record is taken as the value.
    return equals < 0 ? record : record.mid(equals + 1);
}

// A check state: the number the value text begins with, rounded; 0, 1 or 2.
std::optional<int> CheckState(const QByteArray& record, FileError& error) {
    // This reads leniently: whatever number NumberText::Value takes from the text. WholeNumber, by
    // contrast, rejects any value text that is not purely a number.
    return Within0To2(Whole16(NumberText::Value(Text8::ToDisplay(ValueText(record))), error), error);
}

// The control index after the first "(": only as many characters are read as stand before it.
std::optional<int> Index(const QByteArray& record, FileError& error) {
    const qsizetype open = record.indexOf('(');
    // Without "(" no index can be read, so the record fails as out of range.
    if (open < 0) {
        error = OutOfRange;
        return std::nullopt;
    }
    const QByteArray text = record.mid(open + 1, open);
    return Within0To2(Whole16(NumberText::Value(Text8::ToDisplay(text)), error), error);
}

// The whole value text read as one number, blanks around it allowed; anything else, empty included, is not.
std::optional<int> WholeNumber(const QByteArray& record, FileError& error) {
    static const QRegularExpression Number(
        QStringLiteral("^[ \\t]*[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?[ \\t]*$"));
    const QString text = Text8::ToDisplay(ValueText(record));
    // For example, " 1 " and "1." match, while "" and "1x" fail with TypeMismatch before any
    // conversion.
    if (!Number.match(text).hasMatch()) {
        error = TypeMismatch;
        return std::nullopt;
    }
    // The text is trimmed because strtod skips only leading blanks; "1.5" rounds to 2 and passes,
    // while "3" fails as out of range.
    return Within0To2(Whole16(std::strtod(text.trimmed().toLatin1().constData(), nullptr), error), error);
}

// Applies one record; false on a failure (error set), and partial set for a record nobody knows.
bool ApplyRecord(const QByteArray& record, CycleSettings& settings, bool& partial, FileError& error) {
    // These prefixes match the three heading lines TemplateText writes, including the separator of
    // 48 dashes, so reading its own output skips them.
    if (record.startsWith("Parameter") || record.startsWith("This file") || record.startsWith("---------"))
        return true;
    for (int i = 0; i < 5; ++i) {
        // An option record is recognised only with the value TRUE; "optTE1.Value=FALSE" matches
        // nothing and makes the load partial.
        if (record.startsWith(FormatLines[i])) {
            settings.SetFormat(Formats[i]);
            return true;
        }
    }
    // On a bad value the lambda returns false and leaves error as CheckState set it, which ends
    // the whole load.
    const auto setCheck = [&](CheckField field, int index) {
        const std::optional<int> value = CheckState(record, error);
        if (value)
            settings.SetCheck(field, index, *value);
        return value.has_value();
    };
    for (int i = 0; i < CycleSettings::StepCount; ++i) {
        if (record.startsWith(QByteArray("chkStep(") + QByteArray::number(i) + ").Value"))
            return setCheck(CheckField::chkStep, i);
    }
    if (record.startsWith("chkRepeat.Value"))
        return setCheck(CheckField::chkRepeat, 0);
    if (record.startsWith("chkShowOutput.Value"))
        return setCheck(CheckField::chkShowOutput, 0);
    if (record.startsWith("chkShowAlert.Value"))
        return setCheck(CheckField::chkShowAlert, 0);
    if (record.startsWith("chkMonitorMode.Value"))
        return setCheck(CheckField::chkMonitorMode, 0);
    if (record.startsWith("txtTimeInput.Text")) {
        settings.SetTxtTimeInput(Text8::ToDisplay(ValueText(record)));
        return true;
    }
    if (record.startsWith("txtIntervalInput.Text")) {
        settings.SetTxtIntervalInput(Text8::ToDisplay(ValueText(record)));
        return true;
    }
    if (record.startsWith("chkEnableChannel")) {
        // The channel is read and checked first, so a bad index fails before the value is looked
        // at.
        const std::optional<int> channel = Index(record, error);
        if (!channel)
            return false;
        const std::optional<int> value = WholeNumber(record, error);
        if (value)
            settings.SetChkEnableChannel(*channel, *value);
        return value.has_value();
    }
    for (int step = 1; step <= CycleSettings::StepCount; ++step) {
        if (record.startsWith(QByteArray("txtTempInput") + QByteArray::number(step))) {
            const std::optional<int> channel = Index(record, error);
            if (channel)
                settings.SetTxtTempInput(step, *channel, Text8::ToDisplay(ValueText(record)));
            return channel.has_value();
        }
    }
    for (int step = 1; step <= CycleSettings::StepCount; ++step) {
        if (record.startsWith(QByteArray("txtTimeInput") + QByteArray::number(step) + ".Text")) {
            settings.SetTxtTimeInputN(step, Text8::ToDisplay(ValueText(record)));
            return true;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (record.startsWith(UnitLines[i])) {
            settings.SetUnit(Units[i]);
            return true;
        }
    }
    // An unknown record is not a failure: reading goes on and the result becomes PartiallyLoaded.
    partial = true;
    return true;
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

QString NameWithoutFolder(const QString& fullPath) {
    // Both separators are looked for and the later one wins; with neither, qMax gives -1 and the
    // whole path is returned, so "C:\a\b.tpl" gives "b.tpl".
    const qsizetype separator =
        qMax(fullPath.lastIndexOf(QLatin1Char('/')), fullPath.lastIndexOf(QLatin1Char('\\')));
    return fullPath.mid(separator + 1);
}

QByteArray TemplateText(const CycleSettings& settings, const QString& fullPath) {
    QByteArray text;
    text += "Parameter file for Glemo Cycling/Logging program.\r\n";
    text += Line("This file created as: ", fullPath);
    text += QByteArray(48, '-') + "\r\n";
    for (int i = 0; i < 5; ++i) {
        // Only the selected format gets a line; on reading, that line sets the format through the
        // same index.
        if (settings.Format() == Formats[i])
            text += QByteArray(FormatLines[i]) + "\r\n";
    }
    for (int i = 0; i < CycleSettings::StepCount; ++i)
        text += QByteArray("chkStep(") + QByteArray::number(i) +
                ").Value=" + QByteArray::number(settings.chkStep(i)) + "\r\n";
    text += Line("chkRepeat.Value=", settings.chkRepeat());
    text += Line("chkShowOutput.Value=", settings.chkShowOutput());
    text += Line("chkShowAlert.Value=", settings.chkShowAlert());
    text += Line("chkMonitorMode.Value=", settings.chkMonitorMode());
    text += Line("txtTimeInput.Text=", settings.txtTimeInput());
    text += Line("txtIntervalInput.Text=", settings.txtIntervalInput());
    for (int c = 0; c < CycleSettings::ChannelCount; ++c) {
        const QByteArray channel = QByteArray::number(c);
        text += "chkEnableChannel(" + channel +
                ").Value=" + QByteArray::number(settings.chkEnableChannel(c)) + "\r\n";
        for (int step = 1; step <= CycleSettings::StepCount; ++step)
            text += "txtTempInput" + QByteArray::number(step) + "(" + channel +
                    ").Text=" + Text8::FromDisplay(settings.txtTempInput(step, c)) + "\r\n";
    }
    for (int step = 1; step <= CycleSettings::StepCount; ++step)
        text += "txtTimeInput" + QByteArray::number(step) +
                ".Text=" + Text8::FromDisplay(settings.txtTimeInputN(step)) + "\r\n";
    for (int i = 0; i < 3; ++i) {
        if (settings.Unit() == Units[i])
            text += QByteArray(UnitLines[i]) + "\r\n";
    }
    return text;
}

RecallResult ApplyTemplate(const QByteArray& contents, CycleSettings& settings) {
    RecallResult result;
    bool partial = false;
    const qsizetype size = contents.size();
    qsizetype pos = 0;
    while (pos < size) {
        // Leading blanks and tabs are skipped, so an indented key still matches by prefix.
        while (pos < size && (contents[pos] == ' ' || contents[pos] == '\t'))
            ++pos;
        QByteArray record;
        if (pos < size && contents[pos] == '"') {
            // A quoted record runs to the next quote; what follows it up to the record's end is dropped.
            qsizetype close = contents.indexOf('"', pos + 1);
            if (close < 0)
                close = size;
            record = contents.mid(pos + 1, close - pos - 1);
            pos = close + 1;
            while (pos < size && contents[pos] != ',' && !IsLineEnd(contents[pos]))
                ++pos;
        } else {
            const qsizetype start = pos;
            while (pos < size && contents[pos] != ',' && !IsLineEnd(contents[pos]))
                ++pos;
            record = contents.mid(start, pos - start);
        }
        // A record ends at a comma, CR or LF, and CR LF counts as one end; with "\n\r" the CR
        // starts an empty record, which is unknown and makes the load partial.
        if (pos < size) {
            if (contents[pos] == '\r' && pos + 1 < size && contents[pos + 1] == '\n')
                ++pos;
            ++pos;
        }
        // Records apply in file order, and the first failure returns at once.
        if (!ApplyRecord(record, settings, partial, result.error)) {
            result.outcome = Outcome::Failed;
            return result;
        }
    }
    result.outcome = partial ? Outcome::PartiallyLoaded : Outcome::Loaded;
    return result;
}

RecallResult RecallTemplate(const QString& path, CycleSettings& settings) {
    RecallResult result;
    QByteArray contents;
    // One byte more than the cap is asked for, so an oversize file shows up as too long instead of
    // being applied in part.
    if (!ReadRegularFile(path, MaxTemplateBytes + 1, contents, result.error)) {
        result.outcome = Outcome::Failed;
        return result;
    }
    // A file over the cap fails with EFBIG, and the settings are left untouched.
    if (contents.size() > MaxTemplateBytes) {
        result.outcome = Outcome::Failed;
        result.error = SystemError(EFBIG);
        return result;
    }
    return ApplyTemplate(contents, settings);
}

bool SaveTemplate(const QString& path, const CycleSettings& settings, FileError& error) {
    return ReplaceRegularFile(path, TemplateText(settings, path), error);
}

} // namespace TemplateFile
