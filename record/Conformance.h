#pragma once

#include "record/DepartmentApprovals.h"
#include "record/DepartmentQueries.h"
#include "record/TransferRow.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether each instrument of a group holds the setup approved for the group: its last write,
// verify or compare since it joined the group, whichever came last, against the group's
// approved versions.

enum class ConformanceStatus {
    conforms, // the last was with the group's current approved setup, and succeeded
    outdated, // with an earlier approved version of the group, and succeeded
    differs,  // with another setup, or it failed, was cancelled or interrupted
    unknown,  // nothing since it joined the group, or the group has no approved setup
};
std::string_view statusName(ConformanceStatus status);

struct InstrumentConformance {
    std::string serial; // the number it holds now
    std::string group;
    ConformanceStatus status = ConformanceStatus::unknown;
    // The group's approved version it holds (none: none of them), and the current one (0: none).
    std::optional<int> version;
    int currentVersion = 0;
    // The row behind the status; none for unknown.
    std::optional<TransferRow> behind;
};

// Each instrument in a group now, by group and serial number. The changes' serial numbers are
// followed through renumbering to the numbers the instruments hold now.
std::vector<InstrumentConformance> conformance(const std::vector<InstrumentHistory>& instruments,
                                               const std::vector<GroupChange>& changes,
                                               const std::vector<Approval>& approvals);

// The group the instrument that holds serial now is in; none when it is in none.
std::optional<std::string> groupOf(const std::string& serial,
                                   const std::vector<InstrumentHistory>& instruments,
                                   const std::vector<GroupChange>& changes);
