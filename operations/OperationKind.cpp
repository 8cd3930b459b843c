/*
 * Defines the five operation kinds as constant tables. Each holds its record action, its texts,
 * flags the front ends ask about, and a function giving its steps in order. Every step function
 * here returns a fixed list whatever the request holds. The runner calls steps and, for a write
 * asked to verify, appends verify's steps to them.
 */
#include "operations/OperationKind.h"

#include "operations/OperationSteps.h"
#include "record/TransferRow.h"

namespace {

using Steps = std::vector<OperationStep>;
namespace S = OperationSteps;

Steps identifySteps(const OperationRequest&) {
    return {S::askIdentity, S::reportModule};
}

Steps readSteps(const OperationRequest&) {
    // After the identity, the module decides which leads are read. The setup file is named, and
    // checked writable, before the transfer is spent, and the result is kept last.
    return {S::openRow,       S::askIdentity, S::chooseModuleToRead,
            S::nameSetupFile, S::readSetup,   S::keepRead};
}

Steps writeSteps(const OperationRequest&) {
    // Ends with the transfer itself; a verify's steps may follow in the same list.
    return {S::openRow, S::askIdentity, S::chooseModule, S::chooseSerial, S::writeSetup};
}

Steps verifySteps(const OperationRequest&) {
    // Starts with beginVerify rather than openRow, and asks the identity again, since it follows a
    // write whose identity may have changed.
    return {S::beginVerify, S::askIdentityAgain, S::readBack, S::checkKept};
}

Steps compareSteps(const OperationRequest&) {
    // Reads as read does but names no setup file, and ends with the comparison instead of keeping.
    return {S::openComparisonRow, S::askIdentity, S::chooseModuleToRead, S::readSetup,
            S::compareRead};
}

} // namespace

namespace Operations {
// Its action is a plain literal rather than a record action constant, and it shows no progress.
const OperationKind identify{.action = "identify",
                             .progressLabel = "Identifying",
                             .resultWord = "identified",
                             .doneText = "Identified",
                             .steps = identifySteps};
const OperationKind read{.action = kActionRead,
                         .progressLabel = "Reading",
                         .resultWord = "read",
                         .doneText = "Read from",
                         .showsProgress = true,
                         .readsIntoFile = true,
                         .steps = readSteps};
// The only kind that changes the instrument and the only one that can be verified.
const OperationKind write{.action = kActionWrite,
                          .progressLabel = "Writing",
                          .resultWord = "written",
                          .doneText = "Written into",
                          .showsProgress = true,
                          .changesInstrument = true,
                          .canBeVerified = true,
                          .steps = writeSteps};
const OperationKind verify{.action = kActionVerify,
                           .progressLabel = "Verifying",
                           .resultWord = "verified",
                           .doneText = "Verified",
                           .showsProgress = true,
                           .steps = verifySteps};
const OperationKind compare{.action = kActionCompare,
                            .progressLabel = "Comparing",
                            .resultWord = "compared",
                            .doneText = "Compared with",
                            .showsProgress = true,
                            .steps = compareSteps};
} // namespace Operations
