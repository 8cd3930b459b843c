#include "record/DepartmentQueries.h"

#include "record/DepartmentPages.h"
#include "record/TransferHistory.h"
#include "setup/PollLoop.h"
#include "support/CliProcess.h"
#include "support/EnvironmentVariable.h"
#include "support/TempDataFolder.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <set>
#include <unistd.h>

namespace {

using Connection = std::unique_ptr<PGconn, void (*)(PGconn*)>;

Connection administrator(const std::string& database) {
    Connection conn(
        PQconnectdb(("host=" RECORD_SERVER_FOLDER " user=postgres dbname=" + database).c_str()),
        PQfinish);
    EXPECT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
    return conn;
}

// The values of one member in a JSON document, in their order.
std::vector<std::string> members(const std::string& json, const std::string& name) {
    std::vector<std::string> values;
    const std::string key = "\"" + name + "\": \"";
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
        at += key.size();
        values.push_back(json.substr(at, json.find('"', at) - at));
    }
    return values;
}

// A row as a bench made it: the moment to the microsecond, the bench's count, and a label in
// setup_file by which the tests know it.
struct Made {
    std::string made;
    int sequence;
    std::string label;
    std::string action = "write";
    std::string serialBefore = "00000042";
    std::string serialAfter = "00000042";
};

// A transfer as history.csv holds it, labelled in setup_file.
struct Transfer {
    std::string time;
    std::string label;
    std::string action;
    std::string serialBefore;
    std::string serialAfter;
    std::string result = "ok";
};

// The department's queries against the tests' own server, each test in a database of its own,
// its rows inserted there as the benches' deliveries would leave them, or delivered from this
// computer's record by mirafen-cli, which reads them as its administrator.
class DepartmentQueriesTest : public TempDataFolder {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        static std::atomic<int> count = 0;
        database = "q" + std::to_string(::getpid()) + "_" + std::to_string(++count);
        ASSERT_EQ(
            std::system(
                (RECORD_SERVER_SCRIPT " database " RECORD_SERVER_FOLDER " " + database).c_str()),
            0);
        admin = administrator(database);
        std::ofstream(dataFolder / "zenset.sys", std::ios::binary)
            << "RECORD=" << record() << "\r\n";
        settings.establishDataFolder();
        zone.set("CET-1");
        tzset();
    }

    std::string record() const {
        return "host=" RECORD_SERVER_FOLDER " user=postgres dbname=" + database;
    }

    // The first column of each row of the answer.
    static std::vector<std::string> sql(PGconn& conn, const std::string& statement,
                                        const std::vector<std::string>& values = {}) {
        std::vector<const char*> pointers;
        for (const std::string& value : values)
            pointers.push_back(value.c_str());
        // Without values, a text of several statements may run.
        const std::unique_ptr<PGresult, void (*)(PGresult*)> result(
            values.empty() ? PQexec(&conn, statement.c_str())
                           : PQexecParams(&conn, statement.c_str(), static_cast<int>(values.size()),
                                          nullptr, pointers.data(), nullptr, nullptr, 0),
            PQclear);
        const ExecStatusType status = PQresultStatus(result.get());
        EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
            << statement << ": " << PQresultErrorMessage(result.get());
        std::vector<std::string> column;
        for (int row = 0; row < PQntuples(result.get()); ++row)
            column.emplace_back(PQgetvalue(result.get(), row, 0));
        return column;
    }

    // Each arrives as it comes, one after another.
    void arrive(const std::vector<Made>& rows) const {
        for (const Made& row : rows)
            sql(*admin,
                "INSERT INTO mirafen_transfers (id, time, local_time, program, action, device, "
                "serial_before, serial_after, module, firmware, setup_file, setup_sha256, result, "
                "detail, \"user\", host, program_version, made, sequence) VALUES "
                "(gen_random_uuid(), date_trunc('second', $1::timestamptz), "
                "'2026-12-11T10:00:00+01:00', 'mirafen-cli', $2, '/dev/ttyUSB0', $3, $4, '3', "
                "'1.0', $5, '', 'ok', '', 'tech', 'bench', '2.0.0.5', $1, $6)",
                {row.made, row.action, row.serialBefore, row.serialAfter, row.label,
                 std::to_string(row.sequence)});
    }

    // Into this computer's record, then delivered by mirafen-cli.
    void deliver(const std::vector<Transfer>& transfers) const {
        for (const Transfer& transfer : transfers) {
            TransferRow row;
            row.time = transfer.time;
            row.action = transfer.action;
            row.serialBefore = transfer.serialBefore;
            row.serialAfter = transfer.serialAfter;
            row.setupFile = transfer.label;
            row.result = transfer.result;
            appendTransferRow(settings, row);
        }
        runCli({"history", "--serial", "none"});
        ASSERT_EQ(sql(*admin, "SELECT count(*) FROM mirafen_transfers"),
                  std::vector<std::string>{std::to_string(transfers.size())});
    }

    // history --json with the arguments, of this computer's record and of the department's:
    // each row's label, the same in both.
    std::vector<std::string> historyLabels(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"history", "--json"});
        const CliRun here = runCli(arguments);
        arguments.push_back("--department");
        const CliRun there = runCli(arguments);
        EXPECT_EQ(here.status, 0) << here.err;
        EXPECT_EQ(there.status, 0) << there.err;
        EXPECT_EQ(there.out, here.out);
        return members(here.out, "setup_file");
    }

    ProgramSettings settings;
    std::string database;
    Connection admin{nullptr, PQfinish};
    const EnvironmentVariable zone{"TZ"};
};

// The department answers history with the filters of this computer's record, row for row, and
// instruments with each serial number's last write, verify and compare.
TEST_F(DepartmentQueriesTest, TheDepartmentAnswersAsThisComputersRecordDoes) {
    deliver({
        {"2026-12-10T09:00:00+01:00", "a", "write", "00000042", "00000042"},
        {"2026-12-10T09:05:00+01:00", "b", "verify", "00000042", "00000042"},
        {"2026-12-10T23:30:00+02:00", "c", "write", "00000007", "00000007", "failed"},
        {"2026-12-11T08:00:00+01:00", "d", "compare", "00000042", "00000042", "differs"},
        {"2026-12-11T09:00:00+01:00", "e", "write", "00000042", "00000042"},
        {"2026-12-11T09:30:00+01:00", "f", "read", "00000007", "00000007"},
    });
    struct Case {
        std::vector<std::string> filter;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {{}, {"a", "b", "c", "d", "e", "f"}},
        {{"--serial", "42"}, {"a", "b", "d", "e"}},
        {{"--action", "write"}, {"a", "c", "e"}},
        {{"--result", "ok", "--serial", "00000007"}, {"f"}},
        {{"--since", "2026-12-11"}, {"d", "e", "f"}},
        {{"--until", "2026-12-10T23:00"}, {"a", "b", "c"}},
        {{"--since", "2026-12-10T22:30:00Z", "--until", "2026-12-11T08:00:01+01:00"}, {"d"}},
        {{"--serial", "43"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.filter));
        EXPECT_EQ(historyLabels(c.filter), c.labels);
    }

    const CliRun instruments = runCli({"instruments", "--json"});
    EXPECT_EQ(instruments.status, 0) << instruments.err;
    EXPECT_EQ(members(instruments.out, "serial"),
              (std::vector<std::string>{"00000007", "00000042"}));
    EXPECT_EQ(members(instruments.out, "setup_file"),
              (std::vector<std::string>{"c", "e", "b", "d"}));
    EXPECT_NE(instruments.out.find("\"result\": \"failed\"\n    },\n    \"verify\": null,\n    "
                                   "\"compare\": null"),
              std::string::npos)
        << instruments.out;
}

// Two benches' rows delivered in the other order than they were made, several within one
// second (time cannot tell them apart), two within one microsecond (each bench's count can):
// history is oldest first as the rows were made, and the last write is the one made last.
TEST_F(DepartmentQueriesTest, RowsAreInTheOrderTheBenchesMadeThem) {
    arrive({
        {"2026-12-11T09:00:01.000Z", 6, "bench2 second", "verify"},
        {"2026-12-11T09:00:00.250Z", 5, "bench2 first", "verify"},
        {"2026-12-11T09:00:00.250Z", 3, "bench1 third"},
        {"2026-12-11T09:00:00.250Z", 2, "bench1 second"},
        {"2026-12-11T09:00:00.100Z", 1, "bench1 first"},
    });
    const CliRun history = runCli({"history", "--department", "--json"});
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_EQ(members(history.out, "setup_file"),
              (std::vector<std::string>{"bench1 first", "bench1 second", "bench1 third",
                                        "bench2 first", "bench2 second"}));

    const CliRun instruments = runCli({"instruments", "--json"});
    EXPECT_EQ(instruments.status, 0) << instruments.err;
    EXPECT_EQ(members(instruments.out, "setup_file"),
              (std::vector<std::string>{"bench1 third", "bench2 second"}));
}

// Two benches make their rows in turn, within one second, and deliver them in the other order:
// the department's history is in the order they were made, the last write the last made.
TEST_F(DepartmentQueriesTest, TwoBenchesDeliveringInTheOtherOrderKeepTheOrderTheyMadeTheRows) {
    const std::filesystem::path otherHome = root / "bench2";
    dataHome.set(otherHome.string());
    ProgramSettings other;
    other.establishDataFolder();
    std::filesystem::create_directories(other.dataFolder());
    std::ofstream(std::filesystem::path(other.dataFolder()) / "zenset.sys", std::ios::binary)
        << "RECORD=" << record() << "\r\n";
    const auto make = [](const ProgramSettings& bench, const std::string& label) {
        TransferRow row;
        row.time = "2026-12-11T10:00:00+01:00";
        row.action = "write";
        row.serialBefore = row.serialAfter = "00000042";
        row.setupFile = label;
        appendTransferRow(bench, row);
    };
    make(settings, "bench1 first");
    make(other, "bench2 first");
    make(settings, "bench1 second");
    make(other, "bench2 second");
    runCli({"history", "--serial", "none"}); // bench2 delivers first
    dataHome.set((root / "data").string());
    ASSERT_EQ(settings.dataFolder(), (root / "data" / "Orvell" / "Mirafen").string());
    runCli({"history", "--serial", "none"});
    ASSERT_EQ(sql(*admin, "SELECT setup_file FROM mirafen_transfers ORDER BY received, setup_file"),
              (std::vector<std::string>{"bench2 first", "bench2 second", "bench1 first",
                                        "bench1 second"}));

    const CliRun history = runCli({"history", "--department", "--json"});
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_EQ(members(history.out, "setup_file"),
              (std::vector<std::string>{"bench1 first", "bench2 first", "bench1 second",
                                        "bench2 second"}));
    EXPECT_EQ(members(runCli({"instruments", "--json"}).out, "setup_file"),
              std::vector<std::string>{"bench2 second"});
}

// A page of five as the window asks for it, over its asynchronous connection, driven here by
// poll(2); a failure fails the test.
DepartmentPage pageOf(DepartmentPages& pages, const std::optional<std::string>& after,
                      const std::string& filter) {
    pages.ask(Pollable::Clock::now(), after, filter, 5);
    const std::array<Pollable*, 1> sources{&pages};
    pollUntil(
        sources, [&pages] { return !pages.asking(); },
        Pollable::Clock::now() + std::chrono::seconds(30));
    if (const std::optional<std::string> failure = pages.takeFailure()) {
        ADD_FAILURE() << *failure;
        return {};
    }
    std::optional<DepartmentPage> page = pages.takePage();
    EXPECT_TRUE(page) << "no answer within 30 s";
    return page.value_or(DepartmentPage{});
}

// The window's pages, fetched to the end, hold every row once and newest first, pages ending
// inside rows made at one moment, by one bench's count or by two benches.
TEST_F(DepartmentQueriesTest, PagesFetchedToTheEndHoldEveryRowOnce) {
    std::vector<Made> rows;
    for (int row = 0; row < 23; ++row)
        rows.push_back({"2026-12-11T09:00:0" + std::to_string(row % 3) + ".5Z", row % 4,
                        "row " + std::to_string(row)});
    arrive(rows);
    const std::vector<std::string> newestFirst =
        sql(*admin, "SELECT setup_file FROM mirafen_transfers ORDER BY made DESC, sequence DESC, "
                    "id DESC");
    DepartmentPages pages(record());
    for (const std::string& filter : {std::string(), std::string("0004")}) {
        SCOPED_TRACE(filter);
        std::vector<std::string> fetched;
        std::optional<std::string> next;
        do {
            DepartmentPage page = pageOf(pages, next, filter);
            EXPECT_LE(page.rows.size(), 5u);
            for (const TransferRow& row : page.rows)
                fetched.push_back(row.setupFile);
            next = page.next;
            ASSERT_LE(fetched.size(), rows.size()) << "a row came twice";
        } while (next);
        EXPECT_EQ(fetched, newestFirst);
    }
    EXPECT_TRUE(pageOf(pages, std::nullopt, "43").rows.empty());
}

// --since includes its instant, --until the whole second, minute or day it names, alike in
// this computer's record and the department's.
TEST_F(DepartmentQueriesTest, SinceAndUntilTreatTheBoundaryAlikeInBothRecords) {
    const char* const times[] = {
        "2026-12-11T09:59:59+01:00", "2026-12-11T10:00:00+01:00", "2026-12-11T10:00:59+01:00",
        "2026-12-11T10:01:00+01:00", "2026-12-11T23:59:59+01:00", "2026-12-12T00:00:00+01:00",
    };
    std::vector<Transfer> transfers;
    for (const char* time : times)
        transfers.push_back({time, time, "read", "00000042", "00000042"});
    deliver(transfers);
    struct Case {
        std::vector<std::string> filter;
        std::vector<std::string> times;
    };
    const Case cases[] = {
        {{"--since", "2026-12-11T10:00:00"}, {times[1], times[2], times[3], times[4], times[5]}},
        {{"--until", "2026-12-11T10:00:00"}, {times[0], times[1]}},
        {{"--since", "2026-12-11T10:00", "--until", "2026-12-11T10:00"}, {times[1], times[2]}},
        {{"--since", "2026-12-11T09:00:59Z", "--until", "2026-12-11T10:01:00+01:00"},
         {times[2], times[3]}},
        {{"--until", "2026-12-11"}, {times[0], times[1], times[2], times[3], times[4]}},
        {{"--since", "2026-12-12", "--until", "2026-12-12"}, {times[5]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.filter));
        EXPECT_EQ(historyLabels(c.filter), c.times);
    }
}

// Three instruments numbered 1001 to 1003, then --serial-from 2001, then --next-serial, whose
// writes end in an order where a number is given before its holder gave it up: instruments lists
// three, each under its number now with those it had, its last rows taken over all of them; the
// history of one is its rows under each number, not those of another that showed one of them.
TEST_F(DepartmentQueriesTest, RenumberedInstrumentsAreFollowed) {
    std::vector<Transfer> transfers;
    int second = 0;
    const auto add = [&](const std::string& label, const std::string& action,
                         const std::string& before, const std::string& after) {
        char time[48];
        std::snprintf(time, sizeof time, "2026-12-11T10:%02d:%02d+01:00", second / 60, second % 60);
        ++second;
        transfers.push_back({time, label, action, before, after});
    };
    for (const char* serial : {"00001001", "00001002", "00001003"}) {
        add(std::string("first write of ") + serial, "write", serial, serial);
        add(std::string("compare of ") + serial, "compare", serial, serial);
    }
    for (const auto& [before, after] :
         {std::pair{"00001001", "00002001"}, {"00001002", "00002002"}, {"00001003", "00002003"}}) {
        add(std::string("serial-from to ") + after, "write", before, after);
        add(std::string("verify of ") + after, "verify", after, after);
    }
    add("next-serial to 00002002", "write", "00002001", "00002002");
    add("verify after next-serial of 00002002", "verify", "00002002", "00002002");
    add("next-serial to 00002003", "write", "00002002", "00002003");
    add("next-serial to 00002004", "write", "00002003", "00002004");
    add("verify after next-serial of 00002003", "verify", "00002003", "00002003");
    deliver(transfers);

    const CliRun instruments = runCli({"instruments", "--json"});
    EXPECT_EQ(instruments.status, 0) << instruments.err;
    const std::string& out = instruments.out;
    EXPECT_EQ(members(out, "serial"),
              (std::vector<std::string>{"00002002", "00002003", "00002004"}));
    EXPECT_NE(out.find("\"serial\": \"00002003\",\n    \"was\": [\"00001002\", \"00002002\"]"),
              std::string::npos)
        << out;
    // Each instrument's last write, verify and compare, in that order.
    EXPECT_EQ(members(out, "setup_file"),
              (std::vector<std::string>{
                  "next-serial to 00002002", "verify after next-serial of 00002002",
                  "compare of 00001001", "next-serial to 00002003",
                  "verify after next-serial of 00002003", "compare of 00001002",
                  "next-serial to 00002004", "verify of 00002003", "compare of 00001003"}));
    EXPECT_NE(runCli({"instruments"}).out.find("00002004  was 00001003, 00002003\n"),
              std::string::npos);

    EXPECT_EQ(historyLabels({"--instrument", "2003"}),
              (std::vector<std::string>{"first write of 00001002", "compare of 00001002",
                                        "serial-from to 00002002", "verify of 00002002",
                                        "next-serial to 00002003",
                                        "verify after next-serial of 00002003"}));
    EXPECT_EQ(historyLabels({"--instrument", "00002004", "--action", "write"}),
              (std::vector<std::string>{"first write of 00001003", "serial-from to 00002003",
                                        "next-serial to 00002004"}));
}

// A number given up and given again to another instrument: its rows from before belong to the
// old holder, who is listed under the number it holds now. A write that left the serial number
// unknown renumbers nothing and counts as the instrument's last write.
TEST_F(DepartmentQueriesTest, ANumberGivenAgainAndAnUnknownOne) {
    deliver({
        {"2026-12-11T10:00:00+01:00", "500 written", "write", "00000500", "00000500"},
        {"2026-12-11T10:00:01+01:00", "500 to 600", "write", "00000500", "00000600"},
        {"2026-12-11T10:00:02+01:00", "700 written", "write", "00000700", "00000700"},
        {"2026-12-11T10:00:03+01:00", "700 to 500", "write", "00000700", "00000500"},
        {"2026-12-11T10:00:04+01:00", "500 compared", "compare", "00000500", "00000500"},
        {"2026-12-11T10:00:05+01:00", "800 written", "write", "00000800", "00000800"},
        {"2026-12-11T10:00:06+01:00", "800 cut short", "write", "00000800", "", "failed"},
    });
    const CliRun instruments = runCli({"instruments", "--json"});
    EXPECT_EQ(instruments.status, 0) << instruments.err;
    EXPECT_EQ(members(instruments.out, "serial"),
              (std::vector<std::string>{"00000500", "00000600", "00000800"}));
    EXPECT_EQ(
        members(instruments.out, "setup_file"),
        (std::vector<std::string>{"700 to 500", "500 compared", "500 to 600", "800 cut short"}));
    EXPECT_NE(instruments.out.find("\"was\": [\"00000700\"]"), std::string::npos);
    EXPECT_NE(instruments.out.find("\"was\": []"), std::string::npos);

    EXPECT_EQ(historyLabels({"--instrument", "600"}),
              (std::vector<std::string>{"500 written", "500 to 600"}));
    EXPECT_EQ(historyLabels({"--instrument", "500"}),
              (std::vector<std::string>{"700 written", "700 to 500", "500 compared"}));
    EXPECT_EQ(historyLabels({"--instrument", "800"}),
              (std::vector<std::string>{"800 written", "800 cut short"}));
    EXPECT_EQ(historyLabels({"--instrument", "900"}), std::vector<std::string>{});
}

} // namespace
