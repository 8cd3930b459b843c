/*
 * Finds, for one serial number, the instrument's group, the group's current approval and the
 * instrument's conformance, by a chain of database queries asked one at a time. The caller sends
 * next(), hands each result to take(), and take reads it and sets up the following query. The
 * steps run in order: instruments, which may take several queries, then group changes, current
 * approval, approvals and done. A result without rows outside the instruments step ends the chain,
 * and take then returns false.
 */
#include "record/ApprovedSetupQuestion.h"

#include <libpq-fe.h>

ApprovedSetupQuestion::ApprovedSetupQuestion(std::string serial)
    : found_{std::move(serial), {}, {}, {}} {}

const DepartmentQuery* ApprovedSetupQuestion::next() const {
    // During the instruments step the query comes from instrumentsQuestion; after that it is the
    // held query, and null once done.
    return step == Step::instruments ? instrumentsQuestion->next() : query ? &*query : nullptr;
}

void ApprovedSetupQuestion::ask(Step next, DepartmentQuery statement) {
    step = next;
    query = std::move(statement);
}

bool ApprovedSetupQuestion::take(const pg_result* answer) {
    const bool rows = PQresultStatus(answer) == PGRES_TUPLES_OK;
    // A record without tables yet has seen no instrument, as the command line counts it.
    if (step == Step::instruments && (rows || isEmptyRecord(answer))) {
        for (int row = 0; rows && row < PQntuples(answer); ++row)
            instrumentsQuestion->takeRow(answer, row);
        instrumentsQuestion->answered();
        // The instruments question may need further queries, so the chain moves on only once it
        // has none left.
        if (!instrumentsQuestion->next()) {
            instruments = instrumentsQuestion->instruments();
            ask(Step::groupChanges, groupChangesQuery());
        }
        return true;
    }
    if (!rows) {
        step = Step::done;
        query.reset();
        return false;
    }
    switch (step) {
    case Step::groupChanges:
        changes = groupChangesIn(answer);
        found_.group = groupOf(found_.serial, instruments, changes);
        // With no group found, the chain ends at once, leaving the approval and status empty.
        if (found_.group)
            ask(Step::currentApproval, currentApprovalQuery(*found_.group));
        else
            ask(Step::done, {});
        break;
    case Step::currentApproval:
        found_.approved = currentApprovalIn(answer);
        ask(Step::approvals, approvalsQuery());
        break;
    case Step::approvals:
        // Status is kept only for the entry matching the serial; it stays empty when none matches,
        // and the last match wins when there are several.
        for (InstrumentConformance& instrument :
             conformance(instruments, changes, approvalsIn(answer)))
            if (instrument.serial == found_.serial)
                found_.status = std::move(instrument);
        ask(Step::done, {});
        break;
    case Step::instruments:
    case Step::done:
        break;
    }
    // Clearing the query at done makes next() return null, which ends the caller's loop.
    if (step == Step::done)
        query.reset();
    return true;
}
