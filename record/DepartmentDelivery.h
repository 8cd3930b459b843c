#pragma once

#include "record/DepartmentConnector.h"
#include "setup/Pollable.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>

// Delivers the rows of the department's queue to the department's record, oldest first, on
// libpq's asynchronous connection, so that it never blocks its front end. It has no timers and
// never sleeps: its driver watches its descriptor (the host name's look-up, then the connection)
// as a Pollable, and each call advances it. A row leaves
// the queue once the server has confirmed it. A connection that fails or is lost is tried again
// later, sooner at first and then less often.
class DepartmentDelivery : public Pollable {
public:
    // Rows a statement carries: few statements (and few rewrites of the queue), each well within
    // the server's limit of 65,535 parameters.
    static constexpr std::size_t kRowsAStatement = 1000;

    // connection: a libpq connection string or service=NAME; queuePath: the department's queue.
    DepartmentDelivery(std::string connection, std::string queuePath,
                       std::size_t rowsAStatement = kRowsAStatement);
    ~DepartmentDelivery();
    DepartmentDelivery(const DepartmentDelivery&) = delete;
    DepartmentDelivery& operator=(const DepartmentDelivery&) = delete;

    // The look-up's or the connection's descriptor; -1 while there is none.
    int descriptor() const override;
    bool wantsToRead() const override;
    bool wantsToWrite() const override;
    // When advance wants to be called whatever the socket does: to look at the queue again, to
    // try again, or to give up waiting for an answer.
    TimePoint nextCall() const override;
    void readable(TimePoint now) override { advance(now); }
    void writable(TimePoint now) override { advance(now); }
    void timePassed(TimePoint now) override {
        if (now >= nextCall())
            advance(now);
    }
    void advance(Clock::time_point now);

    enum class Reach {
        unknown,     // not tried yet
        reachable,   // connected: rows are delivered as they come
        unreachable, // no answer, or the connection was lost
        refused,     // the server answered and refused: a password, the database, a permission
    };
    Reach reach() const { return reach_; }
    // The rows waiting in the queue, as last seen.
    std::size_t waitingRows() const { return waiting; }
    // Nothing to do before the next try: connected with an empty queue, or resting after a failure.
    bool atRest() const;
    // Why the record cannot be reached or refuses, in one line without the connection string;
    // each reason once, until rows are delivered again.
    std::optional<std::string> takeNews();

private:
    enum class Phase { resting, connecting, sending, ready };

    void connect(Clock::time_point now);
    void pollConnection(Clock::time_point now);
    void sendBatch(Clock::time_point now);
    void readResults(Clock::time_point now);
    void statementAnswered(Clock::time_point now);
    void fail(Clock::time_point now, std::string why, bool refused);
    void lookAtQueue();

    std::string connection;
    std::string queuePath;
    std::size_t rowsAStatement;
    std::unique_ptr<DepartmentConnector> connector;
    DepartmentConnection conn;
    Phase phase = Phase::resting;
    bool pollsToWrite = false;
    bool schemaMade = false;
    std::set<std::string> sending;
    struct StatementFault {
        std::string why;
        bool refused;
    };
    std::optional<StatementFault> failure; // of the statement being answered
    Clock::time_point retryAt{};
    Clock::time_point answerBy{};
    std::chrono::seconds backoff{0};
    Reach reach_ = Reach::unknown;
    std::size_t waiting = 0;
    std::string lastSaid;
    std::optional<std::string> news;
};
