#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct pg_conn;

// The SQLSTATEs the record's messages tell apart.
inline constexpr std::string_view kTablesMissing = "42P01";
inline constexpr std::string_view kInsufficientRight = "42501";
// Where the package puts the schema's SQL file, which an owner of the tables runs.
std::string_view schemaFilePath();

// How the delivery and the queries reach the department's record that RECORD= in zenset.sys
// names (a libpq connection string or service=NAME), and how they say what stands in the way:
// each message one line that says what to do, without the connection string.

// Why RECORD= cannot be used as it stands: it is no connection string, or it holds a password,
// which is refused for every use. None when it can.
std::optional<std::string> recordSettingFault(const std::string& connection);
// Throws Failure with recordSettingFault's message.
void refuseUnusableRecord(const std::string& connection);

// The keywords and values a connection is opened with (PQconnectStartParams or
// PQconnectdbParams, expand_dbname 1): the connection string where a database name would stand,
// and the wait to connect after it, so that it holds whatever the string says.
class ConnectionKeywords {
public:
    ConnectionKeywords(const std::string& connection, std::chrono::seconds connectTime);
    ConnectionKeywords(const ConnectionKeywords&) = delete;
    ConnectionKeywords& operator=(const ConnectionKeywords&) = delete;
    const char* const* names() const { return keywords.data(); }
    const char* const* values() const { return settings.data(); }

private:
    std::string connection;
    std::string connectTime;
    std::array<const char*, 3> keywords{};
    std::array<const char*, 3> settings{};
};

// Keeps the server's notices ("relation ... already exists, skipping") off standard error.
void silenceNotices(pg_conn* conn);

// A connection that could not be made, from libpq's message: the server's own reason and what
// to do (where libpq looks for passwords and services, RECORD= in zenset.sys).
std::string connectionFailure(std::string_view message, const std::string& connection);
// Whether the server took the connection and said no, as against one it could not reach.
bool isConnectionRefusal(std::string_view message);

// libpq's message on one line, without the connection string should it name it.
std::string oneLine(std::string message, const std::string& connection);

using RecordConnection = std::unique_ptr<pg_conn, void (*)(pg_conn*)>;
// A blocking connection for the command line's questions, given a few seconds to connect, its
// notices silenced. Throws Failure with connectionFailure's message when none is made.
RecordConnection connectToRecord(const std::string& connection);
