/*
 * Runs the command-line program's diff command against setup files and simulated module 3
 * instruments, then checks its exit status, its output and what it records. The fixture writes a
 * module catalogue and two setup files, ward.prp and changed.prp, that differ in exactly two
 * fields. startInstrument launches a simulator, can load a file into it through the CLI's write
 * command, and adds it to the device list; onEvery turns that list into repeated --device options.
 * Each test runs diff one or more times and compares stdout, stderr and status with expected text,
 * and some tests also check state files or the transfer history.
 */
#include "record/TransferHistory.h"
#include "setup/SetupFile.h"
#include "setup/SetupRecord.h"
#include "support/CliProcess.h"
#include "support/EnvironmentVariable.h"
#include "support/SimulatorProcess.h"
#include "support/TempDataFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Module 3 has eight leads, so that lead 5 is one of them.
constexpr const char* kEightLeads = "MODULE3_LEADS=8\r\nMODULE3_DESC=Octet\r\n";

// A ward's setup file, the same with lead 5's name and the test frequency changed, and
// simulated instruments of module 3 that keep their registers in state files.
class CliDiffTest : public TempDataFolder {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        // The catalogue gives module 3 eight leads and the description that the expected text
        // shows as "8 Lead Octet".
        writeFile(workFolder / "Modules.dat", kEightLeads);
        ward.resetToDefaults();
        // Leads 1 and 2 are set the same way in both files, so they must never appear among the
        // differences.
        ward.leadName[1] = "Arm";
        ward.leadSkip[2] = true;
        ward.leadName[5] = "Chest";
        writeSetupFile(ward, (workFolder / "ward.prp").string());
        // changed starts as a copy of ward and alters only lead 5's name and the frequency, so
        // every comparison between the two setups reports exactly those 2 differences.
        SetupRecord changed = ward;
        changed.leadName[5] = "Other";
        changed.frequency = 2;
        writeSetupFile(changed, (workFolder / "changed.prp").string());
    }

    // One more instrument answering as serial, holding the setup file holding when one is named.
    void startInstrument(const std::string& serial, const std::string& holding,
                         std::vector<std::string> options = {}) {
        // Each instrument keeps its registers in its own state file, named by serial, so a test
        // can read that file before and after a run.
        states.push_back((root / ("instrument" + serial)).string());
        std::vector<std::string> arguments{"--serial", serial,    "--module",
                                           "3",        "--state", states.back()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        sims.push_back(std::make_unique<SimulatorProcess>(arguments));
        // An empty terminal path means there is no device to talk to, so the helper stops before
        // recording it.
        ASSERT_FALSE(sims.back()->terminalPath().empty());
        devices.push_back(sims.back()->terminalPath());
        // An empty holding skips the write, which the silent instrument needs because it never
        // answers.
        if (!holding.empty()) {
            ASSERT_EQ(runCli({"write", holding, "--device", devices.back(), "--quiet"}).status, 0);
        }
    }

    // Takes the arguments by value and appends one --device pair per started instrument, in start
    // order; the bench test indexes devices in that same order.
    std::vector<std::string> onEvery(std::vector<std::string> arguments) const {
        for (const std::string& device : devices)
            arguments.insert(arguments.end(), {"--device", device});
        return arguments;
    }

    SetupRecord ward;
    // sims, devices and states each grow by one in every startInstrument call; the first test
    // clears sims and devices between cases but not states, so it reads only states.back().
    std::vector<std::unique_ptr<SimulatorProcess>> sims;
    std::vector<std::string> devices;
    std::vector<std::string> states;
};

TEST_F(CliDiffTest, ExitsWithZeroOneOrTwoAndWritesNothingIntoTheInstrument) {
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::string> instrumentOptions;
        int status;
        std::string out;
        std::string err; // "{device}" stands for the instrument's terminal
    };
    const Case cases[] = {
        {"the instrument holds the file",
         "ward.prp",
         {},
         0,
         "Instrument 00000001, module 3 (8 Lead Octet), firmware 1.0: the same setup as "
         "ward.prp.\n",
         ""},
        {"lead 5's name and the test frequency differ",
         "changed.prp",
         {},
         1,
         "Instrument 00000001, module 3 (8 Lead Octet), firmware 1.0: 2 differences from "
         "changed.prp:\n"
         "Lead 5 name: \"Other   \" in changed.prp, \"Chest   \" in the instrument\n"
         "Test Frequency: \"20 Hz\" in changed.prp, \"10 Hz\" in the instrument\n",
         ""},
        {"the instrument does not answer",
         "ward.prp",
         {"--silent"},
         2,
         "",
         "No instrument answered on {device} within 0.5 s.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing both lists leaves this case's instrument as the only one, at back().
        sims.clear();
        devices.clear();
        // A silent instrument cannot be loaded, so only the answering cases write ward.prp first;
        // the second case therefore compares changed.prp against an instrument holding ward.prp.
        startInstrument("00000001", c.instrumentOptions.empty() ? "ward.prp" : "",
                        c.instrumentOptions);
        // The state file is read before diff and compared after it, so any write by diff into the
        // instrument fails the case.
        const std::string before = readFile(states.back());

        const CliRun run = runCli({"diff", c.file, "--device", devices.back(), "--wait", "0.5"});

        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        std::string err = c.err;
        // 8 is the length of "{device}", so the placeholder is replaced whole by this case's
        // terminal path.
        if (const std::size_t at = err.find("{device}"); at != std::string::npos)
            err.replace(at, 8, devices.back());
        EXPECT_EQ(run.err, err);
        EXPECT_EQ(readFile(states.back()), before);
    }
}

TEST_F(CliDiffTest, WhatCannotBeComparedExitsWithTwo) {
    // A file with only a COMMPORT line holds no setup key, and diff must reject it whether it is
    // named first or second.
    writeFile(workFolder / "notes.prp", "COMMPORT=3\r\n");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"diff", "absent.prp", "--device", "/dev/absent"}, "absent.prp was not found.\n"},
        {{"diff", "ward.prp", "absent.prp"}, "absent.prp was not found.\n"},
        {{"diff", "notes.prp", "--device", "/dev/absent"},
         "notes.prp is not a setup file: it holds no setup key.\n"},
        {{"diff", "ward.prp", "notes.prp"},
         "notes.prp is not a setup file: it holds no setup key.\n"},
        {{"diff", "ward.prp", "--device", "/dev/absent"},
         "That Comm Port is not available. /dev/absent: No such file or directory.\n"},
        {{"diff", "ward.prp", "--port", "1", "--module", "3"},
         "mirafen-cli: unknown option '--module' for diff\n"},
    };
    // Every case exits with 2 and prints nothing on stdout. Only the start of stderr is compared,
    // so any text the CLI adds after the message does not matter.
    for (const auto& [arguments, err] : cases) {
        SCOPED_TRACE(err);
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, err.size()), err);
    }
}

TEST_F(CliDiffTest, TwoFilesCompareAsTheInstrumentWouldHoldThem) {
    // What an instrument gives back: the names padded, the shut-off time in whole tens.
    writeFile(workFolder / "read-back.prp",
              readFile(workFolder / "ward.prp") + "LEADNAME1=Arm     \r\nSHUTOFFTIME=65\r\n");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
    };
    // Lead names are shown padded to eight characters, e.g. "Chest" plus three spaces. --quiet
    // keeps status 1 but prints nothing, and --json gives each pair under file1 and file2.
    const Case cases[] = {
        {{"diff", "ward.prp", "ward.prp"}, 0, ""},
        {{"diff", "-", "read-back.prp"}, 0, ""},
        {{"diff", "ward.prp", "changed.prp"},
         1,
         "Lead 5 name: \"Chest   \" in ward.prp, \"Other   \" in changed.prp\n"
         "Test Frequency: \"10 Hz\" in ward.prp, \"20 Hz\" in changed.prp\n"},
        {{"diff", "ward.prp", "changed.prp", "--quiet"}, 1, ""},
        {{"diff", "ward.prp", "changed.prp", "--json"},
         1,
         "{\n"
         "  \"file1\": \"ward.prp\",\n"
         "  \"file2\": \"changed.prp\",\n"
         "  \"result\": \"differs\",\n"
         "  \"differences\": [\n"
         "    {\"field\": \"Lead 5 name\", \"file1\": \"Chest   \", \"file2\": \"Other   \"},\n"
         "    {\"field\": \"Test Frequency\", \"file1\": \"10 Hz\", \"file2\": \"20 Hz\"}\n"
         "  ]\n"
         "}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[2] + " " + c.arguments.back());
        // ward.prp's path goes to every run as runCli's second argument, and the case naming "-"
        // as the first file relies on that.
        const CliRun run = runCli(c.arguments, (workFolder / "ward.prp").string());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

// Lead names and the catalogue's module names are Latin-1, file names are in the terminal's own
// encoding; a UTF-8 terminal shows both as such, whichever way diff reports.
TEST_F(CliDiffTest, TextsPrintInTheTerminalsEncoding) {
    const EnvironmentVariable locale{"LC_ALL"};
    locale.set("C.UTF-8");
    // The description's single Latin-1 byte must come out in its two-byte UTF-8 form, as the
    // module string below expects.
    writeFile(workFolder / "Modules.dat", "MODULE3_LEADS=8\r\nMODULE3_DESC=Oct\xE9t\r\n");
    // "Übung.prp": the second byte of its "Ü" is that of a C1 control character in Latin-1.
    const std::string file = "\xC3\x9C"
                             "bung.prp";
    SetupRecord degrees = ward;
    // Lead 7 is empty in ward.prp, so this is the only difference. The name is six Latin-1
    // characters padded to eight, so the expected text has two spaces after the two UTF-8 bytes
    // its non-ASCII byte becomes, and eight spaces on the other side.
    degrees.leadName[7] = "Temp\xB0"
                          "C";
    writeSetupFile(degrees, (workFolder / file).string());
    startInstrument("00000001", "ward.prp");
    startInstrument("00000002", "ward.prp");
    const std::string module = "module 3 (8 Lead Oct\xC3\xA9t), firmware 1.0";
    const std::string lead = "Lead 7 name: \"Temp\xC2\xB0"
                             "C  \" in " +
                             file + ", \"        \" in ";
    // The cases cover file against file, one instrument, and a bench of two. Each must exit with
    // 1, and only the end of stdout is compared, so the bench's line for 00000001 is not checked.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"diff", file, "ward.prp"}, lead + "ward.prp\n"},
        {{"diff", file, "--device", devices[0]},
         "Instrument 00000001, " + module + ": 1 difference from " + file + ":\n" + lead +
             "the instrument\n"},
        {onEvery({"diff", file}),
         "  00000002  1 difference, " + module + "\n    " + lead + "the instrument\n"},
    };
    for (const auto& [arguments, out] : cases) {
        SCOPED_TRACE(arguments.back());
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(run.out.ends_with(out)) << run.out;
    }
}

TEST_F(CliDiffTest, ABenchIsComparedAtOnceOneLineEachAndEveryComparisonRecorded) {
    startInstrument("00000001", "ward.prp");
    startInstrument("00000002", "changed.prp");
    // The silent instrument is given no setup, so its comparison fails.
    startInstrument("00000003", "", {"--silent"});

    // The --wait value reappears in the failure text as "within 1 s".
    const CliRun run = runCli(onEvery({"diff", "ward.prp", "--wait", "1"}));

    // One failed instrument makes the whole run exit with 2, even though another instrument
    // differs.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "1 of 3 instruments failed.\n");
    const std::string module = ", module 3 (8 Lead Octet), firmware 1.0\n";
    // Each expected piece is only searched for, not placed. A differing instrument's detail lines
    // follow its summary line, indented by four spaces.
    for (const std::string& expected : std::vector<std::string>{
             "  00000001  same" + module, "  00000002  2 differences" + module,
             "\n    Lead 5 name: \"Chest   \" in ward.prp, \"Other   \" in the instrument\n"
             "    Test Frequency: \"10 Hz\" in ward.prp, \"20 Hz\" in the instrument\n",
             "  -         failed: No instrument answered on " + devices[2] + " within 1 s.\n"})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\nin:\n" << run.out;

    // Without the silent one, something differs.
    const std::string silent = devices.back();
    // Dropping the silent device leaves two answering instruments, so the JSON run exits with 1
    // for the one that differs.
    devices.pop_back();
    const CliRun json = runCli(onEvery({"diff", "ward.prp", "--json"}));
    EXPECT_EQ(json.status, 1) << json.err;
    EXPECT_NE(json.out.find("\"serialNumber\": \"00000001\", \"result\": \"same\""),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"file\": \"ward.prp\", \"differences\": [{\"field\": \"Lead 5 "
                            "name\", \"file\": \"Chest   \", \"instrument\": \"Other   \"}, "),
              std::string::npos)
        << json.out;

    // show --digest prints the digest followed by a newline, which is why "\n" is appended to each
    // row's setupSha256 below.
    const CliRun digest = runCli({"show", "ward.prp", "--digest"});
    std::vector<std::vector<std::string>> compared;
    // Rows of other actions are skipped, and each compare row is reduced to the fields checked
    // here.
    for (const TransferRow& row : readTransferHistory(dataFolder / "history.csv").rows)
        if (row.action == "compare")
            compared.push_back(
                {row.serialBefore, row.setupFile, row.setupSha256 + "\n", row.result, row.detail});
    // The history names the file by its canonical absolute path, not by the relative name given on
    // the command line.
    const std::string ward = (std::filesystem::canonical(workFolder) / "ward.prp").string();
    const std::vector<std::string> same{"00000001", ward, digest.out, "same", ""};
    const std::vector<std::string> differs{"00000002", ward, digest.out, "differs",
                                           "Lead 5 name, Test Frequency"};
    // The silent one's comparison failed at its first request, and has its row too.
    const std::vector<std::string> failed{"", ward, digest.out, "failed",
                                          "No instrument answered on " + silent + " within 1 s."};
    // Each instrument's row goes in as its comparison ends, whichever ends first.
    std::ranges::sort(compared);
    // There are five rows: three from the bench run and two from the JSON run. Sorting puts the
    // failed row's empty serial first, then 00000001 before 00000002.
    EXPECT_EQ(compared, (std::vector{failed, same, same, differs, differs}));
}

} // namespace
