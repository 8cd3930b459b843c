#pragma once

#include "record/DepartmentQueries.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Approved setups and the groups of instruments they are for, in the department's record
// (schema version 3): what a quality manager decides each group's instruments hold. Each call
// opens a connection of its own, as the department's queries do, and throws Failure with what
// to do: a role that may not approve or assign is told so, a record older than version 3 names
// the file its owner runs.

// One approved version of a group's setup.
struct Approval {
    std::string group;
    int version = 0;
    std::string setupFile;   // the file's name when it was approved
    std::string setupSha256; // as the record of transfers names the setup
    std::string approverRole;
    std::string approverUser;
    std::string host;
    std::chrono::sys_seconds approved; // by the server's clock
    std::string note;
};

// What a setup to approve is: the content of a new setup file holding it, whose digest names it.
struct SetupToApprove {
    std::string group;
    std::string setupText;
    std::string setupFile;
    std::string setupSha256;
    std::string note;
};

// Keeps the setup as the group's next version; returns that approval.
Approval approveSetup(const std::string& connection, const SetupToApprove& setup);

// Every approval, by group and version.
std::vector<Approval> departmentApprovals(const std::string& connection);
// Its statement, and the approvals in its whole answer, for a caller that sends it its own way.
DepartmentQuery approvalsQuery();
std::vector<Approval> approvalsIn(const pg_result* answer);

// The current approval of the group (its latest version) and the setup it holds; none when the
// group has none.
struct ApprovedSetup {
    Approval approval;
    std::string setupText;
};
std::optional<ApprovedSetup> currentApproval(const std::string& connection,
                                             const std::string& group);
DepartmentQuery currentApprovalQuery(const std::string& group);
std::optional<ApprovedSetup> currentApprovalIn(const pg_result* answer);

// One change of a group: the serial number the instrument held then added to or removed from it.
struct GroupChange {
    std::string serial;
    std::string group;
    bool removed = false;
    std::int64_t changed = 0; // microseconds since the epoch, by the server's clock
};

// Adds the instruments to the group (an instrument is in one group at a time: the last it was
// added to), or removes them from it.
void changeGroup(const std::string& connection, const std::string& group,
                 const std::vector<std::string>& serials, bool remove);

// Every change, in the order they were made.
std::vector<GroupChange> departmentGroupChanges(const std::string& connection);
DepartmentQuery groupChangesQuery();
std::vector<GroupChange> groupChangesIn(const pg_result* answer);
