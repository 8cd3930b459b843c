/*
 * Runs one question at a time on a libpq connection that is opened without blocking. ask stores
 * the question as wanted and makes a connector when there is neither a connection nor a connector;
 * takeConnection then hands the finished connection over and sends. advance, called by the driver
 * on readiness, flushes, reads and finishes each answer, then sends a question that waited behind
 * it. answerBy bounds both the connecting and each answer. fail drops the connection, so the next
 * ask opens a new one.
 */
#include "record/DepartmentPages.h"

#include "record/DepartmentConnection.h"

#include <libpq-fe.h>

DepartmentPages::DepartmentPages(std::string connection)
    : connection(std::move(connection))
    , conn(nullptr, PQfinish) {}

DepartmentPages::~DepartmentPages() = default;

void DepartmentPages::ask(TimePoint now, const std::optional<std::string>& after,
                          const std::string& serialPart, std::size_t count) {
    // takePage passes pageCount to departmentPageIn, which tells a full page from the last by it.
    pageCount = count;
    ask(now, departmentPageQuery(after, serialPart, count));
}

void DepartmentPages::ask(TimePoint now, DepartmentQuery query) {
    wanted = std::move(query);
    answer.reset();
    failure.reset();
    // While a question is sent and unanswered, the new one stays in wanted: advance sends it once
    // the old answer has been read, and answered discards that old answer. While the connector is
    // still working, takeConnection sends it.
    if (conn && !sent)
        send(now);
    else if (!conn && !connector) {
        // A setting that cannot work fails at once, without making a connector.
        if (auto fault = recordSettingFault(connection)) {
            fail(std::move(*fault));
            return;
        }
        connector = std::make_unique<DepartmentConnector>(connection);
        answerBy = now + kAnswerTime;
        takeConnection(now);
    }
}

std::optional<DepartmentPage> DepartmentPages::takePage() {
    const DepartmentAnswer taken = takeAnswer();
    if (!taken)
        return std::nullopt;
    // An answer that is not TUPLES_OK can only be the isEmptyRecord failure that readAnswer kept
    // as a result: it reads as a page without rows and without next.
    return PQresultStatus(taken.get()) == PGRES_TUPLES_OK ? departmentPageIn(taken.get(), pageCount)
                                                          : DepartmentPage{};
}

std::optional<std::string> DepartmentPages::takeFailure() {
    return std::exchange(failure, std::nullopt);
}

int DepartmentPages::descriptor() const {
    return connector ? connector->descriptor() : conn ? PQsocket(conn.get()) : -1;
}

bool DepartmentPages::wantsToRead() const {
    return connector ? connector->wantsToRead() : conn != nullptr;
}

bool DepartmentPages::wantsToWrite() const {
    return connector ? connector->wantsToWrite() : conn && pollsToWrite;
}

DepartmentPages::TimePoint DepartmentPages::nextCall() const {
    // A question that is only wanted waits either for the connector or for a sent question, and
    // both of those are timed.
    return connector || sent ? answerBy : TimePoint::max();
}

void DepartmentPages::timePassed(TimePoint now) {
    // Once the answer time has passed, the connection is dropped like any failure; a waiting
    // question then reports the reason through takeFailure.
    if (now >= nextCall())
        fail(unansweredReason(connector.get(), conn.get(), kAnswerTime));
}

void DepartmentPages::advance(TimePoint now) {
    if (connector) {
        connector->proceed();
        takeConnection(now);
        return;
    }
    if (!conn)
        return;
    if (pollsToWrite) {
        // PQflush returns 1 while data is still queued, 0 once all is sent and a negative number
        // on failure; the wait to write lasts only while it returns 1.
        const int flushed = PQflush(conn.get());
        pollsToWrite = flushed == 1;
        if (flushed < 0) {
            fail(connectionFailure(PQerrorMessage(conn.get()), connection));
            return;
        }
    }
    if (PQconsumeInput(conn.get()) == 0 || PQstatus(conn.get()) == CONNECTION_BAD) {
        fail(connectionFailure(PQerrorMessage(conn.get()), connection));
        return;
    }
    readAnswer();
    // Sends the question that waited behind the answer just read.
    if (!sent && wanted)
        send(now);
}

void DepartmentPages::takeConnection(TimePoint now) {
    if (connector->failed()) {
        fail(connectionFailure(connector->failure(), connection));
        return;
    }
    if (!connector->connected())
        return;
    conn = connector->take();
    // With the connector gone, descriptor and the wants switch to the connection's socket.
    connector.reset();
    if (wanted)
        send(now);
}

void DepartmentPages::send(TimePoint now) {
    sent = std::move(wanted);
    wanted.reset();
    // Cleared so that no part of an earlier answer mixes into this one.
    result.reset();
    answerFailure.reset();
    std::vector<const char*> values;
    // The pointers point into sent->values, which outlives the call; the types are left to the
    // server, and every value goes as text.
    for (const std::string& value : sent->values)
        values.push_back(value.c_str());
    if (PQsendQueryParams(conn.get(), sent->statement.c_str(), static_cast<int>(values.size()),
                          nullptr, values.data(), nullptr, nullptr, 0) != 1) {
        fail(connectionFailure(PQerrorMessage(conn.get()), connection));
        return;
    }
    answerBy = now + kAnswerTime;
    const int flushed = PQflush(conn.get());
    pollsToWrite = flushed == 1;
    if (flushed < 0)
        fail(connectionFailure(PQerrorMessage(conn.get()), connection));
}

void DepartmentPages::readAnswer() {
    // PQisBusy returning 0 means PQgetResult will not block; a null result ends the statement.
    // While it is busy the loop stops, and the next readable call goes on.
    while (sent && PQisBusy(conn.get()) == 0) {
        DepartmentAnswer taken(PQgetResult(conn.get()), PQclear);
        if (!taken) {
            answered();
            return;
        }
        // The missing-tables failure is kept as a result so the caller can read it; of other
        // failures, only the first message is kept.
        if (PQresultStatus(taken.get()) == PGRES_TUPLES_OK || isEmptyRecord(taken.get()))
            result = std::move(taken);
        else if (!answerFailure)
            answerFailure = oneLine(PQresultErrorMessage(taken.get()), connection);
    }
}

void DepartmentPages::answered() {
    sent.reset();
    if (wanted)
        return; // a question asked since: its answer is the one wanted
    // A statement that ended without a result and without an error counts as no answer.
    if (answerFailure || !result)
        failure = answerFailure.value_or("the department's record gave no answer");
    else
        answer = std::move(result);
    answerBy = TimePoint::max();
}

void DepartmentPages::fail(std::string why) {
    connector.reset();
    conn.reset();
    pollsToWrite = false;
    answerBy = TimePoint::max();
    // A failure is only reported while a question waits; a dropped idle connection says nothing.
    if (asking()) {
        failure = std::move(why);
        answer.reset();
    }
    wanted.reset();
    sent.reset();
}
