#pragma once

#include "config/ModuleCatalogue.h"
#include "device/DeviceInfo.h"
#include "device/InstrumentSession.h"
#include "operations/OperationFailure.h"
#include "setup/SetupRecord.h"

#include <string_view>

struct OperationRequest;
struct OperationOutcome;

// What the record will say of the transfer under way, made into a row once it is over.
struct OpenRow {
    std::string_view action;
    // The setup the row names by its digest; none for a load that did not complete.
    enum class Named { None, Transferred, Requested, ReadBack } named = Named::None;
};

// The setups the steps transfer, kept between steps; the rows name them by their digests.
struct Transfers {
    SetupRecord setup; // written, or read
    // A verify's: the setup read back after the save, and the instrument as it reads it.
    SetupRecord readBack;
    DeviceInfo readBackInfo;
};

// What a step sees of the operation it is part of and what it may start, and no more of the
// runner: the request, the outcome, the identity answered and the setups transferred; an identity
// request or a transfer, whose end lets the runner go on; the record's row; and the operation's
// end by a failure.
class StepContext {
public:
    virtual const OperationRequest& request() const = 0;
    virtual OperationOutcome& outcome() = 0;
    virtual const ModuleCatalogue& catalogue() const = 0;
    // The identity the latest answer named; only after an identity step.
    virtual const DeviceIdentity& answered() const = 0;
    virtual Transfers& transfers() = 0;

    // The instrument's identity taken as its answer, as if it had just given it.
    virtual void takeIdentity(const DeviceIdentity& identity) = 0;
    virtual void askIdentity() = 0;
    virtual void startTransfer(SetupRecord& record, DeviceInfo& info,
                               InstrumentSession::Direction direction) = 0;
    // The row of the operation, or of its verify, whose steps follow; the one before closed.
    virtual void openRow(OpenRow row) = 0;
    // The setup the open row names.
    virtual void nameInRow(OpenRow::Named named) = 0;
    // Marks the save about to start begun on disk; throws Failure when it cannot.
    virtual void markBegun() = 0;
    // The save's mark says that its verify has begun.
    virtual void markVerifying() = 0;
    // Ends the operation failed.
    virtual void fail(OperationFailure failure) = 0;

protected:
    ~StepContext() = default;
};

// One step of an operation: it does its work at once, or starts a transfer or an identity
// request whose end lets the runner go on with the next step; it may end the operation.
using OperationStep = void (*)(StepContext& step);
