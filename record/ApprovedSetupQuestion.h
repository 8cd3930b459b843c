#pragma once

#include "record/Conformance.h"
#include "record/DepartmentApprovals.h"
#include "record/DepartmentQueries.h"

#include <memory>
#include <optional>
#include <string>

// What the record says of one instrument: its group, the group's current approved setup and
// whether the instrument holds it.
struct InstrumentApproval {
    std::string serial;
    std::optional<std::string> group;
    std::optional<ApprovedSetup> approved;
    std::optional<InstrumentConformance> status;
};

// Asks it one statement after another, for a front end that sends each on a connection its own
// loop drives: next()'s whole answer goes to take(), until next() has none.
class ApprovedSetupQuestion {
public:
    explicit ApprovedSetupQuestion(std::string serial);

    const std::string& serial() const { return found_.serial; }
    // The statement to send next; none once found() is complete.
    const DepartmentQuery* next() const;
    // The answer to next(); false when it holds none (the record failed it), which ends the
    // question.
    bool take(const pg_result* answer);
    const InstrumentApproval& found() const { return found_; }

private:
    enum class Step { instruments, groupChanges, currentApproval, approvals, done };

    void ask(Step step, DepartmentQuery query);

    InstrumentApproval found_;
    Step step = Step::instruments;
    std::optional<DepartmentQuery> query;
    std::unique_ptr<InstrumentsQuestion> instrumentsQuestion = askInstruments();
    std::vector<InstrumentHistory> instruments;
    std::vector<GroupChange> changes;
};
