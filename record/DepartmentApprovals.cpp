/*
 * Reads and writes approved setups and group changes in the department's PostgreSQL record through
 * libpq. Each query builder returns a statement with text parameters, paired with an *In function
 * that decodes the rows of its answer. The one-shot functions connect, run the statement through
 * run() and decode the result; the builders serve callers that send statements themselves. run()
 * turns known server error codes into Failure messages. Setup bytes travel as hex in both
 * directions.
 */
#include "record/DepartmentApprovals.h"

#include "record/DepartmentConnection.h"
#include "record/TransferHistory.h"
#include "setup/Failure.h"

#include <algorithm>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <string_view>

namespace {

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// Two approvals of the same group made at once compute the same next version; this SQLSTATE is how
// the record reports that clash.
constexpr std::string_view kUniqueViolation = "23505";

// approvalIn reads these columns by position 0 to 8; currentApprovalQuery appends the hex setup as
// column 9.
constexpr std::string_view kApprovalColumns =
    "group_name, version, setup_file, setup_sha256, approver_role, approver_user, host, "
    "extract(epoch FROM approved)::bigint, note";

// The server's reason without its severity, on one line.
std::string oneLineReason(const PGresult* result, PGconn* conn) {
    // The primary message comes from the result, or from the connection when there is no result.
    // Line breaks become spaces and trailing spaces are dropped.
    const char* primary =
        result != nullptr ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string message = primary != nullptr ? primary : PQerrorMessage(conn);
    std::ranges::replace(message, '\n', ' ');
    while (!message.empty() && message.back() == ' ')
        message.pop_back();
    return message;
}

// Runs the statement; throws Failure saying what stands in the way of doing what, the command's
// work ("approve setups").
Result run(PGconn* conn, const DepartmentQuery& query, std::string_view what) {
    // The pointers stay valid for the call because query.values outlives it. Every parameter goes
    // as text, and the result is asked for in text format (0).
    std::vector<const char*> pointers;
    for (const std::string& value : query.values)
        pointers.push_back(value.c_str());
    Result result(PQexecParams(conn, query.statement.c_str(), static_cast<int>(pointers.size()),
                               nullptr, pointers.data(), nullptr, nullptr, 0),
                  PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        return result;
    // Error codes not matched below fall through to the generic message.
    const char* code = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
    const std::string_view state = code != nullptr ? code : "";
    const std::string reason = " (" + oneLineReason(result.get(), conn) + ")";
    if (state == kInsufficientRight)
        throw Failure("the department's record refused: the user RECORD= in zenset.sys names may "
                      "not " +
                      std::string(what) + reason +
                      ": that needs the approver's role, which the benches lack (README: the "
                      "department's record)");
    if (state == kTablesMissing)
        throw Failure("the department's record has no approved setups yet" + reason +
                      ": the owner of its tables must run " + std::string(schemaFilePath()) +
                      " (schema version 3)");
    if (state == kUniqueViolation)
        throw Failure("another approval of the group was made at the same moment: approve again");
    throw Failure("the department's record: " + oneLineReason(result.get(), conn));
}

// Two lowercase digits per byte: the byte 0x3A becomes "3a".
std::string hex(std::string_view bytes) {
    static constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xf];
    }
    return text;
}

// Reads the lowercase hex that encode(..., 'hex') returns; a lone final digit is dropped. "3a"
// gives 3*16+10 = 58.
std::string fromHex(std::string_view text) {
    const auto digit = [](char c) {
        return c <= '9' ? c - '0' : c - 'a' + 10;
    };
    std::string bytes;
    for (std::size_t at = 0; at + 1 < text.size(); at += 2)
        bytes += static_cast<char>(digit(text[at]) * 16 + digit(text[at + 1]));
    return bytes;
}

// Column 1 is parsed with stoi and column 7, epoch seconds, with stoll; both throw on text that is
// not a number.
Approval approvalIn(const PGresult* result, int row) {
    const auto value = [&](int column) {
        return std::string(PQgetvalue(result, row, column));
    };
    return {value(0), std::stoi(value(1)),
            value(2), value(3),
            value(4), value(5),
            value(6), std::chrono::sys_seconds(std::chrono::seconds(std::stoll(value(7)))),
            value(8)};
}

} // namespace

// The version is computed in the INSERT as the group's highest plus one, so a group's first
// approval is version 1. RETURNING gives back the stored row, which is decoded as row 0.
Approval approveSetup(const std::string& connection, const SetupToApprove& setup) {
    const RecordConnection conn = connectToRecord(connection);
    const Result result = run(
        conn.get(),
        {"INSERT INTO mirafen_approvals (group_name, version, setup, setup_file, setup_sha256, "
         "approver_user, host, note) SELECT $1, coalesce(max(version), 0) + 1, decode($2, 'hex'), "
         "$3, $4, $5, $6, $7 FROM mirafen_approvals WHERE group_name = $1 RETURNING " +
             std::string(kApprovalColumns),
         {setup.group, hex(setup.setupText), setup.setupFile, setup.setupSha256, userName(),
          hostName(), setup.note}},
        "approve setups");
    return approvalIn(result.get(), 0);
}

// Sorted by group, then version.
DepartmentQuery approvalsQuery() {
    return {"SELECT " + std::string(kApprovalColumns) +
                " FROM mirafen_approvals ORDER BY group_name, version",
            {}};
}

std::vector<Approval> approvalsIn(const pg_result* answer) {
    std::vector<Approval> approvals;
    for (int row = 0; row < PQntuples(answer); ++row)
        approvals.push_back(approvalIn(answer, row));
    return approvals;
}

std::vector<Approval> departmentApprovals(const std::string& connection) {
    const RecordConnection conn = connectToRecord(connection);
    return approvalsIn(run(conn.get(), approvalsQuery(), "read the approved setups").get());
}

// Only the highest version of the group, plus the setup bytes as hex.
DepartmentQuery currentApprovalQuery(const std::string& group) {
    return {"SELECT " + std::string(kApprovalColumns) +
                ", encode(setup, 'hex') FROM mirafen_approvals WHERE group_name = $1 ORDER BY "
                "version DESC LIMIT 1",
            {group}};
}

// None when the group has no approval yet.
std::optional<ApprovedSetup> currentApprovalIn(const pg_result* answer) {
    if (PQntuples(answer) == 0)
        return std::nullopt;
    return ApprovedSetup{approvalIn(answer, 0), fromHex(PQgetvalue(answer, 0, 9))};
}

std::optional<ApprovedSetup> currentApproval(const std::string& connection,
                                             const std::string& group) {
    const RecordConnection conn = connectToRecord(connection);
    return currentApprovalIn(
        run(conn.get(), currentApprovalQuery(group), "read the approved setups").get());
}

// The serials go as a single text-array literal, each in double quotes: A1 and B2 give
// {"A1","B2"}. unnest then inserts one row per serial in a single statement.
void changeGroup(const std::string& connection, const std::string& group,
                 const std::vector<std::string>& serials, bool remove) {
    const RecordConnection conn = connectToRecord(connection);
    std::string statement = "INSERT INTO mirafen_group_changes (serial, group_name, change, "
                            "changer_user, host) SELECT unnest($1::text[]), $2, $3, $4, $5";
    std::string array = "{";
    for (const std::string& serial : serials)
        array += (array.size() == 1 ? "\"" : ",\"") + serial + "\"";
    run(conn.get(),
        {std::move(statement),
         {array + "}", group, remove ? "remove" : "add", userName(), hostName()}},
        "assign instruments to groups");
}

// Ordered by id, the order in which memberships replays them; changed is converted to microseconds
// since the epoch.
DepartmentQuery groupChangesQuery() {
    return {"SELECT serial, group_name, change, (extract(epoch FROM changed) * 1000000)::bigint "
            "FROM mirafen_group_changes ORDER BY id",
            {}};
}

// A change reading "remove" is a removal; anything else counts as an add.
std::vector<GroupChange> groupChangesIn(const pg_result* answer) {
    std::vector<GroupChange> changes;
    for (int row = 0; row < PQntuples(answer); ++row)
        changes.push_back({PQgetvalue(answer, row, 0), PQgetvalue(answer, row, 1),
                           std::string_view(PQgetvalue(answer, row, 2)) == "remove",
                           std::stoll(PQgetvalue(answer, row, 3))});
    return changes;
}

std::vector<GroupChange> departmentGroupChanges(const std::string& connection) {
    const RecordConnection conn = connectToRecord(connection);
    return groupChangesIn(run(conn.get(), groupChangesQuery(), "read the groups").get());
}
