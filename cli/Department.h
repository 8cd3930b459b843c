#pragma once

#include "config/ProgramSettings.h"

#include <optional>
#include <ostream>
#include <set>
#include <string>

// The department's record in one run of mirafen-cli: what waits in the department's queue is
// delivered once, for a moment (at most about two seconds, waiting on the connection), before a
// command asks the record or else before the program exits; what is left waits for the next
// run. Why the record could not be reached or refused, and how many rows wait, is said once.
class DepartmentRun {
public:
    DepartmentRun(const ProgramSettings& settings, std::ostream& err);

    // For the commands that ask the record: RECORD= in zenset.sys, with what waits delivered
    // first so that the answer holds this bench's rows too. Throws Failure when zenset.sys names
    // none, when it cannot be used (a password in it), or when the record could not be reached;
    // that reason is not said again.
    std::string recordToAsk();
    // Before the program exits: delivers what waits unless that was done, and says on err what
    // was not said yet and how many rows wait.
    void finish();

private:
    // Whether the record answered.
    bool deliver(const std::string& record);
    void sayOnce(const std::string& news);

    const ProgramSettings& settings;
    std::ostream& err;
    bool delivered = false;
    std::size_t waiting = 0;
    std::optional<std::string> news;
    std::set<std::string> said;
};
