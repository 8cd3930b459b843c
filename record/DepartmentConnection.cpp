/*
 * Checks the RECORD= setting, opens blocking connections for the command line's questions, and
 * turns libpq's messages into one-line advice. recordSettingFault parses the setting with
 * PQconninfoParse and rejects one that does not parse or that carries a non-empty password.
 * connectToRecord runs that check first, then connects through ConnectionKeywords with five
 * seconds to connect, and throws connectionFailure's text when no connection is made.
 * connectionFailure and isConnectionRefusal sort messages by the phrases they contain. Every
 * message passes through oneLine, which puts "RECORD" wherever the connection string itself would
 * appear.
 */
#include "record/DepartmentConnection.h"

#include "setup/Failure.h"

#include <algorithm>
#include <libpq-fe.h>

namespace {

// The places named whenever a password is in question, shared by the refusal of a password in
// RECORD= and by the messages of a failed connection.
constexpr std::string_view kPasswordPlaces =
    "~/.pgpass (or the file PGPASSFILE names) or a service file (~/.pg_service.conf, or the "
    "file PGSERVICEFILE names)";

bool mentions(std::string_view message, std::string_view text) {
    return message.find(text) != std::string_view::npos;
}

// libpq found no service of that name, or not the service file named.
bool namesNoService(std::string_view message) {
    // Either wording counts: one naming the definition of a service, or one naming a service file
    // together with "not found".
    return mentions(message, "definition of service") ||
           (mentions(message, "service file") && mentions(message, "not found"));
}

} // namespace

std::optional<std::string> recordSettingFault(const std::string& connection) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
    // A null result means the string did not parse; libpq may also return an error text, which is
    // copied into the message and then released with PQfreemem.
    if (options == nullptr) {
        std::string why = "RECORD= in zenset.sys is no libpq connection string";
        if (error != nullptr) {
            why += " (" + oneLine(error, connection) + ")";
            PQfreemem(error);
        }
        return why + ": write it as host=NAME dbname=NAME user=NAME, or service=NAME";
    }
    // Only a password keyword with a non-empty value makes the setting unusable; a null or empty
    // value is ignored.
    bool password = false;
    for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option)
        password = password || (std::string_view(option->keyword) == "password" &&
                                option->val != nullptr && *option->val != '\0');
    PQconninfoFree(options);
    if (password)
        return "RECORD= in zenset.sys holds a password, which is not used: take it out, and keep "
               "it in " +
               std::string(kPasswordPlaces) + ", where only its user can read it";
    return std::nullopt;
}

void refuseUnusableRecord(const std::string& connection) {
    if (auto fault = recordSettingFault(connection))
        throw Failure(std::move(*fault));
}

// settings points into this object's own copies of the strings, so the object must outlive the
// connect call that reads names() and values(); that is why copying is deleted.
ConnectionKeywords::ConnectionKeywords(const std::string& connection,
                                       std::chrono::seconds connectTime)
    : connection(connection)
    , connectTime(std::to_string(connectTime.count()))
    , keywords{"dbname", "connect_timeout", nullptr}
    , settings{this->connection.c_str(), this->connectTime.c_str(), nullptr} {}

// The replacement processor drops every notice, and it stays in place for the life of the
// connection.
void silenceNotices(pg_conn* conn) {
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
}

bool isConnectionRefusal(std::string_view message) {
    return mentions(message, "FATAL:") || mentions(message, "no password supplied") ||
           namesNoService(message);
}

std::string connectionFailure(std::string_view message, const std::string& connection) {
    const std::string reason = oneLine(std::string(message), connection);
    // The order matters: "no password supplied" and "password authentication failed" would also
    // pass isConnectionRefusal, which matches "FATAL:", so they are tested first to give their
    // more precise advice.
    if (mentions(reason, "no password supplied"))
        return "the department's record asks for a password and none was found (" + reason +
               "): keep it in " + std::string(kPasswordPlaces) +
               ", for the user RECORD= in zenset.sys names";
    if (namesNoService(reason))
        return "the department's record names a service that was not found (" + reason +
               "): libpq looks in ~/.pg_service.conf, the file PGSERVICEFILE names and "
               "pg_service.conf in PGSYSCONFDIR or /etc/postgresql-common; check service= in "
               "RECORD= in zenset.sys";
    if (mentions(reason, "password authentication failed"))
        return "the department's record refused the password (" + reason +
               "): check the password for this user in " + std::string(kPasswordPlaces);
    if (isConnectionRefusal(reason))
        return "the department's record refused the connection (" + reason +
               "): check RECORD= in zenset.sys, or ask the record's administrator";
    // Anything not recognised as the server's own refusal is reported as a server that was not
    // reached.
    return "the department's record could not be reached (" + reason +
           "): check RECORD= in zenset.sys and that the server is up; the rows go once it answers";
}

std::string oneLine(std::string message, const std::string& connection) {
    // Each occurrence of the connection string becomes "RECORD". An empty connection string is
    // skipped, because it would match at every position. Newlines and tabs then become spaces, and
    // trailing spaces are dropped, since libpq's messages end in a newline.
    for (std::size_t at = message.find(connection); !connection.empty() && at != std::string::npos;
         at = message.find(connection))
        message.replace(at, connection.size(), "RECORD");
    std::ranges::replace(message, '\n', ' ');
    std::ranges::replace(message, '\t', ' ');
    while (!message.empty() && message.back() == ' ')
        message.pop_back();
    return message;
}

RecordConnection connectToRecord(const std::string& connection) {
    refuseUnusableRecord(connection);
    const ConnectionKeywords keywords(connection, std::chrono::seconds(5));
    // expand_dbname 1 lets the whole string, given as dbname, stand as a connection string; a null
    // result is reported as out of memory.
    RecordConnection conn(PQconnectdbParams(keywords.names(), keywords.values(), 1), PQfinish);
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK)
        throw Failure(
            connectionFailure(conn ? PQerrorMessage(conn.get()) : "out of memory", connection));
    // Notices are silenced only once the connection is known to be good.
    silenceNotices(conn.get());
    return conn;
}

std::string_view schemaFilePath() {
    // The path is fixed at build time by the MIRAFEN_RECORD_SCHEMA_FILE macro.
    return MIRAFEN_RECORD_SCHEMA_FILE;
}
