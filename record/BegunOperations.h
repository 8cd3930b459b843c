#pragma once

#include "config/ProgramSettings.h"
#include "record/RecordFile.h"
#include "record/TransferRow.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The operations that change an instrument and have begun: one entry each in the folder begun/
// of the data folder, made durable before the operation's first byte goes out and removed once
// its rows are in the record. An operation whose program ended midway (killed, crashed, the
// power gone) so leaves its entry, which the next start of either front end finds and records.
// The program running an operation holds an exclusive flock on its entry; an entry whose lock
// can be taken belongs to a program that has ended, one whose lock cannot to a program that
// still runs, which is left alone.
//
// An entry, <identity>.begun, is text of "key=value" lines: a comment line, the operation's row
// as the record will hold it under history.csv's column names (time: when it began;
// serial_after: the serial number being written; no result or detail), then what the
// instrument has acknowledged so far, rewritten in place as it grows:
//   requests=0000000136     the save's requests, once known
//   answered=0000000037     those the instrument answered
//   verifying=0             1 once the save is through and its check has begun
// It is made as <identity>.new, flushed, and renamed into place with its lock held.
// What cannot be read or written throws Failure.

std::string begunOperationsFolder(const ProgramSettings& settings);

// What the instrument has acknowledged of an operation's save.
struct SaveProgress {
    int requests = 0;
    int answered = 0;
    bool verifying = false;
};

// What an entry holds.
struct BegunEntry {
    TransferRow row; // printable UTF-8, as the record holds it; its time when the operation began
    // None when the entry does not say (it was cut short or damaged).
    std::optional<SaveProgress> progress;
    bool whole = true; // every line of an entry was found
};

// The entry of an operation this program runs, held from before the operation's first byte
// until its rows are in the record. Dropped without end(), it stays for the next start.
class BegunOperation {
public:
    // Marks the operation whose row is row (time, user and host filled in) begun in folder,
    // made first when missing.
    BegunOperation(const std::string& folder, const TransferRow& row);
    BegunOperation(const BegunOperation&) = delete;
    BegunOperation& operator=(const BegunOperation&) = delete;

    // Kept in place as it changes, not flushed: a killed program leaves the file's pages to
    // the system all the same.
    void acknowledged(int answered, int requests);
    // Flushed: from now on the save counts as through.
    void verifying();
    // The operation's rows are in the record: the entry goes.
    void end();

private:
    void writeProgress();

    std::string folder;
    std::string path;
    Descriptor file;
    off_t progressAt = 0;
    SaveProgress progress;
};

// The entry of an operation whose program has ended, taken and locked, so that no other
// program takes it too.
class EndedOperation {
public:
    EndedOperation(std::string folder, std::string path, Descriptor file, BegunEntry entry);

    const BegunEntry& entry() const { return entry_; }
    const std::string& path() const { return path_; }
    // Its rows are in the record: the entry goes.
    void remove();

private:
    std::string folder;
    std::string path_;
    Descriptor file;
    BegunEntry entry_;
};

// Every entry in folder whose program has ended, taken, the earliest begun first. Entries of
// programs that still run are left alone; an entry whose program ended before it was in place
// (no byte went out) is removed.
std::vector<EndedOperation> takeEndedOperations(const std::string& folder);

// What takeEndedOperations reads from an entry's content; modified names when the entry was
// last written, for an entry that does not say when it began.
BegunEntry begunEntryIn(std::string_view content, std::string_view modified);
