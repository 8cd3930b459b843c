#pragma once

#include "operations/StepContext.h"

// The steps operations are made of; each sees its operation through its StepContext. A step that
// starts a transfer or an identity request lets the runner go on once it has ended.
namespace OperationSteps {
// The record's row of the operation, opened at its first step so that a failure or a cancel at
// any later step is in the record.
void openRow(StepContext& step);
// The same for a comparison, whose row names the setup compared with from the start.
void openComparisonRow(StepContext& step);
// A verify's first step: the save's row closed, the verify's opened.
void beginVerify(StepContext& step);
// The instrument's identity: the one the request knows, or else asked for.
void askIdentity(StepContext& step);
// Asked for again, whatever is known.
void askIdentityAgain(StepContext& step);
// The catalogue's entry of the instrument's module type, when it has one.
void reportModule(StepContext& step);
// The module transferred: chosen, or the instrument's own; fails when there is none.
void chooseModule(StepContext& step);
// The module whose leads are read, as chooseModule finds it; with none, reading writes nothing
// and is not refused: the settings are read without the leads, and the outcome says why.
void chooseModuleToRead(StepContext& step);
void nameSetupFile(StepContext& step);
void readSetup(StepContext& step);
// After a read: the setup read is the outcome's, and kept.
void keepRead(StepContext& step);
// After a read: the setup read compared with the request's.
void compareRead(StepContext& step);
void chooseSerial(StepContext& step);
void writeSetup(StepContext& step);
// The setup written, read back from the instrument as it reports itself now.
void readBack(StepContext& step);
// What was read back against what was written, the identity included.
void checkKept(StepContext& step);
} // namespace OperationSteps
