/*
 * Moves queued transfer rows into the department's mirafen_transfers table over a non-blocking
 * connection, driven by its owner through advance. It runs from resting to connecting through
 * DepartmentConnector, then asks the schema's version and may send the schema's text. After that
 * it sends batches of up to rowsAStatement rows, staying ready between batches. Every failure goes
 * through fail, which closes everything, doubles the rest within 1 to 60 seconds and returns to
 * resting. Rows leave the queue only after the server has answered their INSERT, through
 * queue.confirm. news carries each new message once, for the owner to take.
 */
#include "record/DepartmentDelivery.h"

#include "record/DepartmentConnection.h"
#include "record/DepartmentSchema.h"
#include "record/DepartmentSchemaText.h"
#include "setup/Failure.h"

#include <algorithm>
#include <libpq-fe.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The rest after a failure begins at one second and doubles up to a minute: 1, 2, 4, 8, 16, 32 and
// then 60 seconds.
constexpr std::chrono::seconds kFirstRest = 1s;
constexpr std::chrono::seconds kLongestRest = 60s;
// How often a connection with nothing to deliver looks at the queue for new rows.
constexpr std::chrono::milliseconds kLookInterval = 1000ms;

constexpr std::string_view kUser = "the user RECORD= in zenset.sys names";

// Placeholders are numbered across rows. With N columns, the first row takes $1 to $N and the
// second row takes $N+1 to $2N. ON CONFLICT (id) DO NOTHING skips any row whose id the table
// already holds.
std::string insertStatement(std::size_t rows) {
    std::string text =
        "INSERT INTO mirafen_transfers (" + std::string(kDepartmentColumns) + ") VALUES ";
    for (std::size_t row = 0; row < rows; ++row) {
        text += row == 0 ? "(" : ", (";
        for (int column = 1; column <= kDepartmentColumnCount; ++column)
            text +=
                (column == 1 ? "$" : ", $") + std::to_string(row * kDepartmentColumnCount + column);
        text += ")";
    }
    return text + " ON CONFLICT (id) DO NOTHING";
}

// The parameters of one row, in the order of kDepartmentColumns.
void addParameters(const QueuedRow& queued, std::vector<std::string>& values) {
    // The order must match kDepartmentColumns: row.time fills two columns in a row, and the
    // sequence, converted to text, comes last.
    const TransferRow& row = queued.row;
    for (const std::string* value :
         {&queued.id, &row.time, &row.time, &row.program, &row.action, &row.device,
          &row.serialBefore, &row.serialAfter, &row.module, &row.firmware, &row.setupFile,
          &row.setupSha256, &row.result, &row.detail, &row.user, &row.host, &queued.version,
          &queued.made})
        values.push_back(*value);
    values.push_back(std::to_string(queued.sequence));
}

// A statement that failed for a while only: the connection, a conflict, the server's resources
// or an administrator's intervention; it is tried again later.
bool isPassing(std::string_view state) {
    // SQLSTATE classes 08 (connection), 40 (transaction rollback), 53 (insufficient resources) and
    // 57 (operator intervention) count as passing, as do 42P07 (duplicate table) and a result with
    // no SQLSTATE.
    return state.starts_with("08") || state.starts_with("40") || state.starts_with("53") ||
           state.starts_with("57") || state == "42P07" || state.empty();
}

} // namespace

DepartmentDelivery::DepartmentDelivery(std::string connection, std::string queuePath,
                                       std::size_t rowsAStatement)
    : connection(std::move(connection))
    , queue(std::move(queuePath))
    , rowsAStatement(rowsAStatement)
    , conn(nullptr, PQfinish) {}

DepartmentDelivery::~DepartmentDelivery() = default;

int DepartmentDelivery::descriptor() const {
    // While connecting, the connector's descriptor is used; otherwise libpq's socket, or -1 when
    // no connection is open.
    return phase == Phase::connecting ? connector->descriptor() : conn ? PQsocket(conn.get()) : -1;
}

bool DepartmentDelivery::wantsToRead() const {
    // Any open connection is always read, even while ready with nothing asked, so that a
    // connection the server closes is noticed.
    return phase == Phase::connecting ? connector->wantsToRead() : conn != nullptr;
}

bool DepartmentDelivery::wantsToWrite() const {
    return phase == Phase::connecting ? connector->wantsToWrite() : conn && pollsToWrite;
}

DepartmentDelivery::Clock::time_point DepartmentDelivery::nextCall() const {
    // Resting and ready wait for retryAt, which is the next attempt or the next look at the queue;
    // connecting and asking wait for the answer's deadline.
    return phase == Phase::resting || phase == Phase::ready ? retryAt : answerBy;
}

bool DepartmentDelivery::atRest() const {
    // Resting counts as at rest only once it is known whether the record is reachable; ready
    // counts only when no rows wait in the queue.
    return phase == Phase::resting ? reach_ != Reach::unknown
                                   : phase == Phase::ready && waiting == 0;
}

std::optional<std::string> DepartmentDelivery::takeNews() {
    // Each message is handed over once; the next call returns none until something new is said.
    return std::exchange(news, std::nullopt);
}

std::optional<std::string> DepartmentDelivery::unanswered(std::chrono::seconds waited) const {
    if (phase != Phase::connecting && phase != Phase::asking)
        return std::nullopt;
    return unansweredReason(connector.get(), conn.get(), waited);
}

void DepartmentDelivery::advance(Clock::time_point now) {
    try {
        switch (phase) {
        case Phase::resting:
            if (now >= retryAt)
                connect(now);
            break;
        case Phase::connecting:
            pollConnection(now);
            break;
        case Phase::asking:
            readResults(now);
            break;
        case Phase::ready:
            readResults(now);
            if (phase == Phase::ready && now >= retryAt)
                sendBatch(now);
            break;
        }
        // The deadline is checked after the step, so an answer read in this very call is not
        // failed; unanswered always has a reason in these two phases.
        if ((phase == Phase::connecting || phase == Phase::asking) && now >= answerBy)
            fail(now, *unanswered(kAnswerTime), false);
    } catch (const Failure& failure) {
        // The queue could not be read or written: its rows stay, and are tried again.
        fail(now, "the department's queue: " + std::string(failure.what()), false);
    }
}

void DepartmentDelivery::connect(Clock::time_point now) {
    // The queue is counted before the setting is checked, so atRest sees the rows that wait even
    // when the setting is refused.
    versionAnswered = false;
    lookAtQueue();
    if (auto fault = recordSettingFault(connection)) {
        fail(now, std::move(*fault), true);
        return;
    }
    connector = std::make_unique<DepartmentConnector>(connection);
    phase = Phase::connecting;
    answerBy = now + kAnswerTime;
    // The connector may already have failed, or may already be connected, when it is made, so its
    // state is taken at once.
    takeConnection(now);
}

void DepartmentDelivery::pollConnection(Clock::time_point now) {
    connector->proceed();
    takeConnection(now);
}

void DepartmentDelivery::takeConnection(Clock::time_point now) {
    if (connector->failed()) {
        const std::string message = connector->failure();
        // isConnectionRefusal decides whether the rest is marked refused or unreachable.
        fail(now, connectionFailure(message, connection), isConnectionRefusal(message));
    } else if (connector->connected()) {
        conn = connector->take();
        connector.reset();
        ask(now, Question::version);
    }
}

void DepartmentDelivery::ask(Clock::time_point now, Question asked) {
    question = asked;
    // Clearing the fault lets the first error of this question be the one that is kept.
    failure.reset();
    const bool sent =
        asked == Question::version
            ? send("SELECT max(version) AS version FROM mirafen_schema", {})
            : PQsendQuery(conn.get(), std::string(kDepartmentSchemaText).c_str()) == 1;
    if (!sent) {
        fail(now, connectionFailure(PQerrorMessage(conn.get()), connection), false);
        return;
    }
    phase = Phase::asking;
    answerBy = now + kAnswerTime;
    // PQflush returns 1 while data remains to be sent; the owner then waits to write until
    // readResults has flushed the rest.
    pollsToWrite = PQflush(conn.get()) == 1;
}

bool DepartmentDelivery::send(const std::string& statement,
                              const std::vector<std::string>& values) {
    std::vector<const char*> pointers;
    for (const std::string& value : values)
        pointers.push_back(value.c_str());
    // Every parameter is sent as text, with no types or lengths given, and the result is asked for
    // in text.
    return PQsendQueryParams(conn.get(), statement.c_str(), static_cast<int>(pointers.size()),
                             nullptr, pointers.data(), nullptr, nullptr, 0) == 1;
}

void DepartmentDelivery::sendBatch(Clock::time_point now) {
    failure.reset();
    question = Question::rows;
    sending = queue.oldest(rowsAStatement);
    // Lines that hold no row, and nothing else, leave without a statement.
    while (sending.rows.empty() && sending.to > sending.from) {
        confirmSent();
        sending = queue.oldest(rowsAStatement);
    }
    if (sending.rows.empty()) {
        // An empty queue resets the rest after failures and looks again after kLookInterval.
        waiting = 0;
        backoff = 0s;
        phase = Phase::ready;
        retryAt = now + kLookInterval;
        return;
    }
    std::vector<std::string> values;
    for (const QueuedRow& row : sending.rows)
        addParameters(row, values);
    if (!send(insertStatement(sending.rows.size()), values)) {
        fail(now, connectionFailure(PQerrorMessage(conn.get()), connection), false);
        return;
    }
    phase = Phase::asking;
    answerBy = now + kAnswerTime;
    pollsToWrite = PQflush(conn.get()) == 1;
}

void DepartmentDelivery::readResults(Clock::time_point now) {
    // Unsent data is flushed first; a negative answer from PQflush means the connection failed.
    if (pollsToWrite) {
        const int flushed = PQflush(conn.get());
        if (flushed < 0) {
            fail(now, connectionFailure(PQerrorMessage(conn.get()), connection), false);
            return;
        }
        pollsToWrite = flushed == 1;
    }
    // Input is consumed in the ready phase too, which is how a closed connection is found while
    // nothing is being asked.
    if (PQconsumeInput(conn.get()) == 0 || PQstatus(conn.get()) == CONNECTION_BAD) {
        fail(now, connectionFailure(PQerrorMessage(conn.get()), connection), false);
        return;
    }
    if (phase != Phase::asking)
        return;
    // Results are read only while they can be had without blocking; a null result means every
    // result of the question has arrived.
    while (PQisBusy(conn.get()) == 0) {
        PGresult* result = PQgetResult(conn.get());
        if (result == nullptr) {
            answered(now);
            return;
        }
        const ExecStatusType status = PQresultStatus(result);
        // The schema's text ends in the same question as the version's.
        if (status == PGRES_TUPLES_OK && PQntuples(result) == 1 &&
            PQfnumber(result, "version") == 0)
            version = PQgetisnull(result, 0, 0) ? 0 : std::atoi(PQgetvalue(result, 0, 0));
        // Only the first error is kept; later results are still read and cleared.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && !failure) {
            const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            // The server's reason without its severity and the statement's text it points into.
            const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
            failure = StatementFault{
                oneLine(primary != nullptr ? primary : PQresultErrorMessage(result), connection),
                state != nullptr ? state : ""};
        }
        PQclear(result);
    }
}

void DepartmentDelivery::answered(Clock::time_point now) {
    if (failure) {
        statementFailed(now);
        return;
    }
    switch (question) {
    case Question::version:
    case Question::schema:
        versionFound(now);
        break;
    case Question::rows:
        // Clearing lastSaid means a failure that comes back after a success is said again. The
        // confirmed rows leave the queue, and the next batch is sent at once.
        lastSaid.clear();
        confirmSent();
        lookAtQueue();
        backoff = 0s;
        sendBatch(now);
        break;
    }
}

void DepartmentDelivery::versionFound(Clock::time_point now) {
    reach_ = Reach::reachable;
    versionAnswered = true;
    // A version inside the known range lets the rows go. A higher one is refused. A lower one is
    // answered by sending the schema's text once. If the version is still low after that, the
    // failure is passing.
    if (version >= kTransfersSchemaVersion && version <= kDepartmentSchemaVersion) {
        sendBatch(now);
    } else if (version > kDepartmentSchemaVersion) {
        fail(now,
             "the department's record has schema version " + std::to_string(version) +
                 "; this program knows up to " + std::to_string(kDepartmentSchemaVersion) +
                 ": update it",
             true);
    } else if (!schemaTried) {
        schemaTried = true;
        ask(now, Question::schema);
    } else {
        fail(now, "the department's record still has schema version " + std::to_string(version),
             false);
    }
}

void DepartmentDelivery::statementFailed(Clock::time_point now) {
    const StatementFault fault = *failure;
    const std::string reason = " (" + fault.why + ")";
    const std::string file = " must run " + std::string(schemaFilePath()) + ", as the README shows";
    // Missing tables on the version question lead, once, to sending the schema's text with the
    // version taken as 0.
    if (question == Question::version && fault.state == kTablesMissing && !schemaTried) {
        version = 0;
        schemaTried = true;
        ask(now, Question::schema);
    } else if (isPassing(fault.state)) {
        fail(now,
             "the department's record could not take the rows now" + reason + "; they go later",
             false);
    } else if (question == Question::version) {
        fail(now,
             "the department's record does not show its schema's version to " + std::string(kUser) +
                 reason + ": its administrator must grant SELECT on mirafen_schema",
             true);
    } else if (question == Question::schema && version == 0) {
        fail(now,
             "the department's record has no tables, and " + std::string(kUser) +
                 " may not make them" + reason + ": an owner of the database" + file,
             true);
    } else if (question == Question::schema) {
        fail(now,
             "the department's record has schema version " + std::to_string(version) + ", and " +
                 std::string(kUser) + " may not bring it to version " +
                 std::to_string(kDepartmentSchemaVersion) + reason + ": the owner of its tables" +
                 file,
             true);
    } else {
        fail(now,
             "the department's record refused the rows" + reason +
                 (fault.state == kInsufficientRight
                      ? ": its administrator must grant " + std::string(kUser) +
                            " INSERT, SELECT on mirafen_transfers"
                      : ": ask its administrator"),
             true);
    }
}

void DepartmentDelivery::confirmSent() {
    // confirm returns how many lines in the span held no row; these are reported with both files'
    // paths.
    if (const std::size_t apart = queue.confirm(sending); apart > 0)
        say(std::to_string(apart) + (apart == 1 ? " line" : " lines") + " of " + queue.path() +
            " held no row; kept apart in " + queue.rejectedPath());
}

void DepartmentDelivery::fail(Clock::time_point now, std::string why, bool refused) {
    connector.reset();
    conn.reset();
    phase = Phase::resting;
    pollsToWrite = false;
    schemaTried = false;
    sending = {};
    // After a success the rest is 0, so doubling gives 0, which clamps to one second; from 32
    // seconds it doubles to 64, which clamps to 60.
    backoff = std::clamp(backoff * 2, kFirstRest, kLongestRest);
    retryAt = now + backoff;
    reach_ = refused ? Reach::refused : Reach::unreachable;
    try {
        // A queue that cannot be read here is reported through advance's catch, or on the next
        // attempt; swallowing it keeps fail from throwing.
        lookAtQueue();
    } catch (const Failure&) {
        // Said already, or said at the next try.
    }
    say(std::move(why));
}

void DepartmentDelivery::say(std::string why) {
    // A message equal to the last one said is not repeated; a new one replaces any news not yet
    // taken.
    if (why != lastSaid) {
        news = why;
        lastSaid = std::move(why);
    }
}

std::size_t DepartmentDelivery::lookAtQueue() {
    // Keeps waiting current, which atRest relies on.
    return waiting = queue.waiting();
}
