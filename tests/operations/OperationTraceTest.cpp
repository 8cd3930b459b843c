#include "operations/InterruptedOperations.h"
#include "record/TransferHistory.h"
#include "support/RunnerInMemory.h"
#include "support/TempDataFolder.h"
#include "support/TransferRequest.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace std::chrono_literals;

// How an operation's case ends at the request it names.
enum class End {
    Silence, // the instrument falls silent from that request on
    Cancel,  // the user cancels as it goes out
    Kill,    // the program ends as it goes out, and starts again
    Forget,  // the instrument acknowledges the identity written but keeps its own
};

// What the record says of one transfer.
struct Row {
    std::string action;
    std::string result;
    std::string serialBefore;
    std::string serialAfter;
    std::string detail;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.action << ',' << row.result << ',' << row.serialBefore << ',' << row.serialAfter
         << ",\"" << row.detail << '"';
}

struct TraceCase {
    const char* name;
    const OperationKind* kind; // a write verifies
    int atRequest;             // counted from 1 over the whole operation
    End end;
    std::vector<Row> rows;
};

constexpr const char* kDevice = "/dev/ttyUSB0";
constexpr const char* kNoAnswer = "No instrument answered on /dev/ttyUSB0 within 5 s.";

// The simulated instrument 00004711 in memory with a two-lead module, on a session of its own:
// a program that ends leaves its session behind.
struct Bench {
    InstrumentSession session{FrameTrace()};
    InstrumentInMemory instrument{session};
};

// An operation run in a data folder of its own, with its record and its marks there, ended at
// the request each case names; then the next start. Every step of a write's verify and of a
// comparison leaves its row, whether it fails, is cancelled or its program ends; the write the
// program's end cut off says what the instrument acknowledged.
class OperationTraceTest : public TempDataFolder {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        settings.establishDataFolder();
    }

    OperationRequest requestFor(const OperationKind& kind) const {
        SetupRecord setup;
        setup.resetToDefaults();
        OperationRequest request = transferRequest(kind, setup, {"00000042", 3, "1.2", 2});
        request.devicePath = kDevice;
        request.setupFile = "/home/tech/ward5.prp";
        if (&kind == &Operations::write) {
            // As the window asks: the instrument known from the poll, the save verified.
            request.identity = DeviceIdentity{"00004711", 3, 1, 2};
            request.verify = true;
        } else {
            // As the command line asks: the identity first.
            request.identity.reset();
        }
        return request;
    }

    // Runs the case's operation until it ends or its program does.
    void run(const TraceCase& c) {
        auto bench = std::make_unique<Bench>();
        FaultPlan faults;
        if (c.end == End::Forget)
            faults.forgottenRegisters = {kIdentityRegister};
        bench->instrument.responder.setFaults(faults);
        auto runner = std::make_unique<OperationRunner>(
            bench->session, requestFor(*c.kind), catalogue,
            [this](const TransferRow& row) { appendTransferRow(settings, row); },
            begunOperationsFolder(settings));
        InstrumentSession::TimePoint now = InstrumentSession::TimePoint{} + 1h;
        runner->start(now);
        int requests = 0;
        while (!runner->finished()) {
            for (Bytes request = bench->instrument.nextRequest();
                 !request.empty() && !runner->finished();
                 request = bench->instrument.nextRequest()) {
                if (++requests == c.atRequest) {
                    if (c.end == End::Kill)
                        return;
                    if (c.end == End::Cancel)
                        runner->cancel();
                    faults.silent = c.end == End::Silence;
                    bench->instrument.responder.setFaults(faults);
                }
                if (const auto reply = bench->instrument.responder.answer(request))
                    bench->instrument.send(reply->bytes(), now);
            }
            if (!runner->finished()) {
                now = bench->session.nextCall();
                bench->session.timePassed(now);
            }
        }
    }

    std::vector<Row> recorded() const {
        std::vector<Row> rows;
        for (const TransferRow& row : readTransferHistory(dataFolder / "history.csv").rows)
            rows.push_back({row.action, row.result, row.serialBefore, row.serialAfter, row.detail});
        return rows;
    }

    const ModuleCatalogue catalogue{""};
    ProgramSettings settings;
};

const std::string kVerifyEnded = "the instrument acknowledged all of the new setup, and the "
                                 "program ended before its verify was done; compare the "
                                 "instrument with the setup file";
const Row kWritten{"write", "ok", "00004711", "00000042", ""};

// A two-lead save goes in 10 requests (identity, two leads, seven settings); its verify asks
// for the identity (request 11), then reads 9 back. A comparison asks for the identity
// (request 1), then reads 9.
const TraceCase kTraceCases[] = {
    {"verify, identity request, failed",
     &Operations::write,
     11,
     End::Silence,
     {kWritten, {"verify", "failed", "00000042", "00000042", kNoAnswer}}},
    {"verify, identity request, cancelled",
     &Operations::write,
     11,
     End::Cancel,
     {kWritten, {"verify", "cancelled", "00000042", "00000042", ""}}},
    {"verify, identity request, killed",
     &Operations::write,
     11,
     End::Kill,
     {kWritten, {"verify", "interrupted", "00000042", "00000042", kVerifyEnded}}},
    {"verify, transfer, failed",
     &Operations::write,
     13,
     End::Silence,
     {kWritten,
      {"verify", "failed", "00000042", "00000042",
       "request 2 of 9: read register 0x81, no answer"}}},
    {"verify, transfer, cancelled",
     &Operations::write,
     13,
     End::Cancel,
     {kWritten, {"verify", "cancelled", "00000042", "00000042", ""}}},
    {"verify, transfer, killed",
     &Operations::write,
     13,
     End::Kill,
     {kWritten, {"verify", "interrupted", "00000042", "00000042", kVerifyEnded}}},
    {"verify, check, failed",
     &Operations::write,
     0,
     End::Forget,
     {kWritten,
      {"verify", "failed", "00004711", "00004711",
       "Verify failed: Serial Number: \"00000042\" written, \"00004711\" in the instrument."}}},
    {"write, transfer, killed after the identity and both leads",
     &Operations::write,
     4,
     End::Kill,
     {{"write", "interrupted", "00004711", "00000042",
       "the instrument acknowledged leads 1 to 2 of the new setup before the program ended; "
       "write it again"}}},
    {"write, transfer, killed before any answer",
     &Operations::write,
     1,
     End::Kill,
     {{"write", "interrupted", "00004711", "",
       "the instrument acknowledged none of the new setup before the program ended, but may "
       "hold the new identity; write it again"}}},
    {"compare, identity request, failed",
     &Operations::compare,
     1,
     End::Silence,
     {{"compare", "failed", "", "", kNoAnswer}}},
    {"compare, identity request, cancelled",
     &Operations::compare,
     1,
     End::Cancel,
     {{"compare", "cancelled", "", "", ""}}},
    // A comparison changes nothing in the instrument: its program's end leaves nothing to say.
    {"compare, identity request, killed", &Operations::compare, 1, End::Kill, {}},
    {"compare, transfer, failed",
     &Operations::compare,
     3,
     End::Silence,
     {{"compare", "failed", "00004711", "00004711",
       "request 2 of 9: read register 0x81, no answer"}}},
    {"compare, transfer, cancelled",
     &Operations::compare,
     3,
     End::Cancel,
     {{"compare", "cancelled", "00004711", "00004711", ""}}},
    {"compare, transfer, killed", &Operations::compare, 3, End::Kill, {}},
    {"read, identity request, failed",
     &Operations::read,
     1,
     End::Silence,
     {{"read", "failed", "", "", kNoAnswer}}},
    {"read, identity request, cancelled",
     &Operations::read,
     1,
     End::Cancel,
     {{"read", "cancelled", "", "", ""}}},
};

TEST_F(OperationTraceTest, EveryStepThatFailsIsCancelledOrIsCutOffLeavesItsRow) {
    for (const TraceCase& c : kTraceCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dataFolder / "history.csv");

        run(c);
        const std::vector<std::string> told = recordInterruptedOperations(settings);

        EXPECT_EQ(recorded(), c.rows);
        // Said once, at the next start, naming the instrument and the file.
        const bool cut = c.end == End::Kill && !c.rows.empty();
        ASSERT_EQ(told.size(), cut ? 1U : 0U);
        if (cut) {
            EXPECT_EQ(told[0].rfind("The write of /home/tech/ward5.prp into instrument 00004711 "
                                    "on /dev/ttyUSB0, begun ",
                                    0),
                      0U)
                << told[0];
            EXPECT_TRUE(told[0].ends_with(c.rows.back().detail + ". It is recorded as "
                                                                 "interrupted."))
                << told[0];
        }
        EXPECT_TRUE(recordInterruptedOperations(settings).empty());
        EXPECT_TRUE(std::filesystem::is_empty(begunOperationsFolder(settings)) ||
                    !std::filesystem::exists(begunOperationsFolder(settings)));
    }
}

// The write's first request is the first that could change the instrument: before it, its mark
// is on disk, with what the record will say; while the program runs, nobody takes it.
TEST_F(OperationTraceTest, ASaveIsMarkedBegunBeforeItsFirstRequestAndHeldWhileItRuns) {
    Bench bench;
    OperationRunner runner(
        bench.session, requestFor(Operations::write), catalogue,
        [this](const TransferRow& row) { appendTransferRow(settings, row); },
        begunOperationsFolder(settings));
    std::vector<std::string> marks;
    std::vector<std::string> taken;
    InstrumentSession::TimePoint now{};
    runToTheEnd(runner, bench.session, bench.instrument, now, [&](const Bytes&) {
        if (marks.empty())
            for (const auto& entry :
                 std::filesystem::directory_iterator(begunOperationsFolder(settings)))
                marks.push_back(readFile(entry.path()));
        for (const std::string& line : recordInterruptedOperations(settings))
            taken.push_back(line);
    });

    ASSERT_EQ(marks.size(), 1U);
    for (const std::string_view line :
         {"action=write\n", "device=/dev/ttyUSB0\n", "serial_before=00004711\n",
          "serial_after=00000042\n", "setup_file=/home/tech/ward5.prp\n", "answered=0000000000\n"})
        EXPECT_NE(marks[0].find(line), std::string::npos) << line << " in:\n" << marks[0];
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(recorded(),
              (std::vector<Row>{kWritten, {"verify", "ok", "00000042", "00000042", ""}}));
    EXPECT_TRUE(std::filesystem::is_empty(begunOperationsFolder(settings)));
}

// A save that cannot be marked begun sends nothing that changes the instrument, and its row
// says why.
TEST_F(OperationTraceTest, ASaveThatCannotBeMarkedBegunIsRefused) {
    writeFile(begunOperationsFolder(settings), "not a folder");
    Bench bench;
    OperationRunner runner(
        bench.session, requestFor(Operations::write), catalogue,
        [this](const TransferRow& row) { appendTransferRow(settings, row); },
        begunOperationsFolder(settings));
    std::vector<Bytes> sent;
    InstrumentSession::TimePoint now{};

    runToTheEnd(runner, bench.session, bench.instrument, now,
                [&sent](const Bytes& request) { sent.push_back(request); });

    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(recorded(),
              (std::vector<Row>{{"write", "failed", "00004711", "00004711",
                                 "Nothing was written into the instrument: the write "
                                 "could not be marked as begun first: " +
                                     begunOperationsFolder(settings) + ": Not a directory"}}));
}

// What a cut-off write left when its mark says less: the serial number after is known only once
// the identity was acknowledged, or when it is the one the instrument had.
TEST(InterruptedRowsTest, TheSerialNumberAfterIsKeptOnlyWhereItIsKnown) {
    struct Case {
        const char* name;
        std::string serialAfter;
        std::optional<SaveProgress> progress;
        std::string recordedAfter;
        std::string detail;
    };
    const std::string noneAcknowledged =
        "the instrument acknowledged none of the new setup before the program ended, but may "
        "hold the new identity; write it again";
    const std::string notKnown = "what the instrument acknowledged of the new setup before the "
                                 "program ended is not known; write it again";
    const Case cases[] = {
        {"another number, nothing acknowledged", "00000042", SaveProgress{10, 0, false}, "",
         noneAcknowledged},
        {"its own number, nothing acknowledged", "00004711", SaveProgress{10, 0, false}, "00004711",
         noneAcknowledged},
        {"another number, the mark damaged", "00000042", std::nullopt, "", notKnown},
        {"its own number, the mark damaged", "00004711", std::nullopt, "00004711", notKnown},
        {"another number, everything acknowledged", "00000042", SaveProgress{10, 10, false},
         "00000042", "the instrument acknowledged all of the new setup before the program ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BegunEntry entry;
        entry.row.action = "write";
        entry.row.serialBefore = "00004711";
        entry.row.serialAfter = c.serialAfter;
        entry.progress = c.progress;

        const std::vector<TransferRow> rows = interruptedRows(entry);

        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0].result, "interrupted");
        EXPECT_EQ(rows[0].serialAfter, c.recordedAfter);
        EXPECT_EQ(rows[0].detail, c.detail);
    }
}

} // namespace
