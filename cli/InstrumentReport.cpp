/*
 * Builds what the instrument commands print, as terminal text or as JSON: the identity of one
 * instrument, one entry per job of a batch, and the comparison of one instrument with a setup
 * file. Local text such as device paths and failure lines goes through terminalSafe, while text
 * the instrument reports goes through terminalText, which reads it as ISO-8859-1. JSON is
 * assembled with JsonObject, whose values are passed in as finished JSON text. A job's result is
 * decided in a fixed order: a failure first, then a comparison, then the result word of its kind
 * or of verify. Ports passed over in a search are left out of both batch forms.
 */
#include "cli/FileCommands.h"
#include "cli/InstrumentJob.h"
#include "cli/OutputFormats.h"
#include "device/DeviceInfo.h"

#include <algorithm>

std::string identityText(const std::string& devicePath, const DeviceIdentity& identity,
                         const std::optional<ModuleCatalogue::Module>& module) {
    // With no catalogue entry, the module and lead count get placeholder words rather than being
    // left out, so the block always has five lines.
    const std::string moduleText = module ? module->listText : "not in the module catalogue";
    const std::string leadCount = module ? std::to_string(module->leadCount) : "unknown";
    return "Device:         " + terminalSafe(devicePath) + "\n" +
           "Serial number:  " + terminalText(identity.serialText) + "\n" +
           "Module type:    " + std::to_string(identity.moduleType) + " (" +
           terminalText(moduleText) + ")\n" + "Lead count:     " + leadCount + "\n" +
           "Firmware rev:   " + identity.firmwareText() + "\n";
}

std::string identityJson(const std::string& devicePath, const DeviceIdentity& identity,
                         const std::optional<ModuleCatalogue::Module>& module) {
    // Values are JSON text as they stand: strings through jsonString, numbers as plain digits, and
    // "null" when the catalogue does not know the module.
    return JsonObject()
               .add("device", jsonString(devicePath))
               .add("serialNumber", jsonString(identity.serialText))
               .add("moduleType", std::to_string(identity.moduleType))
               .add("module", module ? jsonString(module->listText) : "null")
               .add("leadCount", module ? std::to_string(module->leadCount) : "null")
               .add("firmware", jsonString(identity.firmwareText()))
               .text() +
           "\n";
}

namespace {

// "2 (4 Lead Quad), firmware 2.1", as a terminal prints it
std::string moduleAndFirmware(const OperationOutcome& outcome) {
    // identityBefore is dereferenced without a check, so callers must only come here once an
    // identity has been read.
    return std::to_string(outcome.identityBefore->moduleType) + " (" +
           (outcome.module ? terminalText(outcome.module->listText)
                           : "not in the module catalogue") +
           "), firmware " + outcome.identityBefore->firmwareText();
}

std::string differenceCount(std::size_t count) {
    // For example, 1 gives "1 difference", while 0 gives "0 differences" and 3 gives "3
    // differences".
    return std::to_string(count) + (count == 1 ? " difference" : " differences");
}

std::string comparedLines(const InstrumentJob& job, std::string_view indent = {}) {
    // The file side is labelled with the name the command line gave, not the recorded full path.
    return differenceLines(job.outcome().differences, inFile(job.namedFile()), "in the instrument",
                           indent);
}

std::string serialOf(const InstrumentJob& job) {
    const OperationOutcome& outcome = job.outcome();
    // A serial number written wins over the one read before, so a write reports the new number.
    // Otherwise it is the number read before, or "-" when no identity was read.
    if (const std::string written = job.serialWritten(); !written.empty())
        return written;
    return outcome.identityBefore ? outcome.identityBefore->serialText : "-";
}

std::string comparisonResult(const OperationOutcome& outcome) {
    return outcome.differences.empty() ? "same" : "differs";
}

// Gives the single word for the JSON "result", checked in this order: a failure, then a comparison
// ("same" or "differs"), then verify's word if verified, else the kind's own word.
std::string resultOf(const InstrumentJob& job) {
    const OperationOutcome& outcome = job.outcome();
    if (job.failure())
        return "failed";
    if (outcome.compared)
        return comparisonResult(outcome);
    return std::string(outcome.verified ? Operations::verify.resultWord : job.kind().resultWord);
}

// As a terminal prints it.
std::string whatBecameOf(const InstrumentJob& job) {
    // The failure comes first, so a failed comparison or read never shows partial results.
    const OperationOutcome& outcome = job.outcome();
    if (const std::optional<OperationFailure>& failure = job.failure())
        return "failed: " + terminalSafe(failure->line);
    // An identity asked for, with no setup transferred, is told as it came.
    if (!job.kind().showsProgress)
        return moduleAndFirmware(outcome);
    // A comparison shows "same" or the count, for example "3 differences, module 2 (...), firmware
    // ...".
    if (outcome.compared)
        return (outcome.differences.empty() ? comparisonResult(outcome)
                                            : differenceCount(outcome.differences.size())) +
               ", module " + moduleAndFirmware(outcome);
    // A transfer shows its kind's word, then " into FILE" only for a read, then verify's word when
    // the setup was checked afterwards.
    std::string text(job.kind().resultWord);
    if (const std::string file = job.fileRead(); !file.empty())
        text += " into " + terminalSafe(file);
    return outcome.verified ? text + ", " + std::string(Operations::verify.resultWord) : text;
}

} // namespace

std::string batchText(const InstrumentJobs& jobs) {
    // The first pass measures the widest device path as it will be shown. Passed-over ports count
    // as well, so the column width does not depend on which ports answered. For example,
    // "/dev/ttyUSB0" and "/dev/ttyUSB10" give a width of 13.
    std::size_t deviceWidth = 0;
    for (const InstrumentJob& job : jobs)
        deviceWidth = std::max(deviceWidth, terminalSafe(job.request().devicePath).size());
    std::string text;
    for (const InstrumentJob& job : jobs) {
        if (job.passedOver())
            continue;
        // The serial is padded before terminalText converts it, so the width is counted in the
        // instrument's single-byte characters.
        text += padded(terminalSafe(job.request().devicePath), deviceWidth) + "  " +
                terminalText(padded(serialOf(job), kSerialTextWidth)) + "  " + whatBecameOf(job) +
                "\n";
        if (job.outcome().compared)
            text += comparedLines(job, "    ");
    }
    return text;
}

namespace {

// The job's JSON object; its differences go on one line when oneLine.
JsonObject jobJson(const InstrumentJob& job, bool oneLine) {
    const OperationOutcome& outcome = job.outcome();
    JsonObject item;
    // serialNumber is null whenever no identity was read before, even if serialOf would give a
    // value.
    item.add("device", jsonString(job.request().devicePath))
        .add("serialNumber", outcome.identityBefore ? jsonString(serialOf(job)) : "null")
        .add("result", jsonString(resultOf(job)));
    if (outcome.identityBefore)
        item.add("moduleType", std::to_string(outcome.identityBefore->moduleType))
            .add("firmware", jsonString(outcome.identityBefore->firmwareText()));
    if (const std::string file = job.fileRead(); !file.empty())
        item.add("file", jsonString(file));
    if (job.outcome().compared) {
        const std::vector<std::string> differences =
            differencesJson(outcome.differences, "file", "instrument");
        // A comparison names the setup file as the command line gave it, with "-" kept as it is.
        item.add("file", jsonString(job.namedFile()))
            .add("differences", oneLine ? jsonArrayLine(differences) : jsonArray(differences, 1));
    }
    const std::optional<OperationFailure>& failure = job.failure();
    // detail is always present, null when the job succeeded, so a reader can test it without
    // checking whether the key exists.
    item.add("detail", failure ? jsonString(failure->line) : "null");
    return item;
}

} // namespace

// Each instrument is a one-line object. The array gets level 1 because it sits inside the
// top-level object, so its items indent four spaces and its closing bracket two.
std::string batchJson(const InstrumentJobs& jobs) {
    std::vector<std::string> items;
    for (const InstrumentJob& job : jobs)
        if (!job.passedOver())
            items.push_back(jobJson(job, true).line());
    return JsonObject().add("instruments", jsonArray(items, 1)).text() + "\n";
}

std::string comparisonText(const InstrumentJob& job) {
    const OperationOutcome& outcome = job.outcome();
    // "-" reads from standard input, so it is named that way rather than shown as a dash.
    const std::string file =
        job.namedFile() == "-" ? "standard input" : terminalSafe(job.namedFile());
    const std::string result =
        outcome.differences.empty()
            ? "the same setup as " + file + "."
            : differenceCount(outcome.differences.size()) + " from " + file + ":";
    // Like moduleAndFirmware, this needs identityBefore to be set. The result ends with ":" only
    // when difference lines follow.
    return "Instrument " + terminalText(outcome.identityBefore->serialText) + ", module " +
           moduleAndFirmware(outcome) + ": " + result + "\n" + comparedLines(job);
}

// Unlike the batch form, the differences are spread one per line.
std::string comparisonJson(const InstrumentJob& job) {
    return jobJson(job, false).text() + "\n";
}
