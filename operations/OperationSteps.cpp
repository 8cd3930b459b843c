/*
 * Defines the steps that OperationRunner strings into operations, each a free function that
 * reaches its operation only through the StepContext it is given. Most steps act at once on the
 * outcome or the open row, while readSetup, writeSetup, readBack and the identity steps hand work
 * to the session and leave the runner to resume at the next step once it ends. Steps pass data to
 * one another through the context: the identity answered, the outcome's device and setup, and the
 * Transfers kept between steps. A Failure thrown by a helper is caught inside the step and becomes
 * the operation's failure, except in chooseModuleToRead, where it only records why the leads were
 * left out.
 */
#include "operations/OperationSteps.h"

#include "device/DeviceImage.h"
#include "operations/InstrumentInfo.h"
#include "operations/OperationKind.h"
#include "operations/OperationRequest.h"
#include "operations/Verification.h"
#include "setup/Failure.h"

using Direction = InstrumentSession::Direction;
using Named = OpenRow::Named;

void OperationSteps::askIdentity(StepContext& step) {
    // The identity the window's poll last had is taken as the instrument's answer.
    if (const std::optional<DeviceIdentity>& known = step.request().identity) {
        step.takeIdentity(*known);
        return;
    }
    step.askIdentity();
}

void OperationSteps::openRow(StepContext& step) {
    step.openRow({step.request().kind->action, Named::None});
}

void OperationSteps::openComparisonRow(StepContext& step) {
    step.openRow({step.request().kind->action, Named::Requested});
}

void OperationSteps::beginVerify(StepContext& step) {
    step.openRow({Operations::verify.action, Named::None});
    // Until the instrument answers again, it is known as the save left it.
    step.transfers().readBackInfo = step.outcome().device;
    step.markVerifying();
}

void OperationSteps::askIdentityAgain(StepContext& step) {
    step.askIdentity();
}

void OperationSteps::reportModule(StepContext& step) {
    step.outcome().module = step.catalogue().lookup(step.answered().moduleType);
}

namespace {

// The module chooseModule takes, with the instrument's device information; throws Failure when
// there is none.
void takeModule(StepContext& step) {
    const DeviceIdentity& identity = step.answered();
    OperationOutcome& outcome = step.outcome();
    // The device is first set from the identity alone, with a lead count of zero, so that if
    // moduleToUse or instrumentInfo throws, the outcome still names the instrument and a read that
    // goes on uses no leads.
    outcome.device = {identity.serialText, identity.moduleType, identity.firmwareText(), 0};
    outcome.module = moduleToUse(step.catalogue(), step.request().module, identity.moduleType);
    // Rebuilt from the identity and the module chosen, replacing the zero-lead placeholder above.
    outcome.device = instrumentInfo(identity, *outcome.module);
}

} // namespace

void OperationSteps::chooseModule(StepContext& step) {
    try {
        takeModule(step);
    } catch (const Failure& failure) {
        // The Failure's text becomes the operation's failure through the context, which ends the
        // operation.
        step.fail(plainFailure(failure.what()));
    }
}

void OperationSteps::chooseModuleToRead(StepContext& step) {
    try {
        takeModule(step);
    } catch (const Failure& failure) {
        // No failure here: the read goes on with the placeholder device, and the reason is kept so
        // that transferRow can append it to the row's detail.
        step.outcome().leadsLeftOut = failure.what();
    }
}

void OperationSteps::nameSetupFile(StepContext& step) {
    const OperationRequest& request = step.request();
    // A request without setupFileFor leaves the outcome's setupFile as it was.
    if (!request.setupFileFor)
        return;
    try {
        step.outcome().setupFile = request.setupFileFor(step.answered());
    } catch (const Failure& failure) {
        step.fail(plainFailure(failure.what()));
    }
}

void OperationSteps::readSetup(StepContext& step) {
    Transfers& transfers = step.transfers();
    transfers.setup = step.request().setup;
    step.startTransfer(transfers.setup, step.outcome().device, Direction::Read);
}

namespace {

// A completed read is normalized as the window shows it, and so saved or compared.
SetupRecord& takeRead(StepContext& step) {
    SetupRecord& read = step.transfers().setup;
    // Normalized before it is copied into the outcome, so the outcome, the kept file and a
    // comparison all see the same codes.
    read.normalizeCodes();
    step.outcome().setup = read;
    return read;
}

} // namespace

void OperationSteps::keepRead(StepContext& step) {
    const SetupRecord& read = takeRead(step);
    // Named before keep runs, so that if keeping fails, the failed row still carries the digest of
    // what was read.
    step.nameInRow(Named::Transferred);
    try {
        if (step.request().keep)
            step.request().keep(read, step.outcome().setupFile);
    } catch (const Failure& failure) {
        step.fail(plainFailure(failure.what()));
    }
}

void OperationSteps::compareRead(StepContext& step) {
    const SetupRecord& read = takeRead(step);
    OperationOutcome& outcome = step.outcome();
    // Compared over the outcome's lead count, which is zero when chooseModuleToRead found no
    // module.
    outcome.differences = setupDifferences(step.request().setup, read, outcome.device.leadCount);
    // Set even when no field differs, so that transferRow reports the result as the same rather
    // than as a plain completion.
    outcome.compared = true;
}

void OperationSteps::chooseSerial(StepContext& step) {
    const OperationRequest& request = step.request();
    try {
        // Stored in the outcome's device before writeSetup, which writes with that device
        // information.
        step.outcome().device.serialText =
            serialToWrite(step.answered().serialText, request.serialText, request.nextSerial);
    } catch (const Failure& failure) {
        step.fail(plainFailure(failure.what()));
    }
}

void OperationSteps::writeSetup(StepContext& step) {
    Transfers& transfers = step.transfers();
    transfers.setup = step.request().setup;
    // The outcome keeps the setup as requested; checkKept later compares the read-back copy
    // against it.
    step.outcome().setup = step.request().setup;
    step.nameInRow(Named::Transferred);
    try {
        // The mark must exist before the first byte goes out. If it cannot be made, the step
        // returns before startTransfer, so nothing reaches the instrument.
        step.markBegun();
    } catch (const Failure& failure) {
        step.fail(plainFailure("Nothing was written into the instrument: the write could not be "
                               "marked as begun first: " +
                               std::string(failure.what())));
        return;
    }
    step.startTransfer(transfers.setup, step.outcome().device, Direction::Write);
}

void OperationSteps::readBack(StepContext& step) {
    // What the instrument says of itself now, with the leads that were written.
    const DeviceIdentity& identity = step.answered();
    Transfers& transfers = step.transfers();
    // Serial, module type and firmware come from the fresh answer, but the lead count is the one
    // written with, so the read covers the same leads.
    transfers.readBackInfo = {identity.serialText, identity.moduleType, identity.firmwareText(),
                              step.outcome().device.leadCount};
    // Starts from the setup written, and the transfer then reads into it.
    transfers.readBack = step.outcome().setup;
    step.startTransfer(transfers.readBack, transfers.readBackInfo, Direction::Read);
}

void OperationSteps::checkKept(StepContext& step) {
    OperationOutcome& outcome = step.outcome();
    const Transfers& transfers = step.transfers();
    const Verification verification =
        verifyWritten(outcome.setup, outcome.device, transfers.readBack, transfers.readBackInfo);
    outcome.differences = verification.differences;
    // With no failure, the list of differences is empty, because verifyWritten sets a failure
    // whenever any field differs.
    if (!verification.failure) {
        outcome.verified = true;
        step.nameInRow(Named::ReadBack);
        return;
    }
    // A save the instrument did not keep is a failed save; its detail names the fields.
    step.fail(*verification.failure);
}
