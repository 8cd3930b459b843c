/*
 * Runs the command-line program as separate processes against a record database made for each
 * test, with simulated instruments reached through their terminal paths. SetUp creates the
 * database, a password file for the bench role, and per-folder settings that point each folder at
 * the record under its own role. It also writes a module description and three setup files into
 * the work folder. The helpers as and ok run the program from a chosen folder, so each command
 * carries that folder's role. The tests drive approve, assign, write, diff, conformance and
 * history, and check what each role sees in the shared record.
 */
#include "setup/SetupFields.h"
#include "support/CliProcess.h"
#include "support/FileContent.h"
#include "support/PdfText.h"
#include "support/SimulatorProcess.h"
#include "support/TempDataFolder.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

// A quality manager approving and assigning from one data folder, as the approver's role, and
// two benches writing, verifying and comparing from data folders of their own, as the benches'
// role, against the tests' own server.
class ApprovedSetupsTest : public TempDataFolder {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        // A counter within the process keeps each test's database distinct: the third test in
        // process 4321 gets a4321_3.
        static std::atomic<int> count = 0;
        database = "a" + std::to_string(::getpid()) + "_" + std::to_string(++count);
        ASSERT_EQ(
            std::system(
                (RECORD_SERVER_SCRIPT " database " RECORD_SERVER_FOLDER " " + database).c_str()),
            0);
        // The bench role uses password right for any host, port and database. The file is narrowed
        // to owner read and write because libpq ignores a password file that others can read.
        writeFile(root / "pgpass", "*:*:*:bench:right\n");
        std::filesystem::permissions(root / "pgpass", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_write);
        passwords.set((root / "pgpass").string());
        // The quality folder connects as approver and both benches connect as bench. All three
        // point at one database, so each sees what the others recorded.
        for (const auto& [folder, role] :
             {std::pair{"quality", "approver"}, {"bench1", "bench"}, {"bench2", "bench"}}) {
            const std::filesystem::path data = root / folder / "Orvell" / "Mirafen";
            std::filesystem::create_directories(data);
            writeFile(data / "zenset.sys", "RECORD=host=" RECORD_SERVER_FOLDER " user=" +
                                               std::string(role) + " dbname=" + database + "\r\n");
        }
        // Module 2 is described with four leads; this is where "4 Lead Quad" in the write test's
        // output comes from.
        writeFile(workFolder / "Modules.dat", "MODULE2_LEADS=4\r\nMODULE2_DESC=Quad\r\n");
        // Each setup sets every known field to its default and differs from the others only in its
        // first lead name, which keeps the three digests apart.
        for (const char* lead : {"Chest", "Arm", "Leg"}) {
            std::string setup = "LEADNAME1=" + std::string(lead) + "\r\n";
            for (const SetupField& field : kSetupFields)
                setup += std::string(field.key) + "=" + std::to_string(field.defaultValue) + "\r\n";
            writeFile(workFolder / (std::string(lead) + ".prp"), setup);
        }
    }

    // mirafen-cli in the data folder of the quality manager or of a bench.
    CliRun as(const std::string& folder, const std::vector<std::string>& arguments) const {
        // The data-home variable is set again before every run, so the folder named here decides
        // the role of this command.
        dataHome.set((root / folder).string());
        return runCli(arguments);
    }

    // Runs and expects success.
    void ok(const std::string& folder, const std::vector<std::string>& arguments) const {
        const CliRun run = as(folder, arguments);
        // On failure, the message names the subcommand and shows its error output.
        EXPECT_EQ(run.status, 0) << arguments.front() << ": " << run.err;
    }

    static std::vector<std::string> serialArgument(const std::string& serial) {
        return {"--serial", serial, "--module", "2"};
    }

    // conformance --json: each instrument's status by its serial number.
    std::map<std::string, std::string> statuses(const std::string& json) const {
        // Scans the text instead of parsing JSON. For each serial key it takes the quoted value,
        // then the next status key after it. For {"serial": "00001001", "status": "outdated"} it
        // stores 00001001 as outdated. A serial listed twice keeps its last status.
        std::map<std::string, std::string> found;
        const std::string serialKey = "\"serial\": \"";
        const std::string statusKey = "\"status\": \"";
        for (std::size_t at = json.find(serialKey); at != std::string::npos;
             at = json.find(serialKey, at)) {
            at += serialKey.size();
            const std::string serial = json.substr(at, json.find('"', at) - at);
            const std::size_t status = json.find(statusKey, at) + statusKey.size();
            found[serial] = json.substr(status, json.find('"', status) - status);
        }
        return found;
    }

    std::string database;
    // SetUp points this variable at the bench password file.
    const EnvironmentVariable passwords{"PGPASSFILE"};
};

TEST_F(ApprovedSetupsTest, ConformanceNamesEachInstrumentsStatusAcrossBenchesAndVersions) {
    std::vector<std::unique_ptr<SimulatorProcess>> instruments;
    std::map<std::string, std::string> port;
    // Five simulators, each on module 2 with its own serial. The map gives each serial the
    // terminal path the program opens.
    for (const char* serial : {"00001001", "00001002", "00001003", "00001004", "00001005"}) {
        instruments.push_back(std::make_unique<SimulatorProcess>(
            std::vector<std::string>{"--serial", serial, "--module", "2"}));
        ASSERT_FALSE(instruments.back()->terminalPath().empty());
        port[serial] = instruments.back()->terminalPath();
    }

    const CliRun first = as("quality", {"approve", "Chest.prp", "--group", "ward4"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("for ward4 as version 1"), std::string::npos) << first.out;
    // Written before it joined the group: that says nothing of the group's setup.
    ok("bench1", {"write", "Chest.prp", "--device", port["00001004"], "--verify"});
    // 1002 is given in short form, yet the expected statuses list 00001002 as conforming, so the
    // short form must resolve to that instrument.
    ok("quality",
       {"assign", "--group", "ward4", "00001001", "1002", "00001003", "00001004", "00001005"});
    // Added to ward5 and then removed, 00001099 must not appear in ward5's conformance later.
    ok("quality", {"assign", "--group", "ward5", "00001099"});
    ok("quality", {"assign", "--group", "ward5", "--remove", "00001099"});

    // Written with Chest while Chest is version 1. Approving Arm as version 2 next makes this
    // instrument outdated.
    ok("bench1", {"write", "Chest.prp", "--device", port["00001001"], "--verify"});
    const CliRun second =
        as("quality", {"approve", "Arm.prp", "--group", "ward4", "--note", "night shift"});
    EXPECT_NE(second.out.find("for ward4 as version 2"), std::string::npos) << second.out;
    ok("bench2", {"write", "Arm.prp", "--device", port["00001002"], "--verify"});
    // Leg was never approved and is written without verify, so this instrument differs.
    ok("bench1", {"write", "Leg.prp", "--device", port["00001003"]});
    // Renumbered after it joined, it stays in its group under its new number; then compared.
    ok("bench1", {"write", "Arm.prp", "--device", port["00001005"], "--serial", "00002005"});
    ok("bench2", {"diff", "Arm.prp", "--device", port["00001005"]});

    // Asked from bench2, the record also shows bench1's writes. 00001005 appears only under its
    // new serial.
    const CliRun json = as("bench2", {"conformance", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(statuses(json.out), (std::map<std::string, std::string>{{"00001001", "outdated"},
                                                                      {"00001002", "conforms"},
                                                                      {"00001003", "differs"},
                                                                      {"00001004", "unknown"},
                                                                      {"00002005", "conforms"}}))
        << json.out;
    EXPECT_NE(json.out.find("\"group\": \"ward4\""), std::string::npos);

    const CliRun text = as("bench1", {"conformance", "--group", "ward4"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("ward4: version 2, Arm.prp"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("by approver"), std::string::npos) << text.out;
    // Two conform (00001002 and 00002005), one is outdated (00001001), one differs (00001003) and
    // one is unknown (00001004): five in all.
    EXPECT_TRUE(text.out.ends_with("2 of 5 conform; 1 outdated, 1 differ, 1 unknown\n"))
        << text.out;
    EXPECT_NE(text.out.find("1 of 2"), std::string::npos) << "the outdated one's version";
    EXPECT_EQ(as("bench1", {"conformance", "--group", "ward5"}).out.find("00001099"),
              std::string::npos)
        << "taken out of its group";

    const std::filesystem::path pdf = root / "conformance.pdf";
    // The approver's folder writes the report. The strings below check the title, the made line, a
    // serial, a status, the totals, page numbering and the approval note.
    ok("quality", {"conformance", "--pdf", pdf.string()});
    const std::string pages = pdfText(pdf);
    for (const char* expected : {"Conformance", "Made ", "00002005", "outdated", "2 of 5 conform",
                                 "Page 1 of 1", "night shift"})
        EXPECT_NE(pages.find(expected), std::string::npos) << expected << " in " << pages;
}

// A bench writes what was approved without handling files: each instrument its group's current
// setup, verified; one in no group, or in a group without approval, fails untouched.
TEST_F(ApprovedSetupsTest, WriteApprovedWritesEachInstrumentItsGroupsSetup) {
    // One instrument in an approved group, one in a group with no approval, and one in no group.
    SimulatorProcess grouped({"--serial", "00001001", "--module", "2"});
    SimulatorProcess unapproved({"--serial", "00001002", "--module", "2"});
    SimulatorProcess alone({"--serial", "00001003", "--module", "2"});
    ok("quality", {"approve", "Chest.prp", "--group", "ward4"});
    // Approving Arm after Chest makes ward4's current version 2, so the grouped instrument
    // receives Arm.
    ok("quality", {"approve", "Arm.prp", "--group", "ward4"});
    ok("quality", {"assign", "--group", "ward4", "00001001"});
    ok("quality", {"assign", "--group", "ward9", "00001002"});

    const CliRun write =
        as("bench1", {"write", "--approved", "--device", grouped.terminalPath(), "--device",
                      unapproved.terminalPath(), "--device", alone.terminalPath()});
    // Status 1 because two of the three devices fail, even though the grouped one is written and
    // verified.
    EXPECT_EQ(write.status, 1);
    EXPECT_EQ(write.out, "Wrote the approved setup of ward4, version 2, into instrument 00001001 "
                         "(4 Lead Quad), verified.\n");
    EXPECT_NE(write.err.find("instrument 00001002 is in ward9, which has no approved setup: left "
                             "untouched"),
              std::string::npos)
        << write.err;
    EXPECT_NE(write.err.find("instrument 00001003 is in no group of the department's record"),
              std::string::npos)
        << write.err;
    EXPECT_NE(write.err.find("2 of 3 instruments failed."), std::string::npos) << write.err;

    const CliRun history = as("bench1", {"history", "--department", "--json"});
    // Only the grouped instrument adds rows, its write and its verify; the failed ones add none.
    EXPECT_EQ(std::ranges::count(history.out, '{'), 2) << "a write and its verify: " << history.out;
    const CliRun found = as("bench1", {"conformance", "--json"});
    // 00001003 is absent because it belongs to no group. 00001002 is unknown because ward9 has no
    // approval.
    EXPECT_EQ(statuses(found.out), (std::map<std::string, std::string>{{"00001001", "conforms"},
                                                                       {"00001002", "unknown"}}))
        << found.out;
    const CliRun compared = as("bench2", {"diff", "Arm.prp", "--device", grouped.terminalPath()});
    // A compare against Arm.prp succeeds, so what was written is version 2's setup.
    EXPECT_EQ(compared.status, 0) << compared.out << compared.err;
}

// Approving is the approver's: a bench's role is refused with a message that says so, and the
// record keeps no approval.
TEST_F(ApprovedSetupsTest, ABenchCannotApproveOrAssign) {
    const CliRun approve = as("bench1", {"approve", "Chest.prp", "--group", "ward4"});
    EXPECT_EQ(approve.status, 1);
    // The server's permission error is carried inside a sentence that names the role needed.
    EXPECT_NE(approve.err.find("may not approve setups (permission denied for table "
                               "mirafen_approvals): that needs the approver's role, which the "
                               "benches lack"),
              std::string::npos)
        << approve.err;
    const CliRun assign = as("bench1", {"assign", "--group", "ward4", "00001001"});
    EXPECT_EQ(assign.status, 1);
    EXPECT_NE(assign.err.find("may not assign instruments to groups"), std::string::npos)
        << assign.err;
    const CliRun json = as("quality", {"conformance", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    // After both refusals the record holds no group, so conformance lists nothing.
    EXPECT_EQ(json.out, "[]\n");
}

} // namespace
