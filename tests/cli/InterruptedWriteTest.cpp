#include "record/TransferHistory.h"
#include "setup/SetupFields.h"
#include "support/CliProcess.h"
#include "support/SimulatorProcess.h"
#include "support/TempDataFolder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct KilledCase {
    const char* name;
    // The simulator answers this many requests, then none: the program is killed once the
    // next has arrived.
    int answered;
    std::vector<std::vector<std::string>> rows; // action, result, serial after, detail
};

const std::string kVerifyEnded = "the instrument acknowledged all of the new setup, and the "
                                 "program ended before its verify was done; compare the "
                                 "instrument with the setup file";

// A write with verify into the 4-lead instrument 00004711 asks for its identity (request 1),
// writes the identity, four leads and seven settings (2 to 13), asks for the identity again
// (14) and reads eleven registers back (15 to 25).
const KilledCase kKilledCases[] = {
    {"killed in the write, leads 1 and 2 acknowledged",
     4,
     {{"write", "interrupted", "00004712",
       "the instrument acknowledged leads 1 to 2 of the new setup before the program ended; "
       "write it again"}}},
    {"killed at the verify's identity request",
     13,
     {{"write", "ok", "00004712", ""}, {"verify", "interrupted", "00004712", kVerifyEnded}}},
    {"killed in the verify's transfer",
     15,
     {{"write", "ok", "00004712", ""}, {"verify", "interrupted", "00004712", kVerifyEnded}}},
};

// mirafen-cli killed with SIGKILL in the middle of a write: the next command in the same data
// folder, whatever it is, records the write as interrupted and says so once.
class CliInterruptedWriteTest : public TempDataFolder,
                                public ::testing::WithParamInterface<KilledCase> {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        writeFile(workFolder / "Modules.dat", "MODULE2_LEADS=4\r\nMODULE2_DESC=Quad\r\n");
        std::string setup = "LEADNAME1=Chest\r\n";
        for (const SetupField& field : kSetupFields)
            setup += std::string(field.key) + "=" + std::to_string(field.defaultValue) + "\r\n";
        writeFile(workFolder / "ward5.prp", setup);
    }

    // Waits until the simulator has received count requests; false when it did not within 30 s.
    bool received(int count) const {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string trace = readFile(tracePath);
            int requests = 0;
            for (std::size_t at = trace.find(" recv "); at != std::string::npos;
                 at = trace.find(" recv ", at + 1))
                ++requests;
            if (requests >= count)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    std::filesystem::path tracePath;
};

TEST_P(CliInterruptedWriteTest, TheNextCommandRecordsTheWriteAsInterruptedOnce) {
    tracePath = root / "trace";
    SimulatorProcess sim({"--serial", "00004711", "--module", "2", "--trace", "--stop-after",
                          std::to_string(GetParam().answered)},
                         tracePath);
    ASSERT_FALSE(sim.terminalPath().empty());
    {
        RunningCli write({"write", "ward5.prp", "--device", sim.terminalPath(), "--next-serial",
                          "--verify", "--wait", "60"});
        ASSERT_TRUE(write.started());
        ASSERT_TRUE(received(GetParam().answered + 1));
        EXPECT_EQ(write.stop(SIGKILL), -1);
    }
    EXPECT_FALSE(std::filesystem::exists(dataFolder / "history.csv"));

    const CliRun next = runCli({"show", "ward5.prp"});
    const CliRun after = runCli({"history"});

    EXPECT_EQ(next.status, 0);
    const std::string file = (std::filesystem::canonical(workFolder) / "ward5.prp").string();
    EXPECT_EQ(next.err.rfind("mirafen-cli: The write of " + file + " into instrument 00004711 on " +
                                 sim.terminalPath() + ", begun ",
                             0),
              0U)
        << next.err;
    EXPECT_TRUE(
        next.err.ends_with(GetParam().rows.back().back() + ". It is recorded as interrupted.\n"))
        << next.err;
    EXPECT_EQ(std::ranges::count(next.err, '\n'), 1);
    EXPECT_EQ(after.err, "") << "said once";
    EXPECT_NE(after.out.find("interrupted"), std::string::npos) << after.out;
    std::vector<std::vector<std::string>> rows;
    for (const TransferRow& row : readTransferHistory(dataFolder / "history.csv").rows) {
        rows.push_back({row.action, row.result, row.serialAfter, row.detail});
        EXPECT_EQ(row.serialBefore, row.action == "write" ? "00004711" : "00004712");
        EXPECT_EQ(row.setupFile, file);
        EXPECT_EQ(row.program, "mirafen-cli");
    }
    EXPECT_EQ(rows, GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Steps, CliInterruptedWriteTest, ::testing::ValuesIn(kKilledCases),
                         [](const ::testing::TestParamInfo<KilledCase>& info) {
                             return std::to_string(info.index);
                         });

} // namespace
