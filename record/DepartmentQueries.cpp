/*
 * Builds the parameterized statements on the department's record and reads their answers: a
 * filtered read of rows oldest first, pages of rows newest first marked by a position token, and
 * each instrument's last write, verify and compare. Rows are placed by (made, sequence, id),
 * carried as microseconds, a count and an identity. Renumbering writes cut each number's rows into
 * spans, so that an instrument is followed across its serial numbers. The blocking paths send each
 * statement through eachRow in libpq's single-row mode. InstrumentSteps asks the same statements
 * one by one through next, takeRow and answered, for a driver that does not block.
 */
#include "record/DepartmentQueries.h"

#include "record/DepartmentConnection.h"
#include "record/InstrumentNumbers.h"
#include "setup/Failure.h"

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <libpq-fe.h>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// The record's columns as the server holds them, in the order of kTransferColumns.
constexpr std::string_view kRowColumns =
    "local_time, program, action, device, serial_before, serial_after, module, firmware, "
    "setup_file, setup_sha256, result, detail, \"user\", host";
// rowIn reads this many columns, and the order columns of kOrderColumns start right after them, at
// this index.
constexpr int kRowColumnCount = static_cast<int>(kTransferColumns.size());

// Where a row stands in the order the benches made the rows: the moment in microseconds, the
// bench's own count, and the identity, which breaks the tie of two benches' rows.
constexpr std::string_view kOrderColumns =
    "(extract(epoch FROM made) * 1000000)::bigint AS made_us, sequence, id";
constexpr std::string_view kOldestFirst = " ORDER BY made, sequence, id";
constexpr std::string_view kNewestFirst = " ORDER BY made DESC, sequence DESC, id DESC";
// The rows counted under a number (rowNumber in InstrumentNumbers.h); $ stands for it.
constexpr std::string_view kRowsOfNumber =
    "(serial_after = $ OR (serial_after = '' AND serial_before = $))";

// Compares member by member, made first, then sequence, then id.
struct RowOrder {
    std::int64_t made = 0;
    std::int64_t sequence = 0;
    std::string id;
    auto operator<=>(const RowOrder&) const = default;
};

struct FoundRow {
    TransferRow row;
    RowOrder order;
};

// A multi-line server message becomes one line: "ERROR:  x\nDETAIL:  y\n" gives "the department's
// record: ERROR:  x DETAIL:  y".
std::string reason(std::string message) {
    std::ranges::replace(message, '\n', ' ');
    while (!message.empty() && message.back() == ' ')
        message.pop_back();
    return "the department's record: " + message;
}

// Adds value as the query's next parameter; returns its place holder.
std::string bind(DepartmentQuery& query, std::string value) {
    // Placeholders count from 1 in the order of binding, so the third value bound becomes "$3";
    // the statement text and the values must be built together in the same query.
    query.values.push_back(std::move(value));
    return "$" + std::to_string(query.values.size());
}

// The condition with each $ bound to value.
std::string bound(DepartmentQuery& query, std::string_view condition, std::string value) {
    // Every $ of the condition shares one parameter: bound first, "(serial_before = $ OR
    // serial_after = $)" becomes "(serial_before = $1 OR serial_after = $1)".
    const std::string parameter = bind(query, std::move(value));
    std::string text;
    for (const char c : condition)
        text += c == '$' ? parameter : std::string(1, c);
    return text;
}

// The row order as parameters, to compare (made, sequence, id) with.
std::string orderBound(DepartmentQuery& query, const RowOrder& order) {
    // The microseconds are turned back into a timestamptz as the epoch plus that many
    // microseconds, so the comparison with made is exact to the microsecond. Three parameters are
    // bound, in the order made, sequence, id.
    return "(timestamptz 'epoch' + " + bind(query, std::to_string(order.made)) +
           "::bigint * interval '1 microsecond', " + bind(query, std::to_string(order.sequence)) +
           "::bigint, " + bind(query, order.id) + "::uuid)";
}

std::vector<const char*> parameters(const DepartmentQuery& query) {
    // The pointers stay valid only while the query's values are neither changed nor destroyed.
    std::vector<const char*> pointers;
    for (const std::string& value : query.values)
        pointers.push_back(value.c_str());
    return pointers;
}

// A failure without a code (out of memory, a lost connection) counts as none of those named.
std::string_view errorCode(const PGresult* result) {
    // Gives "" when the result carries no SQLSTATE.
    const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return code == nullptr ? "" : code;
}

// Sends the query and hands each row of its answer to row, one at a time.
void eachRow(PGconn* conn, const DepartmentQuery& query,
             const std::function<void(PGresult*)>& row) {
    const std::vector<const char*> pointers = parameters(query);
    // Single-row mode must be set right after sending. Each row then arrives alone as
    // PGRES_SINGLE_TUPLE, and a PGRES_TUPLES_OK without rows ends a statement that succeeded.
    if (PQsendQueryParams(conn, query.statement.c_str(), static_cast<int>(pointers.size()), nullptr,
                          pointers.data(), nullptr, nullptr, 0) != 1 ||
        PQsetSingleRowMode(conn) != 1)
        throw Failure(reason(PQerrorMessage(conn)));
    std::optional<std::string> failure;
    // Results are drained until the null result even after a failure, so the connection is free
    // for the next statement. Rows after a failure are not passed on, and only the first message
    // is kept. A failure with kTablesMissing throws nothing: a record without tables reads as one
    // without rows.
    while (PGresult* raw = PQgetResult(conn)) {
        const Result result(raw, PQclear);
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_SINGLE_TUPLE && !failure)
            row(raw);
        else if (status != PGRES_TUPLES_OK && !failure && errorCode(raw) != kTablesMissing)
            failure = PQresultErrorMessage(raw);
    }
    if (failure)
        throw Failure(reason(*failure));
}

TransferRow rowIn(const PGresult* result, int row, int first = 0) {
    TransferRow transfer;
    // Copies the columns from first on into the TransferRow's fields through the member pointers
    // of kTransferColumns, in their order.
    for (int column = 0; column < kRowColumnCount; ++column)
        transfer.*kTransferColumns[static_cast<std::size_t>(column)].field =
            PQgetvalue(result, row, first + column);
    return transfer;
}

RowOrder orderIn(const PGresult* result, int row, int first) {
    // Reads made_us, sequence and id, the three columns of kOrderColumns starting at first;
    // std::stoll throws on a value that is not a number.
    return {std::stoll(PQgetvalue(result, row, first)),
            std::stoll(PQgetvalue(result, row, first + 1)), PQgetvalue(result, row, first + 2)};
}

FoundRow foundIn(const PGresult* result, int row) {
    // The order columns follow the row columns, as in every statement that selects kRowColumns and
    // then kOrderColumns.
    return {rowIn(result, row), orderIn(result, row, kRowColumnCount)};
}

std::string epochSeconds(std::chrono::sys_seconds time) {
    // The whole seconds since the epoch; to_timestamp in the statement turns them back into a
    // time.
    return std::to_string(time.time_since_epoch().count());
}

// A PostgreSQL array of texts.
std::string arrayText(const std::vector<std::string>& items) {
    std::string text = "{";
    for (const std::string& item : items) {
        text += text.size() == 1 ? "\"" : ",\"";
        for (const char c : item)
            text += (c == '"' || c == '\\' ? "\\" : "") + std::string(1, c);
        text += '"';
    }
    return text + "}";
}

// The renumbering writes, followed, and where each stands.
struct Renumbered {
    Renumbering numbers;
    std::vector<RowOrder> orders;

    std::size_t positionOf(const RowOrder& order) const {
        // The number of renumbering writes at or before order: with orders A < B < C, a row
        // between B and C stands at 2, and C itself stands at 3.
        return static_cast<std::size_t>(std::ranges::upper_bound(orders, order) - orders.begin());
    }
    // The condition that a row stands at a position in the span.
    std::string within(DepartmentQuery& query, const NumberSpan& span) {
        // A span from f holds the rows at positions f and up, that is with an order at or after
        // orders[f - 1]; a span to t holds the positions below t, before orders[t - 1]. Without
        // from or to that side is open, and the text is "" or starts with " AND".
        std::string condition;
        if (span.from > 0)
            condition += " AND (made, sequence, id) >= " + orderBound(query, orders[span.from - 1]);
        if (span.to)
            condition += " AND (made, sequence, id) < " + orderBound(query, orders[*span.to - 1]);
        return condition;
    }
};

// The conditions of isRenumbering, as the partial index on renumbering writes holds them.
DepartmentQuery renumberingQuery() {
    // Only writes that changed one non-empty number to another. Oldest first keeps orders sorted,
    // which positionOf's upper_bound needs.
    return {"SELECT serial_before, serial_after, " + std::string(kOrderColumns) +
                " FROM mirafen_transfers WHERE action = 'write' AND serial_before <> serial_after "
                "AND serial_after <> '' AND serial_before <> ''" +
                std::string(kOldestFirst),
            {}};
}

Renumbered renumbered(PGconn* conn) {
    Renumbered found;
    // In single-row mode each result holds one row, hence row 0; the two numbers are in columns 0
    // and 1, and the order starts at 2.
    eachRow(conn, renumberingQuery(), [&found](PGresult* result) {
        found.numbers.add(PQgetvalue(result, 0, 0), PQgetvalue(result, 0, 1));
        found.orders.push_back(orderIn(result, 0, 2));
    });
    return found;
}

// The condition on the rows of the instrument that holds number now, or held it last.
std::string instrumentCondition(PGconn* conn, DepartmentQuery& query, const std::string& number) {
    // The position of the newest row counted under number lets ownerNow pick the instrument that
    // held it last; lastRow stays empty when the number has no row. Each span of that owner adds
    // its number and its position range, joined by OR.
    Renumbered followed = renumbered(conn);
    DepartmentQuery last{
        std::string("SELECT ") + std::string(kOrderColumns) + " FROM mirafen_transfers WHERE ", {}};
    // Bound into last, not into query, whose own parameters are bound span by span below.
    last.statement += bound(last, kRowsOfNumber, number) + std::string(kNewestFirst) + " LIMIT 1";
    std::optional<std::size_t> lastRow;
    eachRow(conn, last,
            [&](PGresult* result) { lastRow = followed.positionOf(orderIn(result, 0, 0)); });
    std::string condition;
    for (const NumberSpan& span :
         followed.numbers.spans(followed.numbers.ownerNow(number, lastRow)))
        condition +=
            (condition.empty() ? "(" : " OR ") +
            ("(" + bound(query, kRowsOfNumber, span.number) + followed.within(query, span) + ")");
    return condition + ")";
}

} // namespace

void readDepartmentRows(const std::string& connection, const DepartmentFilter& filter,
                        const std::function<void(const TransferRow&)>& row) {
    // The connection blocks; instrumentCondition asks its statements on it before the main
    // statement is sent.
    const RecordConnection conn = connectToRecord(connection);
    DepartmentQuery query{"SELECT " + std::string(kRowColumns) + " FROM mirafen_transfers", {}};
    std::vector<std::string> conditions;
    if (filter.serial)
        conditions.push_back(
            bound(query, "(serial_before = $ OR serial_after = $)", *filter.serial));
    if (filter.instrument)
        conditions.push_back(instrumentCondition(conn.get(), query, *filter.instrument));
    if (filter.action)
        conditions.push_back(bound(query, "action = $", *filter.action));
    if (filter.result)
        conditions.push_back(bound(query, "result = $", *filter.result));
    // The same instants as history.csv's time column: a row's second, not its microseconds.
    if (filter.since)
        conditions.push_back(
            bound(query, "time >= to_timestamp($::float8)", epochSeconds(*filter.since)));
    if (filter.until)
        conditions.push_back(
            bound(query, "time < to_timestamp($::float8)", epochSeconds(*filter.until)));
    for (const std::string& condition : conditions)
        query.statement += (&condition == &conditions.front() ? " WHERE " : " AND ") + condition;
    query.statement += kOldestFirst;
    eachRow(conn.get(), query, [&row](PGresult* result) { row(rowIn(result, 0)); });
}

DepartmentQuery departmentPageQuery(const std::optional<std::string>& after,
                                    const std::string& serialPart, std::size_t count) {
    // Backslash is ILIKE's default escape, so a % or _ in serialPart matches itself: "A_1" gives
    // the pattern "%A\_1%", a case-blind search anywhere in either number.
    std::string pattern = "%";
    for (const char c : serialPart)
        pattern += (c == '%' || c == '_' || c == '\\' ? "\\" : "") + std::string(1, c);
    DepartmentQuery query{"SELECT " + std::string(kRowColumns) + ", " + std::string(kOrderColumns) +
                              " FROM mirafen_transfers WHERE ",
                          {}};
    query.statement +=
        bound(query, "(serial_before ILIKE $ OR serial_after ILIKE $)", pattern + "%");
    // The page ends at a row's place in the order, which the next page starts below: an index
    // range, whatever arrives meanwhile, rows made in the same microsecond included.
    if (after) {
        RowOrder order;
        // Reads back the "made sequence id" token that departmentPageIn wrote as next; it binds as
        // $2 to $4.
        std::istringstream(*after) >> order.made >> order.sequence >> order.id;
        query.statement += " AND (made, sequence, id) < " + orderBound(query, order);
    }
    // The limit is bound last: $5 after a token, $2 without one.
    query.statement += std::string(kNewestFirst) + " LIMIT " + bind(query, std::to_string(count));
    return query;
}

DepartmentPage departmentPageIn(const pg_result* answer, std::size_t count) {
    DepartmentPage page;
    const int rows = PQntuples(answer);
    for (int row = 0; row < rows; ++row)
        page.rows.push_back(rowIn(answer, row));
    // next is set only on a full page, and a shorter page is the last. With count 50 and 50 rows,
    // next holds the 50th row's "made sequence id", and the next page starts strictly below it.
    if (rows > 0 && page.rows.size() == count) {
        const RowOrder last = orderIn(answer, rows - 1, kRowColumnCount);
        page.next = std::to_string(last.made) + " " + std::to_string(last.sequence) + " " + last.id;
    }
    return page;
}

bool isEmptyRecord(const pg_result* answer) {
    return errorCode(answer) == kTablesMissing;
}

namespace {

// The order counts in historyOf: a later action only becomes the latest when its row is strictly
// newer.
constexpr std::array kLastActions{kActionWrite, kActionVerify, kActionCompare};

using NumberAction = std::pair<std::string, std::string>;

// The last write, verify and compare of every number after the transfer, found through the index
// on (serial_after, action, made, sequence) one number at a time, and every row of those actions
// that left the number unknown, which counts under the number before.
const std::string kLastRows =
    "WITH RECURSIVE numbers(serial) AS ("
    " SELECT min(serial_after) FROM mirafen_transfers WHERE serial_after > ''"
    " UNION ALL SELECT (SELECT min(serial_after) FROM mirafen_transfers"
    " WHERE serial_after > numbers.serial) FROM numbers WHERE numbers.serial IS NOT NULL)"
    " SELECT found.* FROM numbers"
    " CROSS JOIN (VALUES ('write'), ('verify'), ('compare')) AS actions(action)"
    " CROSS JOIN LATERAL (SELECT " +
    std::string(kRowColumns) + ", " + std::string(kOrderColumns) +
    " FROM mirafen_transfers WHERE serial_after = numbers.serial AND action = actions.action" +
    std::string(kNewestFirst) +
    " LIMIT 1) AS found"
    " UNION ALL SELECT " +
    std::string(kRowColumns) + ", " + std::string(kOrderColumns) +
    " FROM mirafen_transfers WHERE serial_after = '' AND action IN ('write', 'verify', "
    "'compare')";

// The last row of a number after the transfer and an action before a place in the order.
struct Lookup {
    std::string number;
    std::string action;
    RowOrder before;
    // Compared member by member, so a std::set sends each lookup once, even when several owners
    // ask for it.
    auto operator<=>(const Lookup&) const = default;
};

DepartmentQuery lookupQuery(const std::set<Lookup>& lookups) {
    // Five parallel arrays, one entry per lookup, each bound as a single array parameter, $1 to
    // $5. unnest zips them back into rows, and for each row the lateral select takes the newest
    // row of that number and action strictly before its order. Two lookups give arrays of two
    // elements and two rows.
    std::array<std::vector<std::string>, 5> columns;
    for (const Lookup& lookup : lookups) {
        columns[0].push_back(lookup.number);
        columns[1].push_back(lookup.action);
        columns[2].push_back(std::to_string(lookup.before.made));
        columns[3].push_back(std::to_string(lookup.before.sequence));
        columns[4].push_back(lookup.before.id);
    }
    DepartmentQuery query{"SELECT found.* FROM unnest(", {}};
    const std::array<std::string_view, 5> types{"text", "text", "bigint", "bigint", "uuid"};
    for (std::size_t column = 0; column < columns.size(); ++column)
        query.statement += (column == 0 ? "" : ", ") + bind(query, arrayText(columns[column])) +
                           "::" + std::string(types[column]) + "[]";
    query.statement +=
        ") AS upper(serial, action, made, sequence, id) CROSS JOIN LATERAL (SELECT " +
        std::string(kRowColumns) + ", " + std::string(kOrderColumns) +
        " FROM mirafen_transfers WHERE serial_after = upper.serial AND action = "
        "upper.action AND (made, sequence, id) < (timestamptz 'epoch' + "
        "upper.made * interval '1 microsecond', upper.sequence, upper.id)" +
        std::string(kNewestFirst) + " LIMIT 1) AS found";
    return query;
}

// What may be an instrument's last rows, by number and action, oldest first.
class Candidates {
public:
    explicit Candidates(const Renumbered& followed)
        : followed(followed) {}

    void add(FoundRow found) {
        std::vector<FoundRow>& rows =
            byNumber[{std::string(rowNumber(found.row.serialBefore, found.row.serialAfter)),
                      found.row.action}];
        // Rows of a key stay sorted oldest first; upper_bound places a new row after any row of an
        // equal order.
        rows.insert(std::ranges::upper_bound(rows, found.order, {}, &FoundRow::order),
                    std::move(found));
    }

    std::set<std::string> numbers() const {
        // Each number once, whatever the actions under it.
        std::set<std::string> found;
        for (const auto& [key, rows] : byNumber)
            found.insert(key.first);
        return found;
    }

    // The newest row of the action in the span.
    const FoundRow* newestIn(const NumberSpan& span, std::string_view action) const {
        const auto rows = byNumber.find({span.number, std::string(action)});
        if (rows == byNumber.end())
            return nullptr;
        // Walks the rows newest first, so positions only fall: once one is below span.from, no
        // older row can lie in the span, and the first one below span.to is the span's newest.
        for (auto row = rows->second.rbegin(); row != rows->second.rend(); ++row) {
            const std::size_t position = followed.positionOf(row->order);
            if (position < span.from)
                return nullptr;
            if (!span.to || position < *span.to)
                return &*row;
        }
        return nullptr;
    }

private:
    const Renumbered& followed;
    std::map<NumberAction, std::vector<FoundRow>> byNumber;
};

// Every followed instrument, and every one never followed that a candidate row may be of.
std::vector<NumberOwner> ownersOf(const Renumbered& followed, const Candidates& candidates) {
    std::vector<NumberOwner> owners;
    // Every followed instrument gets an owner with its index; then every unfollowed span of each
    // candidate number gets an owner without one.
    for (std::size_t instrument = 0; instrument < followed.numbers.followed().size(); ++instrument)
        owners.push_back({instrument, {}});
    for (const std::string& number : candidates.numbers())
        for (NumberSpan& span : followed.numbers.unfollowedSpans(number))
            owners.push_back({std::nullopt, std::move(span)});
    return owners;
}

// The instrument whose rows are those of spans, with its last rows among the candidates; none
// when it has none.
std::optional<InstrumentHistory> historyOf(const std::vector<NumberSpan>& spans,
                                           const Candidates& candidates) {
    // The serial is the last span's number; each other number of the spans is listed once as a
    // former serial, in the order of the spans.
    InstrumentHistory instrument{spans.back().number, {}, {}, {}, {}, {}, 0};
    for (const NumberSpan& span : spans)
        if (span.number != instrument.serial &&
            std::ranges::find(instrument.formerSerials, span.number) ==
                instrument.formerSerials.end())
            instrument.formerSerials.push_back(span.number);
    const FoundRow* latest = nullptr;
    // For each action, the newest row across all the spans; the newest of those sets latestAction
    // and latestMade, and without any row there is no instrument.
    for (const std::string_view action : kLastActions) {
        const FoundRow* newest = nullptr;
        for (const NumberSpan& span : spans) {
            const FoundRow* found = candidates.newestIn(span, action);
            if (found && (!newest || found->order > newest->order))
                newest = found;
        }
        if (!newest)
            continue;
        if (!latest || newest->order > latest->order) {
            latest = newest;
            instrument.latestAction = action;
            instrument.latestMade = newest->order.made;
        }
        auto& last = action == kActionWrite    ? instrument.write
                     : action == kActionVerify ? instrument.verify
                                               : instrument.compare;
        last = newest->row;
    }
    return latest ? std::optional(std::move(instrument)) : std::nullopt;
}

} // namespace

namespace {

class InstrumentSteps final : public InstrumentsQuestion {
public:
    // The first step reads the renumbering writes, and they place every row found afterwards.
    InstrumentSteps() { query = renumberingQuery(); }

    const DepartmentQuery* next() const override { return query ? &*query : nullptr; }

    // Each call carries one row; departmentInstruments passes row 0, as single-row mode puts one
    // row in each result.
    void takeRow(const pg_result* answer, int row) override {
        switch (step) {
        case Step::renumbering:
            followed.numbers.add(PQgetvalue(answer, row, 0), PQgetvalue(answer, row, 1));
            followed.orders.push_back(orderIn(answer, row, 2));
            return;
        case Step::lastRows: {
            FoundRow found = foundIn(answer, row);
            // Only rows with a number after the transfer are placed here: they are kLastRows'
            // newest row of each number and action.
            if (!found.row.serialAfter.empty())
                lastAfter[{found.row.serialAfter, found.row.action}] =
                    followed.positionOf(found.order);
            candidates.add(std::move(found));
            return;
        }
        case Step::lookups:
            candidates.add(foundIn(answer, row));
            return;
        case Step::done:
            return;
        }
    }

    void answered() override {
        // The steps run renumbering, then lastRows, then lookups only when some span needs them,
        // then done, after which next returns null.
        query.reset();
        if (step == Step::renumbering) {
            step = Step::lastRows;
            query = DepartmentQuery{kLastRows, {}};
            return;
        }
        if (step == Step::lastRows) {
            std::set<Lookup> lookups;
            for (const NumberOwner& owner : ownersOf(followed, candidates))
                for (const NumberSpan& span : followed.numbers.spans(owner))
                    for (const std::string_view action : kLastActions) {
                        const auto last = lastAfter.find({span.number, std::string(action)});
                        // The span ends at to, but the number's newest row of the action stands at
                        // or beyond to, in a later span, so the span's own newest row is asked for
                        // before the renumbering write that ends it. X held until the write at
                        // position 3, with its newest write at 5, gives a lookup of X's write
                        // before orders[2].
                        if (span.to && last != lastAfter.end() && last->second >= *span.to)
                            lookups.insert(
                                {span.number, std::string(action), followed.orders[*span.to - 1]});
                    }
            if (!lookups.empty()) {
                step = Step::lookups;
                query = lookupQuery(lookups);
                return;
            }
        }
        step = Step::done;
    }

    std::vector<InstrumentHistory> instruments() const override {
        std::vector<InstrumentHistory> found;
        for (const NumberOwner& owner : ownersOf(followed, candidates))
            if (std::optional<InstrumentHistory> instrument =
                    historyOf(followed.numbers.spans(owner), candidates))
                found.push_back(std::move(*instrument));
        // The stable sort keeps the owners' order among instruments with equal serials.
        std::ranges::stable_sort(found, {}, &InstrumentHistory::serial);
        return found;
    }

private:
    enum class Step { renumbering, lastRows, lookups, done };
    Step step = Step::renumbering;
    Renumbered followed;
    // candidates keeps a reference to followed, which is declared earlier and so is built first.
    Candidates candidates{followed};
    // Where the last row of each number after the transfer and action stands: a span that ends
    // before it needs its own last row looked up.
    std::map<NumberAction, std::size_t> lastAfter;
    std::optional<DepartmentQuery> query;
};

} // namespace

std::unique_ptr<InstrumentsQuestion> askInstruments() {
    // Drives the same statements as departmentInstruments, for a caller that sends each one itself
    // and feeds back its rows.
    return std::make_unique<InstrumentSteps>();
}

std::vector<InstrumentHistory> departmentInstruments(const std::string& connection) {
    const RecordConnection conn = connectToRecord(connection);
    const std::unique_ptr<InstrumentsQuestion> question = askInstruments();
    // Sends each statement in turn on a blocking connection and finishes it with answered, until
    // next gives none.
    while (const DepartmentQuery* query = question->next()) {
        eachRow(conn.get(), *query, [&](PGresult* result) { question->takeRow(result, 0); });
        question->answered();
    }
    return question->instruments();
}
