/*
 * Runs three commands against the department's record: approve keeps a setup file as a group's
 * next approved version, assign moves serial numbers into or out of a group, and conformance
 * reports whether each grouped instrument holds its group's approved setup. Conformance combines
 * the record's instruments, group changes and approvals into one list and filters it by --group.
 * It then renders that list either as JSON, or as notes, rows and a summary that feed the plain
 * table or the PDF report. Each command asks the record named by context.department.recordToAsk()
 * and lets failures propagate to the caller.
 */
#include "cli/CommandTable.h"
#include "cli/FileCommands.h"
#include "cli/OutputFormats.h"
#include "record/Conformance.h"
#include "record/DepartmentApprovals.h"
#include "record/HistoryTime.h"
#include "record/SetupDigest.h"
#include "setup/SetupFile.h"
#include "sheet/ReportPdf.h"
#include "sheet/SetupSheetOutput.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

namespace {

// The setup file as the record names it: by its full path.
std::string recordedFileName(const std::string& file) {
    // Standard input has no path, so "-" is recorded as an empty name. Any other file is made
    // absolute and normalised, so "../sets/./w.prp" given in /work/bench is recorded as
    // "/work/sets/w.prp", whatever the working directory was.
    return file == "-" ? std::string()
                       : std::filesystem::absolute(file).lexically_normal().string();
}

// The separator goes only between items: {"00000042", "00000043"} gives "00000042, 00000043", and
// an empty list gives an empty string.
std::string serialList(const std::vector<std::string>& serials) {
    std::string text;
    for (const std::string& serial : serials)
        text += (text.empty() ? "" : ", ") + serial;
    return text;
}

// "2 of 3": the approved version an instrument holds of its group's current one.
std::string versionText(const InstrumentConformance& found) {
    // A current version of 0 stands for a group with no approval at all, and then the instrument's
    // own version means nothing. Otherwise an instrument that holds no approved version shows as
    // "- of 3".
    if (found.currentVersion == 0)
        return "none approved";
    return (found.version ? std::to_string(*found.version) : std::string("-")) + " of " +
           std::to_string(found.currentVersion);
}

// The report's columns, for the table and the PDF alike.
constexpr std::array<std::string_view, 9> kColumns{
    "serial", "group", "status", "approved", "time", "bench", "action", "result", "setup file"};

std::vector<std::string> cellsOf(const InstrumentConformance& found) {
    // Reads one field of the transfer row behind the status through a pointer to member, so every
    // column shares one rule: "-" when there is no such row or the field is empty.
    const auto behind = [&found](std::string TransferRow::*field) {
        return found.behind && !((*found.behind).*field).empty() ? (*found.behind).*field
                                                                 : std::string("-");
    };
    // The cells follow kColumns one for one. The setup file is cut to its file name to keep the
    // table narrow, and a "-" passes through filename() unchanged.
    return {found.serial,
            found.group,
            std::string(statusName(found.status)),
            versionText(found),
            behind(&TransferRow::time),
            behind(&TransferRow::host),
            behind(&TransferRow::action),
            behind(&TransferRow::result),
            std::filesystem::path(behind(&TransferRow::setupFile)).filename().string()};
}

// The digest is cut to its first 12 characters followed by "...". The note and its colon are added
// only when a note was given.
std::string approvalLine(const Approval& approval) {
    return approval.group + ": version " + std::to_string(approval.version) + ", " +
           std::filesystem::path(approval.setupFile).filename().string() + " " +
           approval.setupSha256.substr(0, 12) + "..., approved " +
           historyTimeText(approval.approved) + " by " + approval.approverRole + " (" +
           approval.approverUser + " on " + approval.host + ")" +
           (approval.note.empty() ? "" : ": " + approval.note);
}

std::string summaryOf(const std::vector<InstrumentConformance>& found) {
    // The status value indexes the counts, so its first four values must be conforms, outdated,
    // differs and unknown, in that order. Three instruments that conform, conform and differ give
    // "2 of 3 conform; 0 outdated, 1 differ, 0 unknown".
    std::array<std::size_t, 4> counts{};
    for (const InstrumentConformance& instrument : found)
        ++counts[static_cast<std::size_t>(instrument.status)];
    return std::to_string(counts[0]) + " of " + std::to_string(found.size()) + " conform; " +
           std::to_string(counts[1]) + " outdated, " + std::to_string(counts[2]) + " differ, " +
           std::to_string(counts[3]) + " unknown";
}

std::string conformanceJson(const std::vector<InstrumentConformance>& found) {
    std::vector<std::string> items;
    for (const InstrumentConformance& instrument : found) {
        // Text members go through jsonUtf8 or jsonString. version and current_version are written
        // as bare numbers or the literal null, and a current version of 0 becomes null here just
        // as versionText turns it into "none approved".
        JsonObject object;
        object.add("serial", jsonUtf8(instrument.serial))
            .add("group", jsonUtf8(instrument.group))
            .add("status", jsonString(statusName(instrument.status)))
            .add("version", instrument.version ? std::to_string(*instrument.version) : "null")
            .add("current_version", instrument.currentVersion != 0
                                        ? std::to_string(instrument.currentVersion)
                                        : "null");
        // "last" is always present, and null when no row lies behind the status, so a reader never
        // has to test for a missing member.
        if (!instrument.behind) {
            object.add("last", "null");
        } else {
            JsonObject last;
            const TransferRow& row = *instrument.behind;
            last.add("action", jsonUtf8(row.action))
                .add("time", jsonUtf8(row.time))
                .add("host", jsonUtf8(row.host))
                .add("setup_file", jsonUtf8(row.setupFile))
                .add("setup_sha256", jsonUtf8(row.setupSha256))
                .add("result", jsonUtf8(row.result));
            // The nested object is rendered with text(2), one level deeper than each item's
            // text(1), and the array itself at level 0.
            object.add("last", last.text(2));
        }
        items.push_back(object.text(1));
    }
    return jsonArray(items, 0) + "\n";
}

std::string conformanceText(const std::vector<std::string>& notes,
                            const std::vector<std::vector<std::string>>& rows,
                            const std::string& summary) {
    // Each column's width starts at its header's length and grows to its longest cell. A "group"
    // header over the cell "ward4-night" makes that column 11 wide.
    std::array<std::size_t, kColumns.size()> widths{};
    for (std::size_t column = 0; column < kColumns.size(); ++column)
        widths[column] = kColumns[column].size();
    for (const std::vector<std::string>& row : rows)
        for (std::size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    // Every cell but the last is padded to its column's width plus two spaces. The last cell is
    // left unpadded, so no line ends in blanks. Each assembled line goes through terminalSafe
    // before it is added.
    const auto line = [&widths](const auto& cells) {
        std::string text;
        for (std::size_t column = 0; column < cells.size(); ++column)
            text += column + 1 == cells.size()
                        ? std::string(cells[column])
                        : padded(std::string(cells[column]), widths[column] + 2);
        return terminalSafe(text) + "\n";
    };
    std::string text;
    // The approval notes come first, one per line. A blank line separates them from the table only
    // when there are notes.
    for (const std::string& note : notes)
        text += terminalSafe(note) + "\n";
    if (!notes.empty())
        text += "\n";
    text += line(kColumns);
    for (const std::vector<std::string>& row : rows)
        text += line(row);
    return text + summary + "\n";
}

} // namespace

int approveSetupFile(const CommandContext& context) {
    const Invocation& invocation = context.invocation;
    // Missing settings are only reported on the error stream. The setup is still approved with
    // whatever the file gave.
    const SetupToWrite toWrite = readSetupFileToWrite(invocation.file);
    if (!toWrite.missingSettings.empty())
        context.err << toWrite.missingSettings << '\n';
    const std::string digest = setupDigest(toWrite.setup);
    // The group is dereferenced without a test because checkGroupGiven refuses approve without
    // --group. The record receives the setup re-rendered as a new setup file's text, not the
    // file's own lines, together with a digest taken from the same setup.
    const Approval approval =
        approveSetup(context.department.recordToAsk(),
                     {*invocation.group, newSetupFileText(toWrite.setup),
                      recordedFileName(invocation.file), digest, invocation.note});
    context.out << "Approved " << terminalSafe(invocation.file) << " for "
                << terminalSafe(approval.group) << " as version " << approval.version << " ("
                << digest << ").\n";
    return kExitSuccess;
}

int assignInstruments(const CommandContext& context) {
    const Invocation& invocation = context.invocation;
    // The serials arrive already as eight-digit text, made so by the SERIAL positional. The group
    // is present because checkGroupGiven demands it.
    changeGroup(context.department.recordToAsk(), *invocation.group, invocation.serials,
                invocation.removing);
    context.out << (invocation.removing ? "Took " : "Put ") << serialList(invocation.serials)
                << (invocation.removing ? " out of " : " into ") << terminalSafe(*invocation.group)
                << ".\n";
    return kExitSuccess;
}

int showConformance(const CommandContext& context) {
    const Invocation& invocation = context.invocation;
    // The PDF's file is opened first, so that one that cannot be written fails before the
    // record is asked.
    std::optional<SetupSheetOutput> pdf;
    if (invocation.pdf)
        pdf.emplace(*invocation.pdf, context.out);
    const std::string record = context.department.recordToAsk();
    // The approvals stay in this local vector for the rest of the function, because the map below
    // points into it.
    const std::vector<Approval> approvals = departmentApprovals(record);
    std::vector<InstrumentConformance> found =
        conformance(departmentInstruments(record), departmentGroupChanges(record), approvals);
    // The group filter runs after conformance has been worked out over every instrument; it only
    // drops rows from the report.
    if (invocation.group)
        std::erase_if(found, [&invocation](const InstrumentConformance& instrument) {
            return instrument.group != *invocation.group;
        });
    // JSON returns before the approval notes and the summary are made, so neither appears in it.
    if (invocation.json) {
        context.out << conformanceJson(found);
        return kExitSuccess;
    }
    // Each group's current approval heads the report.
    std::map<std::string, const Approval*> current;
    // Approvals are visited in the order the record returned them, so for each group a later one
    // overwrites an earlier one in the map. The map then lists the groups in name order.
    for (const Approval& approval : approvals)
        if (!invocation.group || approval.group == *invocation.group)
            current[approval.group] = &approval;
    std::vector<std::string> notes;
    for (const auto& [group, approval] : current)
        notes.push_back(approvalLine(*approval));
    std::vector<std::vector<std::string>> rows;
    std::ranges::transform(found, std::back_inserter(rows), cellsOf);
    const std::string summary = summaryOf(found);
    // Without --pdf, the same notes, rows and summary become the aligned text table.
    if (!pdf) {
        context.out << conformanceText(notes, rows, summary);
        return kExitSuccess;
    }
    // The PDF's title names the group when one was chosen, and its date is the moment the report
    // is made. Its header row is the same kColumns that the text table uses.
    ReportTable report{"Conformance" + (invocation.group ? ": " + *invocation.group : ""),
                       historyTimeText(std::chrono::system_clock::now()),
                       notes,
                       {kColumns.begin(), kColumns.end()},
                       rows,
                       summary};
    pdf->writePdf(reportPdf(report));
    return kExitSuccess;
}
