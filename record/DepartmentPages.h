#pragma once

#include "record/DepartmentConnector.h"
#include "record/DepartmentQueries.h"
#include "setup/Pollable.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// The whole answer to a statement.
using DepartmentAnswer = std::unique_ptr<pg_result, void (*)(pg_result*)>;

// Questions to the department's record for a window that never waits on the server: any
// statement, whose whole answer comes back, or the rows newest first, a page at a time, for a
// window that shows them as it scrolls. One connection, opened without waiting when the first
// question is asked and kept open while this lives, one question at a time. Its driver drives
// it as a Pollable; a connection or a question unanswered within the answer time counts as a
// server that does not answer.
class DepartmentPages : public Pollable {
public:
    static constexpr std::chrono::seconds kAnswerTime{10};

    // connection: a libpq connection string or service=NAME.
    explicit DepartmentPages(std::string connection);
    ~DepartmentPages() override;
    DepartmentPages(const DepartmentPages&) = delete;
    DepartmentPages& operator=(const DepartmentPages&) = delete;

    // Asks the statement; a question asked before and not yet answered is forgotten. Its answer
    // is a result, its rows or the failure that says the record has no tables yet
    // (isEmptyRecord), or a failure.
    void ask(TimePoint now, DepartmentQuery query);
    // Asks for the count rows before after (none: the newest) whose serial number before or
    // after holds serialPart, in any case; a question asked before and not yet answered is
    // forgotten. Its answer is a page or a failure.
    void ask(TimePoint now, const std::optional<std::string>& after, const std::string& serialPart,
             std::size_t count);
    // A question waits for its answer.
    bool asking() const { return wanted.has_value() || sent.has_value(); }
    // The answer to the last question, once it came: its page or its whole answer, or why there
    // is none, in one line without the connection string.
    std::optional<DepartmentPage> takePage();
    DepartmentAnswer takeAnswer() { return std::move(answer); }
    std::optional<std::string> takeFailure();

    int descriptor() const override;
    bool wantsToRead() const override;
    bool wantsToWrite() const override;
    TimePoint nextCall() const override;
    void readable(TimePoint now) override { advance(now); }
    void writable(TimePoint now) override { advance(now); }
    void timePassed(TimePoint now) override;

private:
    void advance(TimePoint now);
    // Goes on once the connector has connected or failed.
    void takeConnection(TimePoint now);
    void send(TimePoint now);
    void readAnswer();
    void answered();
    void fail(std::string why);

    std::string connection;
    std::unique_ptr<DepartmentConnector> connector;
    LibpqConnection conn;
    bool pollsToWrite = false;
    // The question to send next, and the one sent, whose answer is kept only while no other is
    // wanted.
    std::optional<DepartmentQuery> wanted;
    std::optional<DepartmentQuery> sent;
    DepartmentAnswer result{nullptr, nullptr};
    std::optional<std::string> answerFailure;
    TimePoint answerBy = TimePoint::max();
    DepartmentAnswer answer{nullptr, nullptr};
    std::optional<std::string> failure;
    // The rows a page asked for.
    std::size_t pageCount = 0;
};
