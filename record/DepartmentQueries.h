#pragma once

#include "record/TransferRow.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Questions to the department's record, answered by the server through its indexes, its rows in
// the order the benches made them (made, then each bench's sequence). Each opens a connection of
// its own (a blocking one, for the command line, given a few seconds to connect) and throws
// Failure with the server's reason, without the connection string.

struct pg_result; // libpq's PGresult

// Which rows: each filter given narrows them.
struct DepartmentFilter {
    std::optional<std::string> serial; // before or after the transfer
    // The rows of the instrument that holds this number now (or held it last), under each
    // number it had.
    std::optional<std::string> instrument;
    std::optional<std::string> action;
    std::optional<std::string> result;
    std::optional<std::chrono::sys_seconds> since;
    std::optional<std::chrono::sys_seconds> until; // the first second not wanted
};

// The rows of the department's record that pass the filter, oldest first, one at a time, their
// time as the bench that made them wrote it.
void readDepartmentRows(const std::string& connection, const DepartmentFilter& filter,
                        const std::function<void(const TransferRow&)>& row);

// A statement and its parameters, made apart from sending it, so that a front end can send it
// on a connection its own loop drives.
struct DepartmentQuery {
    std::string statement;
    std::vector<std::string> values;
};

// A page of the department's rows, newest first, for a window that shows them as it scrolls.
struct DepartmentPage {
    std::vector<TransferRow> rows;
    // Where the next page starts; none after the oldest row.
    std::optional<std::string> next;
};

// The count rows before after (none: the newest) whose serial number before or after holds
// serialPart, in any case.
DepartmentQuery departmentPageQuery(const std::optional<std::string>& after,
                                    const std::string& serialPart, std::size_t count);
// The page in the whole answer to departmentPageQuery(..., count).
DepartmentPage departmentPageIn(const pg_result* answer, std::size_t count);
// A failed answer that says the record has no table yet: no row has reached it, it holds none.
bool isEmptyRecord(const pg_result* answer);

// What the department knows of one instrument: the number it holds now, those it held before
// (oldest first), and its last write, verify and compare under any of them, as rows.
struct InstrumentHistory {
    std::string serial;
    std::vector<std::string> formerSerials;
    std::optional<TransferRow> write;
    std::optional<TransferRow> verify;
    std::optional<TransferRow> compare;
    // Which of the three was made last, and when, in microseconds since the epoch.
    std::string_view latestAction;
    std::int64_t latestMade = 0;
};

// The questions departmentInstruments asks, one after another, for a caller that sends them its
// own way: each next() statement's rows go to takeRow(), then answered() moves on.
class InstrumentsQuestion {
public:
    virtual ~InstrumentsQuestion() = default;
    // The statement to send next; none once every answer is in.
    virtual const DepartmentQuery* next() const = 0;
    virtual void takeRow(const pg_result* answer, int row) = 0;
    virtual void answered() = 0;
    virtual std::vector<InstrumentHistory> instruments() const = 0;

protected:
    InstrumentsQuestion() = default;
    InstrumentsQuestion(const InstrumentsQuestion&) = default;
    InstrumentsQuestion& operator=(const InstrumentsQuestion&) = default;
};
std::unique_ptr<InstrumentsQuestion> askInstruments();

// Every instrument the department has seen in a write, verify or compare, by the number it
// holds now; renumbering writes followed, so that a number no instrument holds any more is not
// listed.
std::vector<InstrumentHistory> departmentInstruments(const std::string& connection);
