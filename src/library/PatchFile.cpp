/*
 * Turns a patch into indented JSON text and back, and carries that text to and from a file.
 * Writing and reading walk the same record layout and skip the same reserved words, so a field
 * written is a field demanded on the way back. Reading goes from the raw bytes to the JSON, then
 * the format, version, name and values, and the first test that fails ends it with a reason in
 * place of a patch. No state is kept between calls.
 */
#include "library/PatchFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

#include "library/JsonKeys.h"
#include "library/MemoryNames.h"
#include "memory/PatchRanges.h"
#include "memory/SafeFile.h"

namespace tambrel {

namespace {

constexpr const char* kFormatKey = "format";
constexpr const char* kVersionKey = "version";
constexpr const char* kNameKey = "name";
constexpr const char* kValuesKey = "values";

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The reasons are phrases about "it" without the path, for a caller to set into its own sentence;
// WritePatchFile gives whole sentences that name the file.
PatchRead Refused(std::string problem) { return {std::nullopt, std::move(problem)}; }

// A JSON number that is a whole number, as a JSON reader gives it.
std::optional<double> WholeNumber(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d)) return std::nullopt;
    return d;
}

// A high half followed by a low half is one character, so the loop steps over both; a half met in
// any other place stands alone.
bool HoldsHalfACharacter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

// With 17 digits a whole number such as 300 comes out as "300", without the decimals that
// std::to_string gives a double.
std::string Spelled(double d) { return QString::number(d, 'g', 17).toStdString(); }

} // namespace

std::string EncodePatch(const Patch& patch) {
    QJsonObject values;
    for (const auto& f : kPatchRecordLayout)
        if (f.rule != Stored::Reserved) values.insert(Q(f.field()), patch.record[f]);
    const QJsonObject file{
        {kFormatKey, kPatchFormatName},
        {kVersionKey, kPatchFormatVersion},
        {kNameKey, QString::fromStdString(patch.name)},
        {kValuesKey, values},
    };
    return QJsonDocument(file).toJson(QJsonDocument::Indented).toStdString();
}

PatchRead DecodePatch(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kPatchFileMaxBytes)
        return Refused("it is larger than " + std::to_string(kPatchFileMaxBytes / 1024) +
                       " KB, so it is not a patch file");
    // JSON text has no zero byte, so one is enough to tell binary data; tested before the parse,
    // it gives a clearer reason than a syntax error would.
    if (std::ranges::find(bytes, 0) != bytes.end())
        return Refused("it holds binary data, as a memory bank does, not the text of a patch file");
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), &error);
    if (error.error != QJsonParseError::NoError)
        return Refused("it is not a patch file: it is not JSON text (" + error.errorString().toStdString() +
                       " at byte " + std::to_string(error.offset) + ")");
    if (!document.isObject()) return Refused("it is not a patch file: its JSON text is not an object");
    // Only after the parse, since KeyGivenTwice needs well-formed text, and on the bytes, since
    // the parsed object has already dropped one of the two values. A key repeated inside a field
    // that is otherwise ignored is refused too.
    if (const auto key = KeyGivenTwice(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return Refused("the key \"" + *key + "\" is given twice, so it does not say which of its values counts");
    const QJsonObject file = document.object();
    // A format that is missing or not text reads as an empty string here, so it is refused as
    // well.
    if (file.value(kFormatKey).toString() != QLatin1String(kPatchFormatName))
        return Refused(std::string("it is not a patch file: its \"") + kFormatKey + "\" is not \"" + kPatchFormatName +
                       "\"");
    const auto version = WholeNumber(file.value(kVersionKey));
    if (!version) return Refused(std::string("its \"") + kVersionKey + "\" is missing or not a whole number");
    // Tested before the name and values, so that a file of version 2 is refused for its version,
    // not for a field that differs.
    if (*version != kPatchFormatVersion)
        return Refused("it is a patch file of version " + Spelled(*version) + "; this panel reads version " +
                       std::to_string(kPatchFormatVersion));
    const QJsonValue name = file.value(kNameKey);
    if (!name.isString()) return Refused(std::string("its \"") + kNameKey + "\" is missing or not text");
    // Half of a surrogate pair alone is no character: the name would not come back as written.
    if (HoldsHalfACharacter(name.toString()))
        return Refused("its name cannot be: it holds half of a character (a \\u escape of one half of a "
                       "surrogate pair without the other)");
    Patch patch{{}, name.toString().toStdString()};
    if (auto problem = NameProblem(patch.name)) return Refused("its name cannot be: " + *problem);
    const QJsonValue values = file.value(kValuesKey);
    if (!values.isObject()) return Refused(std::string("its \"") + kValuesKey + "\" are missing or not an object");
    const QJsonObject valueOf = values.toObject();
    for (const auto& f : kPatchRecordLayout) {
        if (f.rule == Stored::Reserved) continue;
        const std::string field(f.field());
        const QJsonValue value = valueOf.value(Q(f.field()));
        // Undefined means the key is absent; a null is present and falls to the next test as not a
        // whole number.
        if (value.isUndefined()) return Refused("the value \"" + field + "\" is missing");
        const auto number = WholeNumber(value);
        if (!number) return Refused("the value \"" + field + "\" is not a whole number");
        const auto range = StoredRangeOf(f);
        // Compared as a double, before the cast: converting a value that 16 bits cannot hold is
        // undefined.
        if (*number < range.min || *number > range.max)
            return Refused("the value \"" + field + "\" is " + Spelled(*number) + ", outside its range " +
                           std::to_string(range.min) + " to " + std::to_string(range.max));
        patch.record[f] = static_cast<std::int16_t>(*number);
    }
    return {std::move(patch), {}};
}

PatchRead ReadPatchFile(const std::string& path) {
    // One byte more than a patch file may hold, to tell a file that is too large.
    const auto file = ReadPlainFile(path, IfMissing::Absent, kPatchFileMaxBytes + 1);
    if (!file.exists) return Refused("there is no such file");
    if (file.problem) return Refused("could not " + file.problem->action + " it: " + file.problem->reason);
    return DecodePatch(file.bytes);
}

std::optional<std::string> WritePatchFile(const std::string& path, const Patch& patch) {
    const std::string text = EncodePatch(patch);
    // The span only views the bytes of `text`, which must therefore outlive the call.
    const auto outcome =
        ReplaceWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (outcome.writeProtected)
        return "The patch file \"" + path +
               "\" was not written: it is write-protected, and this user may not write it.";
    if (const auto& p = outcome.problem)
        return "Could not write the patch file \"" + path + "\": could not " + p->action + " \"" + p->path +
               "\": " + p->reason + ".";
    return std::nullopt;
}

} // namespace tambrel
