#pragma once

class OperationRunner;

// The steps operations are made of; each takes the runner that runs it. A step that starts a
// transfer or an identity request lets the runner go on once it has ended.
struct OperationSteps {
    // The record's row of the operation, opened at its first step so that a failure or a
    // cancel at any later step is in the record.
    static void openRow(OperationRunner& run);
    // A verify's first step: the save's row closed, the verify's opened.
    static void beginVerify(OperationRunner& run);
    // The instrument's identity: the one the request knows, or else asked for.
    static void askIdentity(OperationRunner& run);
    // Asked for again, whatever is known.
    static void askIdentityAgain(OperationRunner& run);
    // The catalogue's entry of the instrument's module type, when it has one.
    static void reportModule(OperationRunner& run);
    // The module transferred: chosen, or the instrument's own; fails when there is none.
    static void chooseModule(OperationRunner& run);
    // The module whose leads are read, as chooseModule finds it; with none, reading writes
    // nothing and is not refused: the settings are read without the leads, and the outcome says
    // why.
    static void chooseModuleToRead(OperationRunner& run);
    static void nameSetupFile(OperationRunner& run);
    static void readSetup(OperationRunner& run);
    // After a read: the setup read is the outcome's, and kept.
    static void keepRead(OperationRunner& run);
    // After a read: the setup read compared with the request's.
    static void compareRead(OperationRunner& run);
    static void chooseSerial(OperationRunner& run);
    static void writeSetup(OperationRunner& run);
    // The setup written, read back from the instrument as it reports itself now.
    static void readBack(OperationRunner& run);
    // What was read back against what was written, the identity included.
    static void checkKept(OperationRunner& run);

private:
    // The module chooseModule takes, with the instrument's device information; throws Failure
    // when there is none.
    static void takeModule(OperationRunner& run);
};
