#pragma once

#include "operations/StepContext.h"

#include <string_view>
#include <vector>

struct OperationRequest;

// What one kind of operation is, for the runner and both front ends, which ask it what they need
// rather than which kind it is: a new operation is one row below and its steps function.
struct OperationKind {
    // The record's action of the transfers it makes, and its name in texts.
    std::string_view action;
    // "Writing 37/136" on the command line.
    std::string_view progressLabel;
    // "written", "read": what a batch line says became of an instrument.
    std::string_view resultWord;
    // "Written into the instrument, but the record could not be written: ..."
    std::string_view doneText;
    // It transfers a setup request by request, whose progress a front end shows.
    bool showsProgress = false;
    // It writes into the instrument, whose serial number is then the one written.
    bool changesInstrument = false;
    // What it reads goes into the setup file the request names (setupFileFor, keep).
    bool readsIntoFile = false;
    // A request may ask for it to be verified: the verify's steps follow its own.
    bool canBeVerified = false;
    // The steps of a request, in their order.
    std::vector<OperationStep> (*steps)(const OperationRequest& request) = nullptr;
};

namespace Operations {
extern const OperationKind identify;
extern const OperationKind read;
extern const OperationKind write;
// Reads a written setup back and compares it, the instrument's identity included, with what was
// written; a write asked to verify ends with these steps.
extern const OperationKind verify;
// Reads as read does, then compares with the request's setup; nothing is written.
extern const OperationKind compare;
} // namespace Operations
