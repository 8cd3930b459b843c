/*
 * Turns operations whose program ended midway into record rows at the next start. interruptedRows
 * derives the rows from a begun entry and the save progress it kept. recordInterruptedOperations
 * appends those rows for each ended entry. Only when the record took every row of an entry does it
 * remove that entry. It returns one line per operation for the technician.
 */
#include "operations/InterruptedOperations.h"

#include "device/DeviceImage.h"
#include "record/TransferHistory.h"
#include "setup/Failure.h"

namespace {

// "The write of /home/tech/ward5.prp into instrument 00001001 on /dev/ttyUSB0, begun
// 2026-12-12T12:40:00+01:00 by mirafen-cli, did not end"
std::string operationText(const TransferRow& write) {
    // Empty fields fall back to "a setup" and "an instrument", so the sentence still reads whole.
    std::string text =
        "The write of " + (write.setupFile.empty() ? "a setup" : write.setupFile) + " into " +
        (write.serialBefore.empty() ? "an instrument" : "instrument " + write.serialBefore);
    if (!write.device.empty())
        text += " on " + write.device;
    text += ", begun " + write.time;
    if (!write.program.empty())
        text += " by " + write.program;
    return text + ", did not end";
}

} // namespace

std::vector<TransferRow> interruptedRows(const BegunEntry& entry) {
    TransferRow write = entry.row;
    const std::optional<SaveProgress>& progress = entry.progress;
    // A save that reached its verify is recorded as ok, and a second row, the verify's, carries
    // the interruption.
    if (progress && progress->verifying) {
        write.result = kResultOk;
        TransferRow verify = entry.row;
        verify.action = kActionVerify;
        // A verify changes nothing: the instrument is known as the save left it.
        verify.serialBefore = write.serialAfter;
        verify.setupSha256.clear();
        verify.result = kResultInterrupted;
        verify.detail = "the instrument acknowledged all of the new setup, and the program ended "
                        "before its verify was done; compare the instrument with the setup file";
        return {write, verify};
    }
    write.result = kResultInterrupted;
    // The new serial number is known to be in the instrument once its identity was acknowledged,
    // or when it is the one the instrument had.
    const bool sameSerial = write.serialAfter == write.serialBefore;
    // With no progress kept, nothing is known of what was acknowledged. serialAfter survives only
    // when it equals serialBefore.
    if (!progress) {
        if (!sameSerial)
            write.serialAfter.clear();
        write.detail = "what the instrument acknowledged of the new setup before the program "
                       "ended is not known; write it again";
    } else {
        // The answered and total request counts are mapped onto the stages of the save: identity,
        // leads, settings.
        const SaveAcknowledged acknowledged =
            acknowledgedOfSave(static_cast<std::size_t>(progress->answered),
                               static_cast<std::size_t>(progress->requests));
        // The new serial stays only once the identity was acknowledged or when it is unchanged;
        // otherwise the row leaves the serial after blank.
        if (!acknowledged.identity && !sameSerial)
            write.serialAfter.clear();
        write.detail = endedSaveText(acknowledged);
    }
    return {write};
}

std::vector<std::string> recordInterruptedOperations(const ProgramSettings& settings) {
    std::vector<std::string> told;
    for (EndedOperation& ended : takeEndedOperations(begunOperationsFolder(settings))) {
        const std::vector<TransferRow> rows = interruptedRows(ended.entry());
        // rows.front() is always the write's row, so the text names the write even when a verify
        // row follows.
        const std::string operation = operationText(rows.front());
        try {
            for (const TransferRow& row : rows)
                appendRecordedTransferRow(settings, row);
        } catch (const Failure& failure) {
            // The entry is not removed, so the next start tries these rows again; continue skips
            // the removal.
            told.push_back(operation + ", and the record cannot take it yet (" + failure.what() +
                           "); it is kept in " + ended.path() + " for the next start.");
            continue;
        }
        std::string line = operation + ": " + rows.back().detail + ". It is recorded as " +
                           std::string(kResultInterrupted) + ".";
        try {
            // Removal comes only after every row was appended. If removal fails, the line still
            // reports the rows recorded, and warns that they would be recorded again.
            ended.remove();
        } catch (const Failure& failure) {
            line += " Its mark could not be removed (" + std::string(failure.what()) +
                    "): remove it, or it is recorded again at the next start.";
        }
        told.push_back(line);
    }
    return told;
}
