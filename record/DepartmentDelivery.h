#pragma once

#include "record/DepartmentConnector.h"
#include "record/DepartmentQueue.h"
#include "setup/Pollable.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

// Delivers the rows of the department's queue to the department's record, oldest first, on
// libpq's asynchronous connection, so that it never blocks its front end. It has no timers and
// never sleeps: its driver watches its descriptor (the host name's look-up, then the connection)
// as a Pollable, and each call advances it. On each
// connection it first reads the schema's version, and makes or migrates the tables only where
// they are missing or older (which needs an owner's rights: a bench needs INSERT and SELECT). A
// row leaves the queue once the server has confirmed it. A connection that fails or is lost is
// tried again later, after 1, 2, 4 ... up to 60 seconds, and after 1 s again once rows went.
class DepartmentDelivery : public Pollable {
public:
    // Rows a statement carries: few statements, each well within the server's limit of 65,535
    // parameters.
    static constexpr std::size_t kRowsAStatement = 1000;
    // How long a connection or a statement may go unanswered before the server counts as away:
    // a connection to a host that is gone hears nothing, not even a refusal.
    static constexpr std::chrono::seconds kAnswerTime{20};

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
        refused,     // the server answered and refused: a password, the database, a permission,
                     // the schema
    };
    Reach reach() const { return reach_; }
    // The last connection got as far as the schema's version: the record is there, whatever
    // became of the rows.
    bool answered() const { return versionAnswered; }
    // The rows waiting in the queue, as last seen.
    std::size_t waitingRows() const { return waiting; }
    // Counts them now (on from the last count); throws Failure when the queue cannot be read.
    std::size_t lookAtQueue();
    // Nothing to do before the next try: connected with an empty queue, or resting after a failure.
    bool atRest() const;
    // Why the record cannot be reached or refuses, or what became of lines of the queue that
    // hold no row: one line that says what to do, without the connection string; each once,
    // until rows are delivered again.
    std::optional<std::string> takeNews();
    // While it waits for the server: that the server has not answered for waited, in words that
    // say whether it took the connection. None when it waits for nothing.
    std::optional<std::string> unanswered(std::chrono::seconds waited) const;

private:
    enum class Phase { resting, connecting, asking, ready };
    // What the statement being answered asks.
    enum class Question { version, schema, rows };

    void connect(Clock::time_point now);
    void pollConnection(Clock::time_point now);
    // Goes on once the connector has connected or failed.
    void takeConnection(Clock::time_point now);
    void ask(Clock::time_point now, Question question);
    void sendBatch(Clock::time_point now);
    bool send(const std::string& statement, const std::vector<std::string>& values);
    void readResults(Clock::time_point now);
    void answered(Clock::time_point now);
    void confirmSent();
    void versionFound(Clock::time_point now);
    void statementFailed(Clock::time_point now);
    void fail(Clock::time_point now, std::string why, bool refused);
    void say(std::string news);

    std::string connection;
    DepartmentQueue queue;
    std::size_t rowsAStatement;
    std::unique_ptr<DepartmentConnector> connector;
    LibpqConnection conn;
    Phase phase = Phase::resting;
    Question question = Question::version;
    bool pollsToWrite = false;
    bool schemaTried = false;
    bool versionAnswered = false;
    int version = 0; // the schema's, as last answered; 0 without tables
    QueuedBatch sending;
    struct StatementFault {
        std::string why;
        std::string state; // SQLSTATE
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
