/*
 * Turns the facts an operation gathered about one transfer into its row of the record, using a
 * single rule for result and detail across every front end.
 */
#include "operations/TransferRecord.h"

#include "record/SetupDigest.h"

namespace {

std::string_view resultText(OperationOutcome::Result result) {
    switch (result) {
    case OperationOutcome::Result::Completed:
        return kResultOk;
    case OperationOutcome::Result::Failed:
        return kResultFailed;
    case OperationOutcome::Result::Cancelled:
        // Cancelled falls through to the return after the switch, so any value the cases do not
        // name also reads as cancelled.
        break;
    }
    return kResultCancelled;
}

// "Lead 5 name, Test Frequency"
std::string fieldsText(const std::vector<SetupDifference>& differences) {
    std::string text;
    for (const SetupDifference& difference : differences)
        text += (text.empty() ? "" : ", ") + difference.field;
    return text;
}

} // namespace

std::string leadsLeftOutText(std::string_view action, std::string_view why) {
    // Only the compare action gets the "not compared" wording; every other action reads "not
    // read".
    return std::string(action == kActionCompare ? "The leads were not compared. "
                                                : "The leads were not read. ") +
           std::string(why);
}

TransferRow transferRow(const TransferFacts& facts) {
    TransferRow row;
    row.program = facts.program;
    row.action = facts.action;
    row.device = facts.devicePath;
    row.serialBefore = facts.serialBefore;
    row.module = std::to_string(facts.device.moduleType);
    row.firmware = facts.device.firmwareText;
    // "-" and an empty name both mean no file, and both leave the column empty.
    row.setupFile = facts.setupFile == "-" ? "" : facts.setupFile;
    if (facts.setup != nullptr)
        row.setupSha256 = setupDigest(*facts.setup);
    row.result = resultText(facts.result);
    if (facts.differences != nullptr) {
        // A comparison's outcome replaces the result text with same or differs, and its detail
        // lists the differing fields, which is empty when they are the same.
        row.result = facts.differences->empty() ? kResultSame : kResultDiffers;
        row.detail = fieldsText(*facts.differences);
    } else if (facts.transferFailure != nullptr)
        row.detail = transferFailureText(*facts.transferFailure);
    else if (facts.failure != nullptr)
        row.detail = facts.failure->line;
    // The note on left-out leads is added only when the operation did not fail, joined after any
    // detail with "; ".
    if (facts.leadsLeftOut != nullptr && facts.failure == nullptr)
        row.detail += (row.detail.empty() ? "" : "; ") +
                      leadsLeftOutText(facts.action, *facts.leadsLeftOut);
    row.serialAfter = facts.serialAfter;
    return row;
}
