/*
 * Checks a written setup against what the instrument returned when read back: its identity, the
 * setup's fields within the written lead count, and the registers it did not keep. Any mismatch
 * produces a failure whose reason and detail name what differed, and a clean match produces none.
 */
#include "operations/Verification.h"

#include "operations/OperationTexts.h"

#include <string>

namespace {

// The identity as the Device Information shows it, field by field.
std::vector<SetupDifference> identityDifferences(const DeviceInfo& written,
                                                 const DeviceInfo& reported) {
    const std::vector<ComparedField> fields{
        {"Serial Number", written.serialText, reported.serialText},
        {"Module Type", std::to_string(written.moduleType), std::to_string(reported.moduleType)},
    };
    std::vector<SetupDifference> differing;
    for (const ComparedField& field : fields)
        if (field.differs())
            differing.push_back(field);
    return differing;
}

} // namespace

Verification verifyWritten(const SetupRecord& written, const DeviceInfo& writtenInfo,
                           const SetupRecord& readBack, const DeviceInfo& reported) {
    Verification verification;
    // Identity differences go first, so that serial number and module type lead the list, ahead of
    // the setup fields.
    verification.differences = identityDifferences(writtenInfo, reported);
    const std::vector<SetupDifference> setup =
        setupDifferences(written, readBack, writtenInfo.leadCount);
    verification.differences.insert(verification.differences.end(), setup.begin(), setup.end());
    const std::vector<std::uint8_t> notKept =
        registersNotKept(written, writtenInfo, readBack, reported);
    // No failure is returned only when no field differs and every register was kept.
    if (notKept.empty() && verification.differences.empty())
        return verification;

    std::string reason = "Verify failed: ";
    if (verification.differences.empty()) {
        // When only the registers were not kept, verifyFailedText replaces the whole reason,
        // including the "Verify failed: " prefix.
        reason = verifyFailedText(notKept);
    } else {
        const char* separator = "";
        for (const SetupDifference& difference : verification.differences) {
            // Each difference is added as one clause, separated by "; " and closed with ".",
            // giving for two fields "Verify failed: <first>; <second>."
            reason += separator + differenceLine(difference, "written", "in the instrument");
            separator = "; ";
        }
        reason += ".";
    }
    const std::string detail =
        verification.differences.empty()
            ? reason
            : "Verify failed.\n" +
                  differencesText(verification.differences, "here", "in the instrument");
    verification.failure = OperationFailure{kTransferErrorText, detail, reason, reason};
    return verification;
}
