#pragma once

#include "config/ProgramSettings.h"
#include "record/TransferRow.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The rows that the department's record has not confirmed yet: department-queue.csv beside
// history.csv, one line a row, oldest first: the row's identity, the version of the program
// that made it, when it was made (UTC, to the microsecond), then the record's columns as
// history.csv holds them (a line of an older program lacks the moment it was made: its time
// stands for it). Each row is flushed to disk before its transfer is reported, so that a crash
// or a reboot loses none. Several programs append and deliver at once, each under the file's
// lock.
//
// Confirmed rows are not rewritten away: department-queue.state beside it (replaced whole)
// holds how far the queue is confirmed, as a byte offset, and the queue's base, the bytes it
// held in all before it was last emptied. Once every row is confirmed the queue is emptied and
// the base grows by what it held, so that a delivery that read before the emptying confirms
// nothing of what came after. A row's sequence, the base and its line's offset, grows with
// every row a data folder queues. A line that holds no row (one a crash cut off, which a row
// appended later ends with a mark no row holds) is never sent: once the rows around it are
// confirmed it is moved to department-queue-rejected.csv. What cannot be read or written throws
// Failure.

struct QueuedRow {
    std::string id;      // a random UUID, made with the row
    std::string version; // of the program that made the row
    std::string made;    // 2026-12-11T09:00:00.123456Z; when empty, the moment it is appended
    std::uint64_t sequence = 0; // where it stands among the rows of its data folder, once read
    TransferRow row;            // its texts UTF-8, as history.csv holds them
};

// Rows taken from the queue to be sent in one statement, and the part of the queue they span.
struct QueuedBatch {
    std::uint64_t base = 0;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::vector<QueuedRow> rows;
    // Lines in the span that hold no row, each with its offset.
    std::vector<std::pair<std::uint64_t, std::string>> apart;
};

std::string departmentQueuePath(const ProgramSettings& settings);

// A new random (version 4) UUID.
std::string newRowIdentity();

void appendQueuedRow(const std::string& path, QueuedRow row);

// The queue at one path, as one delivery takes rows from it and counts what waits.
class DepartmentQueue {
public:
    explicit DepartmentQueue(std::string path);

    // The oldest rows not confirmed yet, at most count, read from where the queue is confirmed.
    QueuedBatch oldest(std::size_t count) const;
    // The batch's rows are confirmed: the queue's offset moves past them, unless another
    // delivery moved it on already or emptied the queue. Returns how many lines that held no
    // row were moved to the rejected file.
    std::size_t confirm(const QueuedBatch& batch);
    // The rows not confirmed yet; counted on from the last count where it still holds.
    std::size_t waiting();

    const std::string& path() const { return queuePath; }
    const std::string& rejectedPath() const { return rejected; }

private:
    std::string queuePath;
    std::string statePath;
    std::string rejected;
    // The last count: rows between from and to at base.
    std::uint64_t countedBase = 0;
    std::uint64_t countedFrom = 0;
    std::uint64_t countedTo = 0;
    std::size_t counted = 0;
    bool hasCount = false;
};

// The rows waiting in the queue at path.
std::size_t queuedRowCount(const std::string& path);
// Every row waiting in the queue at path, oldest first.
std::vector<QueuedRow> queuedRows(const std::string& path);
