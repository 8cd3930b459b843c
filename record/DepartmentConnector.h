#pragma once

#include "setup/HostLookup.h"

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct pg_conn;

// A connection to the department's record, closed with it.
using LibpqConnection = std::unique_ptr<pg_conn, void (*)(pg_conn*)>;

// Opens a connection to the department's record without ever waiting: the host names of the
// connection string (or of PGHOST) are looked up on threads of their own, as a network port's
// are, and libpq connects to the addresses found, given as hostaddr with host kept for the
// server certificate's check and the password file. A connection string that gives hostaddr or
// a Unix socket's folder needs no look-up; a host named only in a service file is libpq's to
// look up. Its owner waits on descriptor() as wantsToRead() and wantsToWrite() say, calls
// proceed() when it is ready (never before: libpq goes on with a connection only once its socket
// is ready), and keeps the time. It may have failed as soon as it is made.
class DepartmentConnector {
public:
    // connection: a libpq connection string or service=NAME.
    explicit DepartmentConnector(const std::string& connection);
    ~DepartmentConnector();
    DepartmentConnector(const DepartmentConnector&) = delete;
    DepartmentConnector& operator=(const DepartmentConnector&) = delete;

    int descriptor() const;
    bool wantsToRead() const;
    bool wantsToWrite() const;
    // Goes on as far as it can now.
    void proceed();

    bool lookingUp() const { return stage == Stage::lookingUp; }
    bool connected() const { return stage == Stage::connected; }
    bool failed() const { return stage == Stage::failed; }
    // Why it failed, in libpq's words.
    const std::string& failure() const { return failure_; }
    // The connection while it is being made (none during the look-up); once connected, the
    // connection, handed over.
    const pg_conn* connection() const { return conn.get(); }
    LibpqConnection take();

private:
    enum class Stage { lookingUp, connecting, connected, failed };
    // A host of the connection string, looked up unless it needs none.
    struct Host {
        std::string name;
        std::string port; // empty: the one port of the connection string, or none
        std::unique_ptr<HostLookup> lookup;
    };

    void connect();
    void pollConnection();
    void fail(std::string why);

    Stage stage = Stage::lookingUp;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<Host> hosts;
    LibpqConnection conn;
    bool pollsToWrite = false;
    std::string failure_;
};

// That the department's record has not answered within waited, in words that say how far it
// got: its host's name not looked up, the connection not taken, or taken and not answered.
// connecting: the connection being opened, if it is; else connected, the one open.
std::string unansweredReason(const DepartmentConnector* connecting, const pg_conn* connected,
                             std::chrono::seconds waited);
