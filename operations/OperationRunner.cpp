/*
 * Drives one operation through its list of steps against an InstrumentSession, never blocking.
 * start gathers the steps, and proceed runs them until one sets waiting, by asking an identity or
 * starting a transfer, or until the list ends. The session's callbacks, identified and
 * transferred, take the result and resume proceed. Each transfer's row is opened by a step and
 * closed into the outcome. finish closes the last row, hands all rows to the recorder, ends the
 * begun mark, and calls ended once.
 */
#include "operations/OperationRunner.h"

#include "device/DeviceImage.h"
#include "operations/TransferRecord.h"
#include "setup/Failure.h"

#include <utility>

using Result = OperationOutcome::Result;

// Gives steps the runner's private state through StepContext; a fresh one wraps the runner for
// each step call.
class OperationRunner::Context final : public StepContext {
public:
    explicit Context(OperationRunner& runner)
        : runner(runner) {}

    const OperationRequest& request() const override { return runner.request_; }
    OperationOutcome& outcome() override { return runner.outcome_; }
    const ModuleCatalogue& catalogue() const override { return runner.catalogue_; }
    // Dereferences answered_, so a step using it must come after an identity was taken.
    const DeviceIdentity& answered() const override { return *runner.answered_; }
    Transfers& transfers() override { return runner.transfers_; }
    void takeIdentity(const DeviceIdentity& identity) override { runner.takeIdentity(identity); }
    void askIdentity() override { runner.askIdentity(); }
    void startTransfer(SetupRecord& record, DeviceInfo& info,
                       InstrumentSession::Direction direction) override {
        runner.startTransfer(record, info, direction);
    }
    void openRow(OpenRow row) override { runner.openRow(row); }
    // Precondition: a row is open.
    void nameInRow(OpenRow::Named named) override { runner.openRow_->named = named; }
    void markBegun() override { runner.markBegun(); }
    void markVerifying() override {
        // Without a begun mark, because there is no begun folder or markBegun was not reached,
        // this does nothing.
        if (runner.begun)
            runner.begun->verifying();
    }
    void fail(OperationFailure failure) override { runner.fail(std::move(failure)); }

private:
    OperationRunner& runner;
};

OperationRunner::OperationRunner(InstrumentSession& session, OperationRequest request,
                                 const ModuleCatalogue& catalogue, Recorder record,
                                 std::string begunFolder)
    : session(session)
    , request_(std::move(request))
    , catalogue_(catalogue)
    , recorder(std::move(record))
    , begunFolder(std::move(begunFolder)) {
    // Filled up front, so rows closed by an early end still name the request's file.
    outcome_.setupFile = request_.setupFile;
}

void OperationRunner::start(TimePoint startTime) {
    now = startTime;
    // A write asked to verify runs its own steps and then verify's as one list; kinds that cannot
    // be verified ignore request.verify.
    steps = request_.kind->steps(request_);
    if (request_.verify && request_.kind->canBeVerified) {
        const std::vector<OperationStep> verifying = Operations::verify.steps(request_);
        steps.insert(steps.end(), verifying.begin(), verifying.end());
    }
    proceed();
}

void OperationRunner::proceed() {
    // A step either does its work and returns, sets waiting by starting an identity request or
    // transfer, or fails and sets done; the loop stops for either of the last two.
    while (!done && !waiting) {
        if (nextStep == steps.size()) {
            // The result stays Completed unless a step changed it.
            finish(outcome_.result);
            return;
        }
        Context context(*this);
        steps[nextStep++](context);
    }
}

void OperationRunner::failToOpen(const PortError& error) {
    fail(portFailure(error));
}

void OperationRunner::cancel() {
    if (done)
        return;
    // Only the session is asked to cancel here; transferred sees Cancelled and finishes, so the
    // row records the cancel once the transfer has stopped.
    if (session.transferRunning()) {
        // The transfer's end finishes the operation.
        session.cancelTransfer();
        return;
    }
    // With no transfer running, any identity request is dropped and the operation ends at once.
    session.cancelIdentity();
    finish(Result::Cancelled);
}

void OperationRunner::takeIdentity(const DeviceIdentity& identity) {
    // Only the first answer sets identityBefore; later ones, as a verify's second ask, update
    // answered_ and identityAfter.
    if (!outcome_.identityBefore) {
        outcome_.identityBefore = identity;
        outcome_.instrumentAnswered = true;
    }
    answered_ = identity;
    outcome_.identityAfter = identity;
}

void OperationRunner::askIdentity() {
    waiting = true;
    session.askIdentity(now, request_.wait, [this] { identified(); });
}

void OperationRunner::identified() {
    // Later steps count time from the moment the session made this call.
    now = session.lastCallTime();
    const std::optional<DeviceIdentity> identity = session.identity();
    if (!identity) {
        // hungUp picks the hang-up text over the no-answer-within-wait text.
        fail(noAnswerFailure(request_.devicePath, request_.wait, session.hungUp()));
        return;
    }
    takeIdentity(*identity);
    waiting = false;
    proceed();
}

void OperationRunner::startTransfer(SetupRecord& record, DeviceInfo& info,
                                    InstrumentSession::Direction direction) {
    position = 0;
    total = 0;
    waiting = true;
    session.startTransfer(record, info, direction, now,
                          {{[this](int, int maximum) {
                                // The range call carries the request count; acknowledging 0 puts
                                // the save's start into the begun mark.
                                total = maximum;
                                keepAcknowledged(0);
                                if (progressChanged)
                                    progressChanged();
                            },
                            [this](int answeredRequest) {
                                // position counts answered requests, e.g. 37 of 136 shown as
                                // "Writing 37/136".
                                position = answeredRequest;
                                keepAcknowledged(answeredRequest);
                                if (progressChanged)
                                    progressChanged();
                            }},
                           [this] {
                               transferred();
                           }});
}

void OperationRunner::keepAcknowledged(int answeredRequests) {
    // Only an open write row puts progress into the mark, since only a save changes the
    // instrument.
    if (begun && openRow_ && openRow_->action == kActionWrite)
        begun->acknowledged(answeredRequests, total);
}

void OperationRunner::transferred() {
    now = session.lastCallTime();
    const bool writing = openRow_ && openRow_->action == kActionWrite;
    // A completed transfer counts all total requests as acknowledged in the mark.
    if (session.transferResult() == InstrumentSession::Result::Completed)
        keepAcknowledged(total);
    // finishedRequests adds up the totals of every transfer in the operation, such as a write and
    // its read-back, before total is reset.
    finishedRequests += total;
    position = 0;
    total = 0;
    if (session.transferResult() == InstrumentSession::Result::Cancelled) {
        // Whether the instrument took the new identity before the cancel is not known.
        if (writing)
            outcome_.identityAfter.reset();
        finish(Result::Cancelled);
        return;
    }
    if (const std::optional<TransferFailure> failure = session.transferFailure()) {
        lastFailure = failure;
        // A failed save whose identity was acknowledged leaves the written identity in the
        // instrument; otherwise identityAfter stays as answered.
        if (writing && failure->acknowledged.identity)
            outcome_.identityAfter = writtenIdentity(outcome_.device);
        fail(transferFailure(*failure));
        return;
    }
    if (writing)
        outcome_.identityAfter = writtenIdentity(outcome_.device);
    waiting = false;
    proceed();
}

void OperationRunner::openRow(OpenRow row) {
    // Any open row is closed first, so each transfer gets its own row, in order.
    closeRow();
    openRow_ = row;
}

TransferRow OperationRunner::currentRow() const {
    const bool verifying = openRow_->action == kActionVerify;
    const SetupRecord* named = nullptr;
    // The step that opened or renamed the row chooses which setup it names; None leaves
    // facts.setup null.
    switch (openRow_->named) {
    case OpenRow::Named::Transferred:
        named = &transfers_.setup;
        break;
    case OpenRow::Named::Requested:
        named = &request_.setup;
        break;
    case OpenRow::Named::ReadBack:
        named = &transfers_.readBack;
        break;
    case OpenRow::Named::None:
        break;
    }
    // A verify, which changes nothing, knows the instrument as it answers after the save, or,
    // before it answered, as the save left it; the other rows as it answered first, if it did.
    const std::optional<DeviceIdentity>& before = outcome_.identityBefore;
    const std::optional<DeviceIdentity>& after = outcome_.identityAfter;
    // Differences go in only for a comparison that completed, and leadsLeftOut only on rows that
    // are not a verify's; the pointers refer to the outcome and lastFailure, which outlast
    // transferRow.
    TransferFacts facts{.program = request_.program,
                        .action = openRow_->action,
                        .devicePath = request_.devicePath,
                        .serialBefore = verifying ? transfers_.readBackInfo.serialText
                                        : before  ? before->serialText
                                                  : "",
                        .serialAfter = verifying ? transfers_.readBackInfo.serialText
                                       : after   ? after->serialText
                                                 : "",
                        .device = verifying ? transfers_.readBackInfo : outcome_.device,
                        .setupFile = outcome_.setupFile,
                        .setup = named,
                        .result = outcome_.result,
                        .failure = outcome_.failure ? &*outcome_.failure : nullptr,
                        .transferFailure = lastFailure ? &*lastFailure : nullptr,
                        .differences = outcome_.compared && outcome_.result == Result::Completed
                                           ? &outcome_.differences
                                           : nullptr,
                        .leadsLeftOut = outcome_.leadsLeftOut && !verifying
                                            ? &*outcome_.leadsLeftOut
                                            : nullptr};
    TransferRow row = transferRow(facts);
    if (!before)
        row.module.clear(); // no instrument answered: its module is not known
    return row;
}

void OperationRunner::closeRow() {
    if (!openRow_)
        return;
    outcome_.rows.push_back(currentRow());
    openRow_.reset();
}

void OperationRunner::markBegun() {
    // Without a begun folder no mark is kept, and an ended program leaves nothing to recover
    // later.
    if (begunFolder.empty())
        return;
    TransferRow row = currentRow();
    // The mark holds the serial being written and no result; interruptedRows later sets the result
    // and decides whether the serial stays.
    row.serialAfter = outcome_.device.serialText;
    row.result.clear();
    begun.emplace(begunFolder, row);
}

void OperationRunner::fail(OperationFailure failure) {
    outcome_.failure = std::move(failure);
    // finish turns the result into Failed and ends the operation.
    finish(Result::Failed);
}

void OperationRunner::finish(Result result) {
    if (done)
        return;
    // done is set first: later calls to finish return at once, so ended is called once.
    done = true;
    waiting = false;
    outcome_.result = result;
    closeRow();
    record();
    // Rows the record could not take leave the mark, so that a later start records them.
    if (begun && !outcome_.recordFailure)
        begun->end();
    begun.reset();
    if (ended)
        ended();
}

void OperationRunner::record() {
    if (!recorder)
        return;
    try {
        // A Failure from one row stops the rest; rows handed over before it stay recorded.
        for (const TransferRow& row : outcome_.rows)
            recorder(row);
    } catch (const Failure& failure) {
        outcome_.recordFailure = failure.what();
    }
}
