#include "record/BegunOperations.h"
#include "record/DepartmentDelivery.h"
#include "record/DepartmentQueue.h"
#include "record/HistoryReading.h"
#include "record/TransferHistory.h"
#include "setup/SetupFile.h"
#include "setup/SetupRecord.h"
#include "support/CliProcess.h"
#include "support/EnvironmentVariable.h"
#include "support/SimulatorProcess.h"
#include "support/TempDataFolder.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = DepartmentDelivery::Clock;

// A statement run as the server's administrator, or as another role; its first column of each
// row.
std::vector<std::string> ask(const std::string& database, const std::string& statement,
                             const std::string& role = "postgres") {
    const std::unique_ptr<PGconn, void (*)(PGconn*)> conn(
        PQconnectdb(("host=" RECORD_SERVER_FOLDER " user=" + role + " dbname=" + database).c_str()),
        PQfinish);
    EXPECT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
    const std::unique_ptr<PGresult, void (*)(PGresult*)> result(
        PQexec(conn.get(), statement.c_str()), PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        << statement << ": " << PQresultErrorMessage(result.get());
    std::vector<std::string> values;
    for (int row = 0; row < PQntuples(result.get()); ++row)
        values.emplace_back(PQgetvalue(result.get(), row, 0));
    return values;
}

void server(const std::string& action, const std::string& more = {}) {
    ASSERT_EQ(
        std::system(
            (RECORD_SERVER_SCRIPT " " + action + " " RECORD_SERVER_FOLDER " " + more).c_str()),
        0)
        << action;
}

// What a statement run as role in database says: its SQLSTATE when it fails, "" when it runs.
std::string refusalOf(const std::string& role, const std::string& database,
                      const std::string& statement) {
    const std::unique_ptr<PGconn, void (*)(PGconn*)> conn(
        PQconnectdb(("host=" RECORD_SERVER_FOLDER " user=" + role + " dbname=" + database).c_str()),
        PQfinish);
    EXPECT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
    const std::unique_ptr<PGresult, void (*)(PGresult*)> result(
        PQexec(conn.get(), statement.c_str()), PQclear);
    const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
    return state != nullptr ? state : "";
}

class DepartmentRecordTest : public TempDataFolder {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        static std::atomic<int> count = 0;
        database = "t" + std::to_string(::getpid()) + "_" + std::to_string(++count);
        server("database", database + (bareDatabase() ? " bare" : ""));
        std::ofstream(root / "pgpass") << "*:*:*:bench:right\n";
        std::filesystem::permissions(root / "pgpass", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_write);
        passwords.set((root / "pgpass").string());
        useRecord(record());
        settings.establishDataFolder();
        queue = departmentQueuePath(settings);
    }

    void useRecord(const std::string& record) {
        std::ofstream(dataFolder / "zenset.sys", std::ios::binary) << "RECORD=" << record << "\r\n";
    }

    // A test of the tables' making starts with a database without them.
    virtual bool bareDatabase() const { return false; }

    // The department's record of this test, as a bench reaches it (INSERT, SELECT), or as
    // another role.
    std::string record(const std::string& role = "bench") const {
        return "host=" RECORD_SERVER_FOLDER " user=" + role + " dbname=" + database;
    }

    static TransferRow rowNumbered(int number) {
        TransferRow row;
        row.time = "2026-12-11T10:00:00+01:00";
        row.action = "write";
        row.serialBefore = row.serialAfter = "00000042";
        row.detail = std::to_string(number);
        return row;
    }

    void appendRows(int from, int to) const {
        for (int number = from; number < to; ++number)
            appendTransferRow(settings, rowNumbered(number));
    }

    std::set<std::string> queuedIds() const {
        std::set<std::string> ids;
        for (const QueuedRow& row : queuedRows(queue))
            ids.insert(row.id);
        return ids;
    }

    std::vector<std::string> serverIds() const {
        return ask(database, "SELECT id FROM mirafen_transfers ORDER BY id");
    }

    // Drives the delivery as a front end does, on its socket, the clock standing still but
    // for the rests after a failure, which pass at once; until it rests or fails rounds times.
    void drive(DepartmentDelivery& delivery, int failures = 1) {
        while (true) {
            delivery.advance(now);
            if (delivery.atRest() &&
                (delivery.reach() == DepartmentDelivery::Reach::reachable || --failures <= 0))
                return;
            if (delivery.descriptor() < 0) {
                now = delivery.nextCall();
                continue;
            }
            pollfd watched{delivery.descriptor(),
                           static_cast<short>((delivery.wantsToRead() ? POLLIN : 0) |
                                              (delivery.wantsToWrite() ? POLLOUT : 0)),
                           0};
            // Bounded only so that a fault shows as a failure instead of a hang.
            ASSERT_GT(::poll(&watched, 1, 20'000), 0) << "the connection went silent";
        }
    }

    const EnvironmentVariable passwords{"PGPASSFILE"};
    ProgramSettings settings;
    std::string database;
    std::string queue;
    Clock::time_point now = Clock::now();
};

// Rows arrive once, with their identities, and leave the queue; a queue delivered again, as
// after a crash between the server's answer and the queue's rewrite, adds nothing.
TEST_F(DepartmentRecordTest, RowsArriveOnceAndLeaveTheQueue) {
    appendRows(0, 250);
    const std::set<std::string> queued = queuedIds();
    ASSERT_EQ(queued.size(), 250u);
    const std::string queueBefore = readFile(queue);

    DepartmentDelivery delivery(record(), queue);
    drive(delivery);
    EXPECT_EQ(delivery.reach(), DepartmentDelivery::Reach::reachable);
    EXPECT_EQ(delivery.waitingRows(), 0u);
    EXPECT_TRUE(queuedIds().empty());
    const std::vector<std::string> arrived = serverIds();
    EXPECT_EQ(std::set(arrived.begin(), arrived.end()), queued);

    writeFile(queue, queueBefore);
    DepartmentDelivery again(record(), queue);
    drive(again);
    EXPECT_EQ(serverIds(), arrived);
    EXPECT_TRUE(queuedIds().empty());
    EXPECT_EQ(ask(database, "SELECT count(*) FROM mirafen_transfers WHERE detail = '7' AND "
                            "serial_after = '00000042' AND time = '2026-12-11T09:00:00Z'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(ask(database, "SELECT version FROM mirafen_schema"), std::vector<std::string>{"3"});
    EXPECT_EQ(readTransferHistory(dataFolder / "history.csv").rows.size(), 250u);
}

// The server stopped as by a power cut in the middle of a burst, rows added while it is away,
// and started again: every row arrives, none twice, and the queue is empty.
TEST_F(DepartmentRecordTest, AServerLostMidBurstGetsEveryRowOnceWhenItReturns) {
    appendRows(0, 400);
    DepartmentDelivery delivery(record(), queue, 100);
    while (delivery.waitingRows() == 0 || delivery.waitingRows() == 400) {
        delivery.advance(now);
        pollfd watched{delivery.descriptor(), POLLIN, 0};
        if (delivery.descriptor() >= 0 && !delivery.wantsToWrite())
            ::poll(&watched, 1, 20'000);
    }
    server("halt");
    appendRows(400, 450);
    drive(delivery);
    EXPECT_EQ(delivery.reach(), DepartmentDelivery::Reach::unreachable);
    EXPECT_GT(delivery.waitingRows(), 50u);
    EXPECT_TRUE(delivery.takeNews().has_value());
    server("resume");
    drive(delivery, 3);

    EXPECT_EQ(delivery.reach(), DepartmentDelivery::Reach::reachable);
    EXPECT_TRUE(queuedIds().empty());
    EXPECT_EQ(serverIds().size(), 450u);
    EXPECT_EQ(ask(database, "SELECT count(DISTINCT detail) FROM mirafen_transfers"),
              std::vector<std::string>{"450"});
}

// Eight programs write and deliver at once into one data folder: every row is in history.csv
// and on the server, once, and the queue is empty.
TEST_F(DepartmentRecordTest, EightWritersAtOnceLoseAndDoubleNothing) {
    constexpr int kWriters = 8;
    constexpr int kRowsEach = 200;
    std::vector<pid_t> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int batch = 0; batch < kRowsEach; batch += 50) {
                appendRows(writer * kRowsEach + batch, writer * kRowsEach + batch + 50);
                DepartmentDelivery delivery(record(), queue);
                drive(delivery);
            }
            _exit(testing::Test::HasFailure() ? 1 : 0);
        }
        writers.push_back(child);
    }
    for (const pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    DepartmentDelivery last(record(), queue);
    drive(last);

    EXPECT_TRUE(queuedIds().empty());
    EXPECT_EQ(serverIds().size(), std::size_t{kWriters * kRowsEach});
    EXPECT_EQ(ask(database, "SELECT count(DISTINCT detail) FROM mirafen_transfers"),
              std::vector<std::string>{std::to_string(kWriters * kRowsEach)});
    EXPECT_EQ(readTransferHistory(dataFolder / "history.csv").rows.size(),
              std::size_t{kWriters * kRowsEach});
}

// A program killed while it delivers leaves its rows in the queue, and the next delivers them.
TEST_F(DepartmentRecordTest, TheQueueSurvivesAKilledProgram) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        appendRows(0, 30);
        DepartmentDelivery delivery(record(), queue);
        delivery.advance(Clock::now());
        std::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(queuedIds().size(), 30u);

    DepartmentDelivery delivery(record(), queue);
    drive(delivery);
    EXPECT_EQ(serverIds().size(), 30u);
    EXPECT_TRUE(queuedIds().empty());
}

// A server that refuses is said once, in words that name neither the connection string nor a
// password, and the rows wait; once the record is set right they arrive.
TEST_F(DepartmentRecordTest, ARefusalIsSaidOnceAndTheRowsWait) {
    appendRows(0, 5);
    const std::string base = "host=" RECORD_SERVER_FOLDER " ";
    struct Case {
        std::string passwords; // ~/.pgpass as the test's PGPASSFILE
        std::string record;
        std::string said;
    };
    const Case cases[] = {
        {"*:*:*:bench:wrong\n", base + "user=bench dbname=" + database,
         "password authentication failed for user \"bench\""},
        {"", base + "user=bench dbname=" + database,
         "no password supplied): keep it in ~/.pgpass (or the file PGPASSFILE names) or a service "
         "file (~/.pg_service.conf, or the file PGSERVICEFILE names), for the user RECORD= in "
         "zenset.sys names"},
        {"", "service=mirafn",
         "service \"mirafn\" not found): libpq looks in ~/.pg_service.conf, the file "
         "PGSERVICEFILE names"},
        {"", base + "user=postgres dbname=nosuch",
         "database \"nosuch\" does not exist): check RECORD= in zenset.sys"},
        {"", base + "user=bench password=right dbname=" + database,
         "RECORD= in zenset.sys holds a password, which is not used: take it out, and keep it in "
         "~/.pgpass"},
        {"", "host=" RECORD_SERVER_FOLDER " port=notaport", "invalid"},
    };
    const EnvironmentVariable services{"PGSERVICEFILE"};
    std::ofstream(root / "services") << "[mirafen]\nhost=" RECORD_SERVER_FOLDER "\n";
    services.set((root / "services").string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        std::ofstream(root / "pgpass") << c.passwords;
        DepartmentDelivery delivery(c.record, queue);
        drive(delivery, 2);
        EXPECT_NE(delivery.reach(), DepartmentDelivery::Reach::reachable);
        const std::optional<std::string> said = delivery.takeNews();
        ASSERT_TRUE(said.has_value());
        EXPECT_NE(said->find(c.said), std::string::npos) << *said;
        EXPECT_EQ(said->find("right"), std::string::npos) << *said;
        EXPECT_EQ(said->find(RECORD_SERVER_FOLDER " "), std::string::npos) << *said;
        drive(delivery, 2);
        EXPECT_EQ(delivery.takeNews(), std::nullopt) << "said twice";
        EXPECT_EQ(delivery.waitingRows(), 5u);
    }
    EXPECT_EQ(queuedIds().size(), 5u);

    std::ofstream(root / "pgpass") << "*:*:*:bench:right\n";
    DepartmentDelivery delivery(record(), queue);
    drive(delivery);
    EXPECT_EQ(serverIds().size(), 5u);
}

// mirafen-cli delivers what waits before it exits, whatever its command; with the server away
// it says so, exits as it would have, and the rows wait for the next run.
TEST_F(DepartmentRecordTest, TheCommandLineDeliversBeforeItExits) {
    appendRows(0, 20);
    server("halt");
    const CliRun away = runCli({"history", "--serial", "00000043"});
    server("resume");
    EXPECT_EQ(away.status, 0);
    EXPECT_NE(
        away.err.find("mirafen-cli: 20 rows wait in " + queue + " for the department's record\n"),
        std::string::npos)
        << away.err;
    EXPECT_EQ(queuedIds().size(), 20u);

    const CliRun run = runCli({"history", "--serial", "00000043"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(queuedIds().empty());
    EXPECT_EQ(serverIds().size(), 20u);
}

// A write by mirafen-cli into a simulated instrument reaches the department before the command
// exits, as history.csv holds it.
TEST_F(DepartmentRecordTest, ATransferByTheCommandLineArrivesBeforeItExits) {
    writeFile(workFolder / "Modules.dat", "MODULE3_LEADS=8\r\nMODULE3_DESC=Octet\r\n");
    SetupRecord setup;
    setup.resetToDefaults();
    writeSetupFile(setup, (workFolder / "ward.prp").string());
    const SimulatorProcess instrument({"--serial", "00000042", "--module", "3"});
    ASSERT_FALSE(instrument.terminalPath().empty());

    const CliRun run =
        runCli({"write", "ward.prp", "--device", instrument.terminalPath(), "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    EXPECT_TRUE(queuedIds().empty());
    const TransferHistory history = readTransferHistory(dataFolder / "history.csv");
    ASSERT_EQ(history.rows.size(), 1u);
    const TransferRow& row = history.rows.front();
    EXPECT_EQ(ask(database, "SELECT concat_ws('|', local_time, program, action, serial_after, "
                            "setup_sha256, result, host) FROM mirafen_transfers"),
              std::vector<std::string>{row.time + "|mirafen-cli|write|00000042|" + row.setupSha256 +
                                       "|ok|" + row.host});
}

// A save whose program ended midway is recorded by the next command, delivered like any row,
// and instruments shows it as the instrument's last write.
TEST_F(DepartmentRecordTest, AnInterruptedSaveReachesTheDepartmentAsTheLastWrite) {
    appendTransferRow(settings, rowNumbered(0));
    {
        TransferRow cutOff = rowNumbered(1);
        cutOff.time.clear();
        BegunOperation operation(begunOperationsFolder(settings), cutOff);
        operation.acknowledged(21, 136);
    }

    const CliRun instruments = runCli({"instruments", "--json"});

    EXPECT_EQ(instruments.status, 0) << instruments.err;
    EXPECT_NE(instruments.err.find("It is recorded as interrupted.\n"), std::string::npos)
        << instruments.err;
    EXPECT_NE(instruments.out.find("\"result\": \"interrupted\"\n    },\n    \"verify\": null"),
              std::string::npos)
        << instruments.out;
    EXPECT_EQ(ask(database, "SELECT detail FROM mirafen_transfers WHERE result = 'interrupted'"),
              std::vector<std::string>{"the instrument acknowledged leads 1 to 20 of the new setup "
                                       "before the program ended; write it again"});
}

// A server that takes the connection and never answers, as a host gone away behind a firewall
// may: the delivery gives up once the time for an answer has passed, and the rows wait.
TEST_F(DepartmentRecordTest, AServerThatNeverAnswersIsGivenUp) {
    appendRows(0, 3);
    const std::string silent = (root / "silent").string();
    std::filesystem::create_directory(silent);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = silent + "/.s.PGSQL.5432";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    DepartmentDelivery delivery("host=" + silent + " dbname=x", queue);
    delivery.advance(now);
    delivery.advance(now);
    EXPECT_FALSE(delivery.atRest());
    delivery.advance(delivery.nextCall());
    EXPECT_TRUE(delivery.atRest());
    EXPECT_EQ(delivery.reach(), DepartmentDelivery::Reach::unreachable);
    EXPECT_EQ(delivery.takeNews(), "the department's record at " + silent +
                                       " took the connection but did not answer within 20 s");
    EXPECT_EQ(delivery.waitingRows(), 3u);

    // mirafen-cli, which waits two seconds, names it the same way.
    useRecord("host=" + silent + " dbname=x");
    const CliRun run = runCli({"history", "--serial", "00000043"});
    EXPECT_EQ(run.err, "mirafen-cli: the department's record at " + silent +
                           " took the connection but did not answer within 2 s\nmirafen-cli: 3 "
                           "rows wait in " +
                           queue + " for the department's record\n");
    ::close(listener);
}

// A bench delivers with INSERT and SELECT alone, and neither a bench nor an auditor can change
// or remove a row, or the schema.
TEST_F(DepartmentRecordTest, TheBenchesCanNeitherRewriteNorRemoveRows) {
    appendRows(0, 3);
    DepartmentDelivery delivery(record(), queue);
    drive(delivery);
    ASSERT_EQ(serverIds().size(), 3u);
    for (const char* role : {"bench", "auditor"})
        for (const char* statement :
             {"UPDATE mirafen_transfers SET result = 'failed'", "DELETE FROM mirafen_transfers",
              "TRUNCATE mirafen_transfers", "DROP TABLE mirafen_transfers",
              "UPDATE mirafen_schema SET version = 1", "DELETE FROM mirafen_schema"}) {
            SCOPED_TRACE(std::string(role) + ": " + statement);
            EXPECT_EQ(refusalOf(role, database, statement), "42501");
        }
    EXPECT_EQ(refusalOf("auditor", database, "SELECT count(*) FROM mirafen_transfers"), "");
    EXPECT_EQ(refusalOf("auditor", database,
                        "INSERT INTO mirafen_transfers SELECT * FROM mirafen_transfers LIMIT 0"),
              "42501");
    EXPECT_EQ(ask(database, "SELECT count(*) FROM mirafen_transfers WHERE result = ''"),
              std::vector<std::string>{"3"});
}

// The server rejects the statement: every row stays queued and none is on the server, also the
// rows of the statement it did not object to; once allowed again, each arrives once.
TEST_F(DepartmentRecordTest, ARejectedStatementKeepsEveryRowQueuedUntilItIsAllowed) {
    struct Case {
        const char* name;
        const char* refuse; // run by the tables' owner
        const char* allow;
        const char* said;
    };
    const Case cases[] = {
        {"INSERT revoked", "REVOKE INSERT ON mirafen_transfers FROM bench",
         "GRANT INSERT ON mirafen_transfers TO bench",
         "the department's record refused the rows (permission denied for table "
         "mirafen_transfers): its administrator must grant the user RECORD= in zenset.sys names "
         "INSERT, SELECT on mirafen_transfers"},
        {"a trigger that raises for the last row",
         "CREATE FUNCTION closed() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN IF "
         "NEW.detail::int % 250 = 249 THEN RAISE EXCEPTION 'closed for the audit'; END IF; "
         "RETURN NEW; END$$; CREATE "
         "TRIGGER closed BEFORE INSERT ON mirafen_transfers FOR EACH ROW EXECUTE FUNCTION "
         "closed()",
         "DROP TRIGGER closed ON mirafen_transfers; DROP FUNCTION closed()",
         "the department's record refused the rows (closed for the audit): ask its "
         "administrator"},
    };
    std::size_t arrived = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = static_cast<int>(arrived);
        appendRows(first, first + 250);
        ask(database, c.refuse, "owner");
        DepartmentDelivery delivery(record(), queue);
        drive(delivery);
        EXPECT_EQ(delivery.reach(), DepartmentDelivery::Reach::refused);
        const std::optional<std::string> said = delivery.takeNews();
        ASSERT_TRUE(said.has_value());
        EXPECT_NE(said->find(c.said), std::string::npos) << *said;
        EXPECT_EQ(queuedIds().size(), 250u);
        EXPECT_EQ(serverIds().size(), arrived);

        ask(database, c.allow, "owner");
        drive(delivery, 2);
        arrived += 250;
        EXPECT_EQ(delivery.reach(), DepartmentDelivery::Reach::reachable);
        EXPECT_TRUE(queuedIds().empty());
        EXPECT_EQ(serverIds().size(), arrived);
        EXPECT_EQ(ask(database, "SELECT count(DISTINCT detail) FROM mirafen_transfers"),
                  std::vector<std::string>{std::to_string(arrived)});
    }
}

// The connection dies while a statement waits for a table an administrator holds: the whole
// statement's rows stay queued, and arrive once afterwards.
TEST_F(DepartmentRecordTest, AConnectionLostWhileAStatementWaitsKeepsItsRowsQueued) {
    appendRows(0, 30);
    const std::unique_ptr<PGconn, void (*)(PGconn*)> administrator(
        PQconnectdb(("host=" RECORD_SERVER_FOLDER " user=postgres dbname=" + database).c_str()),
        PQfinish);
    const std::unique_ptr<PGresult, void (*)(PGresult*)> locked(
        PQexec(administrator.get(), "BEGIN; LOCK TABLE mirafen_transfers IN ACCESS EXCLUSIVE MODE"),
        PQclear);
    ASSERT_EQ(PQresultStatus(locked.get()), PGRES_COMMAND_OK);

    DepartmentDelivery delivery(record(), queue);
    std::vector<std::string> waiting;
    for (int round = 0; waiting.empty(); ++round) {
        // Bounded only so that a fault shows as a failure instead of a hang.
        ASSERT_LT(round, 2000) << "the statement never waited for the table";
        delivery.advance(now);
        pollfd watched{delivery.descriptor(), POLLIN, 0};
        ::poll(&watched, delivery.descriptor() >= 0 ? 1 : 0, 10);
        waiting = ask(database, "SELECT pid FROM pg_stat_activity WHERE datname = "
                                "current_database() AND wait_event_type = 'Lock'");
    }
    ask(database, "SELECT pg_terminate_backend(" + waiting.front() + ")");
    drive(delivery);
    EXPECT_NE(delivery.reach(), DepartmentDelivery::Reach::reachable);
    EXPECT_EQ(queuedIds().size(), 30u);
    PQclear(PQexec(administrator.get(), "COMMIT"));
    EXPECT_TRUE(serverIds().empty());

    drive(delivery, 3);
    EXPECT_TRUE(queuedIds().empty());
    EXPECT_EQ(serverIds().size(), 30u);
    EXPECT_EQ(ask(database, "SELECT count(DISTINCT detail) FROM mirafen_transfers"),
              std::vector<std::string>{"30"});
}

// With a limit of 100 rows a statement, 250 rows go as 100, 100 and 50, and the record keeps
// the order in which the bench made them, all within one second.
TEST_F(DepartmentRecordTest, StatementsCarryAtMostTheirLimitAndTheRowsKeepTheirOrder) {
    appendRows(0, 250);
    DepartmentDelivery delivery(record(), queue, 100);
    drive(delivery);
    EXPECT_EQ(ask(database, "SELECT count(*) FROM mirafen_transfers GROUP BY xmin::text "
                            "ORDER BY min(sequence)"),
              (std::vector<std::string>{"100", "100", "50"}));
    std::vector<std::string> made;
    for (int number = 0; number < 250; ++number)
        made.push_back(std::to_string(number));
    EXPECT_EQ(ask(database, "SELECT detail FROM mirafen_transfers ORDER BY made, sequence"), made);
    EXPECT_EQ(ask(database, "SELECT count(DISTINCT time) FROM mirafen_transfers"),
              std::vector<std::string>{"1"});
}

// The rests between attempts at an unreachable server go 1, 2, 4 ... 60, 60 s, on the
// delivery's own clock, and start again at 1 s after a success.
TEST_F(DepartmentRecordTest, TheRestsGrowToAMinuteAndStartAgainAfterASuccess) {
    appendRows(0, 3);
    // The server's socket appears in a folder of the test's own as it is linked there.
    const std::filesystem::path folder = root / "socket";
    std::filesystem::create_directory(folder);
    const std::filesystem::path link = folder / ".s.PGSQL.5432";
    DepartmentDelivery delivery("host=" + folder.string() + " user=bench dbname=" + database,
                                queue);
    const auto restsOf = [&](int attempts) {
        std::vector<long> rests;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            delivery.advance(now);
            EXPECT_EQ(delivery.reach(), DepartmentDelivery::Reach::unreachable);
            rests.push_back(static_cast<long>(
                std::chrono::duration_cast<std::chrono::seconds>(delivery.nextCall() - now)
                    .count()));
            now = delivery.nextCall();
        }
        return rests;
    };
    EXPECT_EQ(restsOf(9), (std::vector<long>{1, 2, 4, 8, 16, 32, 60, 60, 60}));

    std::filesystem::create_symlink(RECORD_SERVER_FOLDER "/.s.PGSQL.5432", link);
    drive(delivery);
    ASSERT_EQ(delivery.reach(), DepartmentDelivery::Reach::reachable);
    EXPECT_EQ(serverIds().size(), 3u);
    std::filesystem::remove(link);
    ask(database, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                  "current_database() AND usename = 'bench'");
    for (int round = 0; delivery.reach() == DepartmentDelivery::Reach::reachable; ++round) {
        ASSERT_LT(round, 100) << "the lost connection went unnoticed";
        pollfd watched{delivery.descriptor(), POLLIN, 0};
        ASSERT_GT(::poll(&watched, 1, 20'000), 0);
        delivery.advance(now);
    }
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(delivery.nextCall() - now).count(),
              1);
    now = delivery.nextCall();
    EXPECT_EQ(restsOf(2), (std::vector<long>{2, 4}));
}

// A queue whose last row a crash cut off, midway or just before its last field (where what is
// left has as many fields as a row of an older program): the rows before it go, the cut row is
// never sent and stays; a row appended after it ends its line, goes, and the cut row is kept
// apart.
TEST_F(DepartmentRecordTest, ARowCutOffByACrashIsKeptApartAndTheRowsAfterItGo) {
    const std::string rejected = (dataFolder / "department-queue-rejected.csv").string();
    std::string keptApart;
    std::vector<std::string> arrived;
    for (const bool beforeLastField : {false, true}) {
        SCOPED_TRACE(beforeLastField ? "before its last field" : "midway");
        const int first = static_cast<int>(arrived.size() / 4 * 5);
        appendRows(first, first + 3);
        const std::string whole = readFile(queue);
        appendRows(first + 3, first + 4);
        const std::string fourth = readFile(queue).substr(whole.size());
        // The fourth row's line ends in its empty host and the line end.
        const std::string cut =
            fourth.substr(0, beforeLastField ? fourth.size() - 3 : fourth.size() / 2);
        writeFile(queue, whole + cut);

        DepartmentDelivery delivery(record(), queue);
        drive(delivery);
        for (int number = first; number < first + 3; ++number)
            arrived.push_back(std::to_string(number));
        EXPECT_EQ(ask(database, "SELECT detail FROM mirafen_transfers ORDER BY made"), arrived);
        EXPECT_EQ(delivery.waitingRows(), 0u);
        EXPECT_NE(readFile(queue).find(cut), std::string::npos);

        appendRows(first + 4, first + 5);
        DepartmentDelivery after(record(), queue);
        drive(after);
        arrived.push_back(std::to_string(first + 4));
        EXPECT_EQ(ask(database, "SELECT detail FROM mirafen_transfers ORDER BY made"), arrived);
        EXPECT_EQ(readFile(queue), "");
        keptApart += cut + "\r\n";
        EXPECT_EQ(readFile(rejected), keptApart);
        EXPECT_EQ(after.takeNews(),
                  "1 line of " + queue + " held no row; kept apart in " + rejected);
    }
}

// What stands in the way of the record is said once, with how many rows wait, by the commands
// that deliver and by those that ask; a password in RECORD= is refused for each.
TEST_F(DepartmentRecordTest, TheCommandLineSaysWhatStandsInTheWayOnce) {
    const auto times = [](const std::string& text, const std::string& part) {
        std::size_t count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1))
            ++count;
        return count;
    };
    appendRows(0, 2);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string said;
    };
    server("halt");
    for (const Case& c : {Case{{"history", "--department"}, 1, "could not be reached"},
                          Case{{"instruments"}, 1, "could not be reached"},
                          Case{{"history"}, 0, "could not be reached"}}) {
        const CliRun run = runCli(c.arguments);
        SCOPED_TRACE(::testing::PrintToString(c.arguments) + "\n" + run.err);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(times(run.err, c.said), 1u);
        EXPECT_EQ(times(run.err, "RECORD= in zenset.sys"), 1u);
        EXPECT_EQ(times(run.err, "2 rows wait"), 1u);
    }
    server("resume");

    useRecord(record() + " password=right");
    for (const Case& c : {Case{{"history", "--department"}, 1, "holds a password"},
                          Case{{"instruments", "--json"}, 1, "holds a password"},
                          Case{{"history"}, 0, "holds a password"}}) {
        const CliRun run = runCli(c.arguments);
        SCOPED_TRACE(::testing::PrintToString(c.arguments) + "\n" + run.err);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(times(run.err, c.said), 1u);
        EXPECT_EQ(times(run.err, "~/.pgpass"), 1u);
        EXPECT_EQ(times(run.err, "2 rows wait"), 1u);
        if (c.status != 0) {
            EXPECT_EQ(run.out, "") << "read with the password";
        }
    }
    EXPECT_EQ(queuedIds().size(), 2u);
}

// The server's notices (a trigger that raises them) never reach standard error.
TEST_F(DepartmentRecordTest, NoServerNoticeReachesStandardError) {
    ask(database,
        "CREATE FUNCTION chatty() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE NOTICE 'row "
        "%', NEW.detail; RAISE WARNING 'careful'; RETURN NEW; END$$; CREATE TRIGGER chatty "
        "BEFORE INSERT ON mirafen_transfers FOR EACH ROW EXECUTE FUNCTION chatty()",
        "owner");
    appendRows(0, 2);
    const CliRun run = runCli({"history", "--serial", "00000043"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(serverIds().size(), 2u);
}

// The schema as each program finds it: read first; made or brought from version 1 to 2 where
// RECORD='s user owns the tables (or may make them), else said plainly, the rows waiting; a
// version newer than the program knows is said plainly, and the rows wait.
class DepartmentSchemaTest : public DepartmentRecordTest {
protected:
    bool bareDatabase() const override { return true; }
};

TEST_F(DepartmentSchemaTest, TheSchemaIsReadFirstAndMadeOrMigratedOnlyByItsOwner) {
    const std::string version1 = R"sql(
        CREATE TABLE mirafen_schema (version integer NOT NULL);
        INSERT INTO mirafen_schema VALUES (1);
        CREATE TABLE mirafen_transfers (id uuid PRIMARY KEY, time timestamptz NOT NULL,
            local_time text NOT NULL, program text NOT NULL, action text NOT NULL,
            device text NOT NULL, serial_before text NOT NULL, serial_after text NOT NULL,
            module text NOT NULL, firmware text NOT NULL, setup_file text NOT NULL,
            setup_sha256 text NOT NULL, result text NOT NULL, detail text NOT NULL,
            "user" text NOT NULL, host text NOT NULL, program_version text NOT NULL,
            received timestamptz NOT NULL DEFAULT now());
        CREATE INDEX mirafen_transfers_serial_after ON mirafen_transfers (serial_after, time);
        INSERT INTO mirafen_transfers VALUES ('6f1c1b4e-0a53-4a55-9a43-6d1e3d1e0001',
            '2026-11-02T08:00:00Z', '2026-11-02T09:00:00+01:00', 'mirafen', 'write', '', '1',
            '1', '', '', '', '', 'ok', 'old', '', '', '2.0.0.4');
        GRANT INSERT, SELECT ON mirafen_transfers TO bench;
        GRANT SELECT ON mirafen_schema TO bench;)sql";
    struct Case {
        const char* name;
        std::string before; // run by the owner in a database without tables
        const char* role;
        std::string said;          // none: the rows arrive
        const char* version = "3"; // when they arrive: the schema's version after
    };
    const std::string file = "/usr/share/mirafen/mirafen-record.sql";
    const Case cases[] = {
        {"no tables, a bench", "", "bench",
         "the department's record has no tables, and the user RECORD= in zenset.sys names may "
         "not make them (permission denied for schema public): an owner of the database must run "
         "/usr/share/mirafen/mirafen-record.sql"},
        {"no tables, the owner", "", "owner", ""},
        {"version 1, a bench", version1, "bench",
         "the department's record has schema version 1, and the user RECORD= in zenset.sys "
         "names may not bring it to version 3 (permission denied for schema public): the owner of "
         "its tables must run " +
             file},
        {"version 1, its owner", version1, "owner", ""},
        // Version 2's transfers are version 3's: a bench goes on delivering and alters nothing.
        {"version 2, a bench",
         version1 + "; ALTER TABLE mirafen_transfers ADD COLUMN made timestamptz, ADD COLUMN "
                    "sequence bigint; UPDATE mirafen_transfers SET made = time, sequence = 0; "
                    "UPDATE mirafen_schema SET version = 2",
         "bench", "", "2"},
        {"version 4", version1 + "; UPDATE mirafen_schema SET version = 4", "owner",
         "the department's record has schema version 4; this program knows up to 3: update it"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = database + "_" + std::to_string(++number);
        server("database", name + " bare");
        if (!c.before.empty())
            ask(name, c.before, "owner");
        const std::string queued = (root / (name + ".csv")).string();
        for (int row = 0; row < 5; ++row)
            appendQueuedRow(queued, {newRowIdentity(), "2.0.0.5", {}, 0, rowNumbered(row)});
        DepartmentDelivery delivery("host=" RECORD_SERVER_FOLDER " user=" + std::string(c.role) +
                                        " dbname=" + name,
                                    queued);
        drive(delivery, 2);
        const std::optional<std::string> said = delivery.takeNews();
        if (c.said.empty()) {
            EXPECT_EQ(said, std::nullopt);
            EXPECT_EQ(queuedRowCount(queued), 0u);
            EXPECT_EQ(ask(name, "SELECT version FROM mirafen_schema"),
                      std::vector<std::string>{c.version});
            EXPECT_EQ(ask(name, "SELECT count(*) FILTER (WHERE detail = 'old' AND made = time AND "
                                "sequence = 0) || ' ' || count(*) FROM mirafen_transfers"),
                      std::vector<std::string>{c.before.empty() ? "0 5" : "1 6"});
            continue;
        }
        EXPECT_EQ(delivery.reach(), DepartmentDelivery::Reach::refused);
        ASSERT_TRUE(said.has_value());
        EXPECT_NE(said->find(c.said), std::string::npos) << *said;
        EXPECT_EQ(queuedRowCount(queued), 5u);
        drive(delivery, 2);
        EXPECT_EQ(delivery.takeNews(), std::nullopt) << "said twice";
    }
}

} // namespace
