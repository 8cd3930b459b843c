/*
 * Runs the command-line program's instrument commands (identify, read, write with verify, diff and
 * show) against a simulated instrument in a separate process. Each test checks the exit status,
 * the exact standard output and error text, the simulator's register state file, the setup files
 * and sheets written, and the rows of the transfer history. CliInstrumentTest writes a small
 * module catalogue into the work folder and starts the simulator on demand, keeping its registers
 * in a state file. A test can therefore seed registers before startInstrument and read them back
 * with stateOf afterwards. Parameterised suites cover identity options, verify outcomes and
 * one-line failures. CliNetworkTest repeats the transfers through serial servers of four kinds,
 * with TraceWatch waiting on a named pipe for a frame in the simulator's trace.
 */
#include "cli/CommandLine.h"
#include "config/ExampleCatalogue.h"
#include "device/LineSettings.h"
#include "device/SerialPort.h"
#include "device/SessionPort.h"
#include "operations/OperationTexts.h"
#include "record/TransferHistory.h"
#include "setup/SetupFields.h"
#include "setup/SetupFile.h"
#include "support/CliProcess.h"
#include "support/FrameBytes.h"
#include "support/PdfText.h"
#include "support/PortDriving.h"
#include "support/SerialServerProcess.h"
#include "support/SimulatorProcess.h"
#include "support/TempDataFolder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Small modules keep every transfer short: module 1 has 2 leads, module 2 has 4.
constexpr const char* kModules = "MODULE1_LEADS=2\r\nMODULE1_DESC=Pair\r\n"
                                 "MODULE2_LEADS=4\r\nMODULE2_DESC=Quad\r\n";

// "00004711", module 2, firmware 2.1, as the identity register holds them.
const std::string kInstrumentIdentity = "3030303034373131"
                                        "0002"
                                        "0201";

// The content of a lead register: the skip byte, then the name padded with blanks to eight.
std::string leadHex(bool skip, std::string name) {
    // resize both cuts a longer name to eight characters and pads a shorter one, so "abc" becomes
    // "abc" plus five blanks, matching what a read brings back.
    name.resize(8, ' ');
    // The skip flag comes first as one hex byte, "01" or "00", ahead of the eight name bytes,
    // which gives the same text stateOf returns for a lead register.
    return (skip ? "01" : "00") + hexOf(name);
}

// Lines before each other, as a setup file or a state file holds them.
std::string lines(std::initializer_list<std::string> each) {
    // An empty list gives an empty string, which is what WriteAndShowRefuseAFileWithoutASetupKey
    // feeds in as its first non-setup.
    std::string text;
    for (const std::string& line : each)
        text += line + "\r\n";
    // Every line, the last one too, ends in CR LF, because stateOf and the expected file contents
    // look for '\r' and "\r\n".
    return text;
}

// A setup file with the lines given and every setting they leave out at its default, so that
// writing it adds no word about settings it lacks.
std::string setupLines(std::initializer_list<std::string> each) {
    // The given lines keep their order and come first; the defaults are appended after them.
    std::string text = lines(each);
    // A field is added only when no given line starts with its key followed by "=". The "=" stops
    // a key such as LEADNAME1 from counting as present because of a line for a longer key that
    // starts the same way.
    for (const SetupField& field : kSetupFields)
        if (std::ranges::none_of(each, [&field](const std::string& line) {
                return line.starts_with(std::string(field.key) + "=");
            }))
            text += std::string(field.key) + "=" + std::to_string(field.defaultValue) + "\r\n";
    // For example, setupLines({"FREQUENCY=3"}) holds FREQUENCY=3 and then every other field of
    // kSetupFields at its defaultValue.
    return text;
}

// Test names show the case's name rather than its bytes.
template <typename Case>
requires requires(const Case& named) {
    // The constraint limits this overload to types with a name member, such as the case structs
    // below.
    named.name;
}
// It sits in the same anonymous namespace as the case structs, so argument-dependent lookup finds
// it when the test framework prints a parameter.
void PrintTo(const Case& named, std::ostream* out) {
    *out << named.name;
}

// Each test gets fresh folders from TempDataFolder; statePath and device are filled in by SetUp
// and startInstrument.
class CliInstrumentTest : public TempDataFolder {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        // Commands run with the work folder as their current folder, so the catalogue is found as
        // ./Modules.dat, the name the error messages quote.
        writeFile(workFolder / "Modules.dat", kModules);
        // The state file lives under root, outside the work folder, so setup files and the
        // simulator's registers never share a folder.
        statePath = root / "instrument.state";
    }

    // The simulator as the instrument 00004711 with module 2, firmware 2.1, its registers
    // kept in statePath (which may hold some already).
    void startInstrument(std::vector<std::string> options = {}) {
        // The fixed identity matches kInstrumentIdentity. Options are appended after it, so a test
        // can add behaviours such as --forget-register or --stop-after, or give --serial or
        // --module again.
        std::vector<std::string> arguments{"--serial",   "00004711", "--module", "2",
                                           "--firmware", "2.1",      "--state",  statePath};
        arguments.insert(arguments.end(), options.begin(), options.end());
        sim = std::make_unique<SimulatorProcess>(arguments);
        // An empty terminal path means the simulator never offered a device; the failed assertion
        // returns from this helper before device is set.
        ASSERT_FALSE(sim->terminalPath().empty());
        device = sim->terminalPath();
    }

    // A register's content as the simulator keeps it, in hex.
    std::string stateOf(std::string_view reg) const {
        // The whole state file is read afresh on each call, so the value reflects everything the
        // simulator stored up to now.
        const std::string state = readFile(statePath);
        const std::string key = "REG" + std::string(reg) + "=";
        const std::size_t at = state.find(key);
        // "missing" cannot match any hex content, so a register the simulator never stored fails a
        // comparison visibly.
        if (at == std::string::npos)
            return "missing";
        const std::size_t start = at + key.size();
        // The value runs from after "=" up to the next '\r'. For "REG70=03E8\r\n" that is "03E8";
        // if no '\r' follows, find gives npos and substr takes the rest of the file.
        return state.substr(start, state.find('\r', start) - start);
    }

    std::vector<std::string> withDevice(std::vector<std::string> arguments) const {
        // The device goes last, after any command options, naming the simulator's terminal found
        // by startInstrument.
        arguments.insert(arguments.end(), {"--device", device});
        return arguments;
    }

    // Set in SetUp before any test body runs, so a test can seed registers by writing this file
    // before startInstrument.
    std::filesystem::path statePath;
    std::unique_ptr<SimulatorProcess> sim;
    std::string device;
};

// An entry of the catalogue with an impossible lead count is named; the entries after it stay.
TEST_F(CliInstrumentTest, AnEntryLeftOutOfTheCatalogueIsNamedAndTheOnesAfterItStay) {
    // A negative lead count in module 1 must not stop module 2 from being read, because the
    // simulator reports module 2.
    writeFile(workFolder / "Modules.dat", "MODULE1_LEADS=-5\r\nMODULE1_DESC=Odd\r\n"
                                          "MODULE2_LEADS=4\r\nMODULE2_DESC=Quad\r\n");
    startInstrument();

    const CliRun run = runCli(withDevice({"identify"}));

    EXPECT_EQ(run.status, 0);
    // The warning names the catalogue file, the module left out and the offending line, and the
    // command still succeeds.
    EXPECT_EQ(run.err, "./Modules.dat: module 1 is left out: MODULE1_LEADS=-5 is no lead count.\n");
    EXPECT_NE(run.out.find("Module type:    2 (4 Lead Quad)\n"), std::string::npos) << run.out;
}

TEST_F(CliInstrumentTest, IdentifyPrintsTheIdentityWithTheCatalogueAsTextAndJson) {
    startInstrument();

    const CliRun text = runCli(withDevice({"identify"}));
    const CliRun json = runCli(withDevice({"identify", "--json"}));

    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    // The text form pads each label to a fixed column and resolves module 2 through the catalogue
    // into its lead count and description.
    EXPECT_EQ(text.out, "Device:         " + device +
                            "\n"
                            "Serial number:  00004711\n"
                            "Module type:    2 (4 Lead Quad)\n"
                            "Lead count:     4\n"
                            "Firmware rev:   2.1\n");
    EXPECT_EQ(json.status, 0);
    // The JSON carries the module type as a number and its catalogue text separately, in a fixed
    // key order.
    EXPECT_EQ(json.out, "{\n"
                        "  \"device\": \"" +
                            device +
                            "\",\n"
                            "  \"serialNumber\": \"00004711\",\n"
                            "  \"moduleType\": 2,\n"
                            "  \"module\": \"4 Lead Quad\",\n"
                            "  \"leadCount\": 4,\n"
                            "  \"firmware\": \"2.1\"\n"
                            "}\n");
}

TEST_F(CliInstrumentTest, PortNumberIsTheDeviceThatZensetNamesForIt) {
    startInstrument();
    // COMMPORT=1 names a different port, so finding this device in the output shows that --port 4
    // chose COMMDEVICE4 over the default.
    writeFile(dataFolder / "zenset.sys", lines({"COMMPORT=1", "COMMDEVICE4=" + device}));

    const CliRun run = runCli({"identify", "--port", "4", "--json"});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"device\": \"" + device + "\""), std::string::npos) << run.out;
}

TEST_F(CliInstrumentTest, ReadWritesTheModulesLeadsAndTheSettingsIntoANewFile) {
    // Lead 5 lies beyond module 2's four leads; frequency 7 is out of range.
    writeFile(statePath,
              lines({"REG80=" + leadHex(true, "abc"), "REG83=" + leadHex(false, "Four"),
                     "REG84=" + leadHex(true, "Five"), "REG40=07", "REG60=07", "REG70=03E8"}));
    startInstrument();

    const CliRun run = runCli(withDevice({"read", "-o", "new.prp"}));

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Read the setup of instrument 00004711 (4 Lead Quad) into new.prp.\n");
    EXPECT_EQ(run.err, "");
    SetupRecord expected;
    // The skip byte 01 of REG80 becomes leadSkip true, and the name keeps its padding to eight
    // characters.
    expected.leadName[1] = "abc     ";
    expected.leadSkip[1] = true;
    expected.leadName[2] = expected.leadName[3] = "        ";
    expected.leadName[4] = "Four    ";
    // REG60=07 reads as 70, so the shut-off register holds tens of seconds.
    expected.shutOffTime = 70;
    // REG70=03E8 is 1000.
    expected.goodLimit = 1000;
    SetupRecord read;
    // Starting from 0 instead of the record's default means equality proves the file wrote the
    // frequency the instrument gave, and not that the field was left alone.
    read.frequency = 0;
    readSetupFile(read, workFolder / "new.prp");
    EXPECT_EQ(read, expected);
    const std::string file = readFile(workFolder / "new.prp");
    // A new file holds one line per key the read writes.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 263);
}

TEST_F(CliInstrumentTest, ReadOverAnExistingFileRewritesItsKeysAndKeepsItsOtherLines) {
    writeFile(statePath, lines({"REG80=" + leadHex(false, "abc")}));
    // An existing file carries a NOTE line the read does not know, plus two keys it does.
    writeFile(workFolder / "old.prp", lines({"NOTE=kept", "LEADNAME1=old", "FREQUENCY=3"}));
    startInstrument();

    const CliRun run = runCli(withDevice({"read", "--quiet", "--output", "old.prp"}));

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    const std::string file = readFile(workFolder / "old.prp");
    // rfind at position 0 is a starts-with test: known keys are rewritten in place, in their old
    // order, with the instrument's values, and the unknown NOTE stays first.
    EXPECT_EQ(file.rfind(lines({"NOTE=kept", "LEADNAME1=abc     ", "FREQUENCY=1"}), 0), 0U) << file;
    // One more line than a new file holds: the kept NOTE line on top of the same keys.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 264);
}

TEST_F(CliInstrumentTest, ReadWritesTheSheetOfWhatWasReadNamingTheInstrument) {
    // REG40=02 appears on the sheet as 20 Hz, and REG70=0032 (50) as 5.0 K Ohms.
    writeFile(statePath, lines({"REG80=" + leadHex(true, "abc"), "REG83=" + leadHex(false, "Four"),
                                "REG40=02", "REG70=0032"}));
    startInstrument();

    const CliRun run = runCli(withDevice({"read", "-o", "new.prp", "--pdf", "new.pdf"}));
    // show --digest prints the setup file's SHA-256 on its first line, which is the value the
    // sheet and the history must both carry.
    const CliRun digest = runCli({"show", "new.prp", "--digest"});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string text = pdfText(workFolder / "new.pdf");
    const std::string sha256 = digest.out.substr(0, digest.out.find('\n'));
    // pdfText gives the sheet's words joined by single spaces, so table rows are matched as one
    // run of text, from the lead table through to the sign-off.
    for (const std::string& expected :
         {std::string("Setup Sheet: new.prp"), std::string("Instrument serial number 00004711"),
          std::string("Module 2 \u2013 4 Lead Quad"), std::string("Firmware revision 2.1"),
          "Setup digest (SHA-256): " + sha256,
          std::string("Test Frequency 20 Hz Good Limit 5.0 K Ohms"),
          std::string("Lead Name Skipped 1 abc yes 2 no 3 no 4 Four no Sign-off")})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin: " << text;
    // The digest is looked up between commas, as a whole field of the history row.
    EXPECT_NE(readFile(dataFolder / "history.csv").find("," + sha256 + ","), std::string::npos);
}

TEST_F(CliInstrumentTest, ASheetThatCannotBeWrittenFailsTheReadBeforeTheTransfer) {
    startInstrument();

    // The sheet's folder does not exist, so the sheet cannot be created.
    const CliRun run = runCli(withDevice({"read", "-o", "new.prp", "--pdf", "missing/new.pdf"}));

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "missing/new.pdf was not found.\n");
    // Nothing of the transfer happened: no setup file and no history file exist afterwards.
    EXPECT_FALSE(std::filesystem::exists(workFolder / "new.prp"));
    EXPECT_FALSE(std::filesystem::exists(dataFolder / "history.csv"));
}

// One way of choosing the identity on a write, with what the identity register must then hold.
struct IdentityCase {
    std::string name;
    std::vector<std::string> options;
    std::string identity; // the identity register afterwards, in hex
    bool fourLeads;       // the module written has four leads, not two
};

class CliWriteIdentityTest : public CliInstrumentTest,
                             public ::testing::WithParamInterface<IdentityCase> {};

// FREQUENCY=9 and SHUTOFFTIME=65 lie outside what the instrument holds, so the write must bring
// them into range.
TEST_P(CliWriteIdentityTest, WritesTheSetupWithTheIdentityAsTheWindowDoes) {
    writeFile(workFolder / "setup.prp",
              setupLines({"LEADNAME1=abc", "LEADSKIP1=1", "LEADNAME3=Three", "FREQUENCY=9",
                          "GOODLIMIT=1000", "SHUTOFFTIME=65"}));
    startInstrument();
    std::vector<std::string> arguments = withDevice({"write", "setup.prp"});
    // The case's options go after --device, so the command line parser must accept them in any
    // order.
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());

    const CliRun run = runCli(arguments);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(stateOf("10"), GetParam().identity);
    EXPECT_EQ(stateOf("80"), leadHex(true, "abc"));
    // A lead beyond the module written keeps what the instrument held.
    EXPECT_EQ(stateOf("82"), GetParam().fourLeads ? leadHex(false, "Three") : leadHex(false, ""));
    EXPECT_EQ(stateOf("40"), "01"); // brought into range as the window shows it
    // 65 seconds is held in tens of seconds as 06, just as 07 read back as 70 above.
    EXPECT_EQ(stateOf("60"), "06");
    // GOODLIMIT=1000 is stored as 03E8.
    EXPECT_EQ(stateOf("70"), "03E8");
}

// Every expected identity ends in module then firmware: "00020201" is module 2 with firmware 2.1.
// "42" is padded to eight digits, --next-serial adds one to 4711 giving 4712, and --module 1
// changes only the module part.
INSTANTIATE_TEST_SUITE_P(
    Options, CliWriteIdentityTest,
    ::testing::Values(
        IdentityCase{"InstrumentsOwn", {}, kInstrumentIdentity, true},
        IdentityCase{"Serial", {"--serial", "42"}, hexOf("00000042") + "00020201", true},
        IdentityCase{"NextSerial", {"--next-serial"}, hexOf("00004712") + "00020201", true},
        IdentityCase{"Module", {"--module", "1"}, hexOf("00004711") + "00010201", false}));

// What a module type outside the catalogue is followed by.
constexpr std::string_view kWhatToDoText =
    " Choose the instrument's module type, or provide a module catalogue that knows it.";

// The simulator options a verify runs against, with the exit status and standard error they must
// produce.
struct VerifyCase {
    std::string name;
    std::vector<std::string> instrumentOptions;
    int status;
    std::string err;
};

class CliVerifyTest : public CliInstrumentTest, public ::testing::WithParamInterface<VerifyCase> {};

// --next-serial changes the identity, so a simulator that forgets the identity register gives a
// difference verify can see.
TEST_P(CliVerifyTest, ReadsEveryWrittenRegisterBack) {
    writeFile(workFolder / "setup.prp", setupLines({"LEADNAME2=Two", "FREQUENCY=3"}));
    startInstrument(GetParam().instrumentOptions);

    const CliRun run =
        runCli(withDevice({"write", "setup.prp", "--next-serial", "--verify", "--quiet"}));

    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.err, GetParam().err);
}

// The last case shows that forgetting a register whose content did not change goes unnoticed:
// verify compares what was written with what is held, and both are blanks.
INSTANTIATE_TEST_SUITE_P(
    Instruments, CliVerifyTest,
    ::testing::Values(VerifyCase{"KeepingEverything", {}, 0, ""},
                      VerifyCase{"ForgettingTheIdentity",
                                 {"--forget-register", "0x10"},
                                 1,
                                 "Verify failed: Serial Number: \"00004712\" written, "
                                 "\"00004711\" in the instrument.\n"},
                      VerifyCase{"ForgettingALeadAndASetting",
                                 {"--forget-register", "0x40", "--forget-register", "81"},
                                 1,
                                 "Verify failed: Lead 2 name: \"Two     \" written, \"        \" "
                                 "in the instrument; Test Frequency: \"30 Hz\" written, \"10 Hz\" "
                                 "in the instrument.\n"},
                      // Writing blanks over blanks leaves nothing to tell.
                      VerifyCase{
                          "ForgettingAnUnchangedLead", {"--forget-register", "0x82"}, 0, ""}));

// The module type is judged by what the instrument reports after the save, not by what was sent.
TEST_F(CliInstrumentTest, VerifyTellsAModuleTypeTheInstrumentDidNotKeep) {
    // A setup with every setting at its default, so only the module type differs from the
    // instrument.
    writeFile(workFolder / "setup.prp", setupLines({}));
    // The simulator runs module 1 and does not store register 0x10, so a write of module 2 leaves
    // it reporting module 1.
    startInstrument({"--module", "1", "--forget-register", "0x10"});

    const CliRun run =
        runCli(withDevice({"write", "setup.prp", "--module", "2", "--verify", "--quiet"}));

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Verify failed: Module Type: \"2\" written, \"1\" in the instrument.\n");
    // One row for the write and one for the verify; the failed verify keeps the same message as
    // standard error, without the newline.
    const std::vector<TransferRow> rows =
        readTransferHistory((dataFolder / "history.csv").string()).rows;
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[1].action, "verify");
    EXPECT_EQ(rows[1].result, "failed");
    EXPECT_EQ(rows[1].detail,
              "Verify failed: Module Type: \"2\" written, \"1\" in the instrument.");
}

// Reading writes nothing, so a module type outside the catalogue refuses no read or comparison:
// the seven settings are read and compared, and the command and its row say that the leads
// were not.
TEST_F(CliInstrumentTest, WithoutAModuleTypeReadAndDiffTakeTheSettingsAndSayTheLeadsWereLeftOut) {
    // The file's lead 1 and frequency 3 differ from an instrument that holds no leads and
    // frequency 1.
    writeFile(workFolder / "setup.prp", setupLines({"LEADNAME1=Arm", "FREQUENCY=3"}));
    startInstrument({"--module", "9"});
    const std::string why = "Module type 9 is not in the module catalogue (./Modules.dat)." +
                            std::string(kWhatToDoText);

    // The read runs first, so the history rows come in the order read and then compare.
    const CliRun read = runCli(withDevice({"read", "-o", "read.prp"}));
    const CliRun diff = runCli(withDevice({"diff", "setup.prp"}));

    // Leaving the leads out still lets the read succeed; only the message on standard error says
    // so.
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.err, "The leads were not read. " + why + "\n");
    EXPECT_EQ(read.out, "Read the setup of instrument 00004711 (module 9, not in the module "
                        "catalogue) into read.prp.\n");
    // The settings were still read, and the frequency the instrument gives is 1.
    EXPECT_NE(readFile(workFolder / "read.prp").find("FREQUENCY=1\r\n"), std::string::npos);
    // The diff exits with 1 because the frequency differs, not because the leads were left out.
    EXPECT_EQ(diff.status, 1);
    EXPECT_EQ(diff.err, "The leads were not compared. " + why + "\n");
    EXPECT_NE(diff.out.find("Test Frequency"), std::string::npos) << diff.out;
    // No lead lines are compared or printed, although the file's lead 1 differs.
    EXPECT_EQ(diff.out.find("Lead 1"), std::string::npos) << diff.out;
    const std::vector<TransferRow> rows =
        readTransferHistory((dataFolder / "history.csv").string()).rows;
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].action, "read");
    EXPECT_EQ(rows[0].result, "ok");
    EXPECT_EQ(rows[0].module, "9");
    EXPECT_EQ(rows[0].detail, "The leads were not read. " + why);
    EXPECT_EQ(rows[1].action, "compare");
    EXPECT_EQ(rows[1].result, "differs");
    // The compare row's detail lists the differing settings, then the sentence about the leads.
    EXPECT_EQ(rows[1].detail, "Test Frequency; The leads were not compared. " + why);
}

// Names shorter than the instrument's come back padded with blanks; the record still names the
// setup written, its check and a later read of it by the digest of the file that went in.
// The record names each setup file by its full path, as the window does, so that files of one
// name in different folders are told apart; the messages name it as it was typed.
TEST_F(CliInstrumentTest, TransfersAreRecordedWithTheSetupFilesFullPathAndDigest) {
    writeFile(workFolder / "setup.prp",
              setupLines({"LEADNAME1=Arm", "LEADSKIP1=1", "LEADNAME4=Leg", "FREQUENCY=3"}));
    // The folder exists so that the read can write into it through the ".." path below.
    std::filesystem::create_directory(workFolder / "ward");
    startInstrument();

    ASSERT_EQ(runCli(withDevice({"write", "setup.prp", "--verify", "--quiet"})).status, 0);
    // {serial} is replaced by the instrument's serial number, and the ".." in the path is kept as
    // typed in the message.
    const CliRun read = runCli(withDevice({"read", "-o", "ward/../ward/{serial}.prp"}));
    EXPECT_TRUE(read.out.ends_with(" into ward/../ward/00004711.prp.\n")) << read.out;
    // "-o -" sends the setup to standard output, so its history row names no setup file.
    ASSERT_EQ(runCli(withDevice({"read", "-o", "-"})).status, 0);
    ASSERT_EQ(runCli(withDevice({"diff", "setup.prp", "--quiet"})).status, 0);

    const CliRun digest = runCli({"show", "setup.prp", "--digest"});
    ASSERT_EQ(digest.status, 0);
    // canonical resolves symbolic links in the temporary folder's path so that it can match the
    // full paths the history records.
    const std::string here = std::filesystem::canonical(workFolder).string();
    const TransferHistory history = readTransferHistory((dataFolder / "history.csv").string());
    std::vector<std::vector<std::string>> recorded;
    for (const TransferRow& row : history.rows)
        recorded.push_back({row.action, row.setupFile, row.setupSha256 + "\n"});
    // All five rows carry the digest of setup.prp. The reads bring back the same setup that was
    // written and verified, so their files share that digest.
    EXPECT_EQ(recorded, (std::vector<std::vector<std::string>>{
                            {"write", here + "/setup.prp", digest.out},
                            {"verify", here + "/setup.prp", digest.out},
                            {"read", here + "/ward/00004711.prp", digest.out},
                            {"read", "", digest.out},
                            {"compare", here + "/setup.prp", digest.out}}));
}

// A command that must fail, together with the simulator options that make it fail.
struct FailureCase {
    std::string name;
    std::vector<std::string> instrumentOptions;
    std::vector<std::string> arguments; // "{device}" stands for the instrument's terminal
    std::string err;                    // likewise
};

class CliFailureTest : public CliInstrumentTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    // Only the first "{device}" is replaced, which is all any case uses.
    std::string withTerminal(std::string text) const {
        if (const std::size_t at = text.find("{device}"); at != std::string::npos)
            text.replace(at, std::string_view("{device}").size(), device);
        return text;
    }
};

TEST_P(CliFailureTest, ExitsWithOneAndOneLineThatSaysWhy) {
    writeFile(workFolder / "setup.prp", setupLines({"LEADNAME1=abc"}));
    // The content is kept before the run so the test can show that a failed command leaves the
    // setup file unchanged, even when it was the read's output.
    const std::string before = readFile(workFolder / "setup.prp");
    startInstrument(GetParam().instrumentOptions);
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments)
        arguments.push_back(withTerminal(argument));

    // The arguments carry their own --device, so withDevice is not used here.
    const CliRun run = runCli(arguments);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, withTerminal(GetParam().err));
    EXPECT_EQ(readFile(workFolder / "setup.prp"), before);
}

// The write's first request is the identity register 0x10; the read's is the first lead register
// 0x80. --fail-first 3 spoils the answers to as many attempts as a request is given before the
// transfer fails.
INSTANTIATE_TEST_SUITE_P(
    Failures, CliFailureTest,
    ::testing::Values(
        FailureCase{"WrongAnswers",
                    {"--fail-first", "3"},
                    {"write", "setup.prp", "--device", "{device}"},
                    std::string(kTransferErrorText) +
                        " (request 1 of 12: write register 0x10, "
                        "wrong answer; the instrument acknowledged none of the new setup; write it "
                        "again)\n"},
        FailureCase{"WrongAnswersToARead",
                    {"--fail-first", "3"},
                    {"read", "-o", "setup.prp", "--device", "{device}"},
                    std::string(kTransferErrorText) + " (request 1 of 11: read register 0x80, "
                                                      "wrong answer)\n"},
        FailureCase{"ModuleOutsideTheCatalogue",
                    {"--module", "9"},
                    {"write", "setup.prp", "--device", "{device}"},
                    "Module type 9 is not in the module catalogue (./Modules.dat)." +
                        std::string(kWhatToDoText) + "\n"},
        FailureCase{"ChosenModuleOutsideTheCatalogue",
                    {},
                    {"write", "setup.prp", "--module", "3", "--device", "{device}"},
                    "Module type 3 is not in the module catalogue (./Modules.dat)." +
                        std::string(kWhatToDoText) + "\n"},
        // Refused before the instrument is written: it would keep only the first 8 digits.
        FailureCase{"SerialNumbersRunOut",
                    {"--serial", "99999999"},
                    {"write", "setup.prp", "--next-serial", "--device", "{device}"},
                    "The serial numbers have run out: 99999999 is the last one of 8 digits.\n"},
        FailureCase{"Silence",
                    {"--silent"},
                    {"identify", "--wait", "0.5", "--device", "{device}"},
                    "No instrument answered on {device} within 0.5 s.\n"},
        FailureCase{"MissingFile",
                    {},
                    {"write", "absent.prp", "--device", "{device}"},
                    "absent.prp was not found.\n"},
        // Were the file not looked at first, the read would run into the instrument's silence.
        FailureCase{"UnwritableFileBeforeAnyTransfer",
                    {"--stop-after", "1"},
                    {"read", "-o", "missing/new.prp", "--device", "{device}"},
                    "missing/new.prp was not found.\n"},
        FailureCase{"MissingDevice",
                    {},
                    {"identify", "--device", "/dev/absent"},
                    "That Comm Port is not available. /dev/absent: No such file or "
                    "directory.\n"}));

// Both are refused before the port is opened: the device named does not even exist.
TEST_F(CliInstrumentTest, WithoutACatalogueTheFailureNamesEveryPlaceLookedAt) {
    // With the work folder's catalogue removed, no folder searched holds one.
    std::filesystem::remove(workFolder / "Modules.dat");
    writeFile(workFolder / "setup.prp", setupLines({"LEADNAME1=abc"}));

    // The example beside the built program, as mirafen-cli finds it beside itself.
    const std::optional<std::string> example = findExampleCatalogue();
    ASSERT_TRUE(example.has_value());

    // Module 1 is chosen on the command line, so the catalogue is needed before the device is
    // touched.
    const CliRun run = runCli({"write", "setup.prp", "--module", "1", "--device", "/dev/absent"});

    EXPECT_EQ(run.status, 1);
    // The places searched are listed in order: the current folder, the data folder, then a system
    // folder under root. The message then names the example found beside the program.
    EXPECT_EQ(run.err, "Module type 1 is not in the module catalogue: no Modules.dat found; "
                       "looked for ./Modules.dat, " +
                           (dataFolder / "Modules.dat").string() + ", " +
                           (root / "system" / "mirafen" / "Modules.dat").string() +
                           "; an example came with the program: " + *example + "." +
                           std::string(kWhatToDoText) + "\n");
}

TEST_F(CliInstrumentTest, WriteAndShowRefuseAFileWithoutASetupKey) {
    // A fixed seed makes the 3000 bytes of noise the same on every run.
    std::mt19937 random(17);
    std::string noise(3000, '\0');
    std::ranges::generate(noise, [&random] { return static_cast<char>(random()); });
    // Neither a settings file nor a file with near-miss keys counts: keys are matched exactly, so
    // lower-case leadname1 and FREQUENCY3 are no setup keys.
    const std::string notSetups[] = {"", noise, lines({"COMMPORT=3", "MODULE1_LEADS=8"}),
                                     lines({"leadname1=abc", "FREQUENCY3=1"})};
    // Write names a device that does not exist, so the file is refused before any port is opened.
    const std::vector<std::string> commands[] = {
        {"write", "noise.prp", "--device", "/dev/absent"},
        {"show", "noise.prp"},
        {"show", "noise.prp", "--pdf", "noise.pdf"},
    };
    for (const std::string& content : notSetups) {
        // The trace shows the first 40 bytes of the failing content.
        SCOPED_TRACE(content.substr(0, 40));
        writeFile(workFolder / "noise.prp", content);
        for (const std::vector<std::string>& command : commands) {
            const CliRun run = runCli(command);

            // The last argument tells apart the three commands in a failure message.
            EXPECT_EQ(run.status, 1) << command.back();
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "noise.prp is not a setup file: it holds no setup key.\n");
        }
    }
    // The refused show --pdf must not leave a sheet behind.
    EXPECT_FALSE(std::filesystem::exists(workFolder / "noise.pdf"));
}

// The holder keeps a lock file besides its flock, which names it.
// A setting the file lacks goes in with its default, and standard error says which.
TEST_F(CliInstrumentTest, WriteSaysWhichSettingsTheFileLacksAndThatTheirDefaultsGoIn) {
    // The setup file content, the expected standard error, and one register with the value a
    // default or setting gives it.
    struct Case {
        std::string file;
        std::string err;
        std::pair<std::string, std::string> registerHeld; // a default written
    };
    // The first file is complete, so nothing is reported. The second lacks both limits, and the
    // Poor limit default of 15.0 kOhm is stored as 0096 (150). The third lacks only the shut-off
    // time, whose 60 s default is stored as 06.
    const Case cases[] = {
        {setupLines({"LEADNAME1=abc", "GOODLIMIT=50"}), "", {"70", "0032"}},
        {lines({"LEADNAME1=abc", "FREQUENCY=2", "STARTUPMODE=2", "FAILURERESPONSE=2",
                "FAILURELIMIT=2", "SHUTOFFTIME=90"}),
         "setup.prp lacks 2 settings, whose defaults go in: GOODLIMIT (Good limit 10.0 kOhm), "
         "POORLIMIT (Poor limit 15.0 kOhm).\n",
         {"71", "0096"}},
        {lines({"LEADNAME1=abc", "FREQUENCY=2", "STARTUPMODE=2", "FAILURERESPONSE=2",
                "FAILURELIMIT=2", "GOODLIMIT=50", "POORLIMIT=80"}),
         "setup.prp lacks 1 setting, whose default goes in: SHUTOFFTIME (Auto shut-off 60 s).\n",
         {"60", "06"}},
    };
    // One simulator serves all three writes, so each case checks a register its own file or
    // default sets.
    startInstrument();
    for (const Case& c : cases) {
        writeFile(workFolder / "setup.prp", c.file);

        const CliRun run = runCli(withDevice({"write", "setup.prp", "--quiet"}));

        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(stateOf(c.registerHeld.first), c.registerHeld.second) << c.err;
    }
}

TEST_F(CliInstrumentTest, PortHeldByAnotherOpenerIsRefusedWithTheSystemsReasonAndTheHolder) {
    startInstrument();
    SerialPort holder;
    // The holder is this test process, so the lock it takes names this process.
    holder.open(device, LineSettings::kInstrumentBaudRate);
    std::string ownName;
    // /proc/self/comm holds the short name of this process, as the lock records it.
    std::getline(std::ifstream("/proc/self/comm"), ownName);

    const CliRun run = runCli(withDevice({"identify"}));

    EXPECT_EQ(run.status, 1);
    // The message gives the system's reason for the refusal and then the holder's name, process id
    // and lock file path.
    EXPECT_EQ(run.err, "That Comm Port is not available. " + device +
                           ": Device or resource busy (locked by " + ownName + ", process " +
                           std::to_string(getpid()) + ", " +
                           SerialPortLock::pathFor(device).string() + ").\n");
}

TEST_F(CliInstrumentTest, InstrumentFallingSilentFailsTheTransferAfterThreeTimeOuts) {
    // The identity is answered, then nothing.
    startInstrument({"--stop-after", "1"});
    const auto begin = std::chrono::steady_clock::now();

    const CliRun run = runCli(withDevice({"read", "-o", "new.prp"}));

    // The time covers the whole command, including its start and the identity exchange.
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string(kTransferErrorText) + " (request 1 of 11: read register 0x80, "
                                                         "no answer)\n");
    // Three attempts, each given up after 5.1 s.
    EXPECT_GE(elapsed, 15s);
    // Three attempts of 5.1 s take 15.3 s; the two-second upper margin rules out a fourth attempt.
    EXPECT_LT(elapsed, 17s);
    // A failed read creates no output file.
    EXPECT_FALSE(std::filesystem::exists(workFolder / "new.prp"));
}

TEST_F(CliInstrumentTest, AnInstrumentGoneMidwayEndsTheWriteAtOnceSayingWhatItHolds) {
    writeFile(workFolder / "setup.prp", setupLines({"LEADNAME1=abc"}));
    // Slow enough that the simulator is gone before the write is through; it goes once its
    // trace shows the identity written.
    const std::string trace = (root / "trace").string();
    // No --state is given, so this simulator keeps its registers elsewhere and stateOf is not
    // used. At 1200 baud the write lasts long enough to be cut off.
    sim = std::make_unique<SimulatorProcess>(
        std::vector<std::string>{"--module", "2", "--line-rate", "1200", "--trace"}, trace);
    device = sim->terminalPath();
    // The thread polls the trace every 5 ms for the frame that shows the identity arriving, and
    // kills the simulator once it appears or once 10 s have passed, whichever comes first.
    std::thread unplug([this, &trace] {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (readFile(trace).find("recv 55 0C 10") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        sim->stop(SIGKILL);
    });
    const auto begin = std::chrono::steady_clock::now();

    const CliRun run = runCli(withDevice({"write", "setup.prp"}));

    const auto elapsed = std::chrono::steady_clock::now() - begin;
    // The join waits for the kill, so the simulator is gone before the expectations run.
    unplug.join();
    EXPECT_EQ(run.status, 1);
    // How far it got depends on when the line went; what it left is said either way.
    EXPECT_NE(run.err.find(", the line hung up; the instrument "), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with("; write it again)\n")) << run.err;
    // Under 5 s shows the hang-up was detected straight away instead of through a 5.1 s time-out.
    EXPECT_LT(elapsed, 5s) << "not after time-outs";
}

TEST_F(CliInstrumentTest, AnInstrumentDeafAfterEachWriteStillGetsTheWholeSetup) {
    writeFile(workFolder / "setup.prp", setupLines({"LEADNAME1=abc", "LEADNAME4=Four"}));
    // The simulator stops answering for a while after each write it receives.
    startInstrument({"--deaf-after-write", "30"});

    const CliRun run = runCli(withDevice({"write", "setup.prp", "--verify"}));

    EXPECT_EQ(run.status, 0) << run.err;
    // Register 83 holds the fourth and last lead, so finding it written shows the write got
    // through to the end.
    EXPECT_EQ(stateOf("83"), leadHex(false, "Four"));
}

TEST_F(CliInstrumentTest, ProgressLineOnlyOnATerminalAndNotWhenQuiet) {
    startInstrument();
    const auto read = [this](std::vector<std::string_view> extra) {
        // The command runs inside this process through runCommandLine, so standard error can be
        // captured in a string stream.
        std::vector<std::string_view> arguments{"read", "--device", device, "-o", "new.prp"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        std::ostringstream out;
        std::ostringstream err;
        // The last argument is passed as true, which this test relies on to make the command act
        // as if standard error were a terminal.
        EXPECT_EQ(runCommandLine(arguments, out, err, true), kExitSuccess);
        return err.str();
    };

    const std::string progress = read({});
    const std::string quiet = read({"--quiet"});

    // rfind at position 0 tests the start: each request rewrites one line with a carriage return
    // and a count out of 11.
    EXPECT_EQ(progress.rfind("\rReading 1/11\rReading 2/11", 0), 0U) << progress;
    // The last request shown, then the line blanked for what follows.
    EXPECT_TRUE(progress.ends_with("\rReading 11/11\r             \r")) << progress;
    EXPECT_EQ(quiet, "");
}

} // namespace

namespace {

// The simulator's trace read as it is written, through a pipe: the test waits for a frame to
// pass, never for a time.
class TraceWatch {
public:
    // The path becomes a named pipe, which the simulator is given as its trace file.
    explicit TraceWatch(const std::filesystem::path& path)
        : path(path.string()) {
        // mkfifo makes the path a pipe, so the trace is never stored as a file and a reader sees
        // each frame as it is written.
        mkfifo(this->path.c_str(), 0600);
        // A non-blocking open lets the read end open before the simulator opens the write end; a
        // blocking open would wait here for a writer.
        reading = ::open(this->path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    // Only the descriptor is closed; the pipe's path stays in the folder.
    ~TraceWatch() { ::close(reading); }
    TraceWatch(const TraceWatch&) = delete;
    TraceWatch& operator=(const TraceWatch&) = delete;

    // Waits until text has passed; false when the trace ended first.
    bool waitFor(const std::string& text) {
        // Text already seen is kept in seen, so a frame split across two reads is still found, and
        // a later wait can find text that an earlier one read past.
        while (seen.find(text) == std::string::npos) {
            pollfd waiting{reading, POLLIN, 0};
            // Up to 20 s are allowed for each block of trace; a time-out or a poll error gives
            // false.
            if (::poll(&waiting, 1, 20000) != 1)
                return false;
            char block[512];
            const ssize_t count = ::read(reading, block, sizeof block);
            // Zero means the writer closed its end, so the trace is over; a negative count is a
            // read error.
            if (count <= 0)
                return false;
            seen.append(block, static_cast<std::size_t>(count));
        }
        return true;
    }

    // Public so the simulator can be started with it as its trace.
    const std::string path;

private:
    // The read end of the pipe, opened by the constructor and closed by the destructor.
    int reading = -1;
    // All trace text read so far, searched by waitFor.
    std::string seen;
};

class CliNetworkTest : public CliInstrumentTest {
protected:
    void SetUp() override {
        CliInstrumentTest::SetUp();
        // Leads 1 and 4 are set, so a read back can show lead 4 travelled through the server.
        writeFile(workFolder / "setup.prp", setupLines({"LEADNAME1=Arm", "LEADNAME4=Leg"}));
        // The certificates under root are what the TLS kinds of port, and the settings that name
        // them, rely on.
        certificates = std::make_unique<TestCertificates>(root / "certificates");
    }

    // Every kind of network port a server offers, the trusted ones too.
    static std::vector<std::string> everyKind(const SerialServerProcess& server) {
        // The order is fixed: the two tests loop with indexes 0 to 3 over plain RFC 2217, plain
        // TCP, then the TLS forms of each.
        return {server.rfc2217Name(), server.tcpName(), server.rfc2217TlsName(),
                server.tcpTlsName()};
    }
    // zenset.sys: COMM 4 stands for name, with the bench's certificate.
    void writeSettings(const std::string& name) {
        // The certificate settings follow the port lines, so each rewrite for a new port keeps
        // them.
        writeFile(dataFolder / "zenset.sys",
                  lines({"COMMPORT=1", "COMMDEVICE4=" + name}) +
                      TestCertificates::settingsLines(certificates->bench()));
    }

    std::unique_ptr<TestCertificates> certificates;
};

TEST_F(CliNetworkTest, EveryInstrumentCommandWorksThroughEveryKindOfServer) {
    startInstrument();
    std::vector<std::string> expected;
    // The loop runs once for each of the four kinds everyKind returns.
    for (std::size_t kind = 0; kind < 4; ++kind) {
        // A server of its own for each kind: a server lets go of a device some time after its
        // client has gone.
        SerialServerProcess server(root, device, device, certificates.get());
        const std::string name = everyKind(server)[kind];
        SCOPED_TRACE(name);
        writeSettings(name);

        // The identify goes through --port 4, so the settings file's COMMDEVICE4 entry must name
        // this server's port.
        const CliRun identify = runCli({"identify", "--port", "4", "--json"});
        EXPECT_EQ(identify.status, 0) << identify.err;
        EXPECT_NE(identify.out.find("\"device\": \"" + name + "\""), std::string::npos)
            << identify.out;
        EXPECT_NE(identify.out.find("00004711"), std::string::npos) << identify.out;

        const CliRun write = runCli({"write", "setup.prp", "--device", name, "--verify"});
        EXPECT_EQ(write.status, 0) << write.err;
        // Lead 4 reaching register 83 shows the whole write passed through the server.
        EXPECT_EQ(stateOf("83"), leadHex(false, "Leg"));

        // --all takes the network ports zenset.sys names.
        std::filesystem::remove(workFolder / "back-00004711.prp");
        // {serial} is filled in per instrument read, so one instrument's setup goes into
        // back-00004711.prp.
        const CliRun read = runCli({"read", "--all", "-o", "back-{serial}.prp", "--quiet"});
        EXPECT_EQ(read.status, 0) << read.err;
        EXPECT_NE(readFile(workFolder / "back-00004711.prp").find("LEADNAME4=Leg"),
                  std::string::npos);
        // Identify records no history row, so each kind adds exactly a write, a verify and a read,
        // in that order.
        for (const char* action : {"write ", "verify ", "read "})
            expected.push_back(action + name);
    }
    const TransferHistory history = readTransferHistory((dataFolder / "history.csv").string());
    std::vector<std::string> devices;
    for (const TransferRow& row : history.rows)
        devices.push_back(row.action + " " + row.device);
    // The rows name the server port used, not the simulator's terminal behind it.
    EXPECT_EQ(devices, expected);
}

TEST_F(CliNetworkTest, AServerGoneMidwayEndsTheWriteAtOnceAndOneBackServesAgain) {
    for (std::size_t kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        // A fresh pipe for each kind, so the wait below sees only this simulator's frames.
        TraceWatch trace(root / ("trace-" + std::to_string(kind)));
        // Slow enough that the server is gone before the write is through; it goes once the
        // identity was written.
        sim = std::make_unique<SimulatorProcess>(
            std::vector<std::string>{"--module", "2", "--line-rate", "1200", "--trace"},
            trace.path);
        // The server serves the simulator's terminal, the one the client writes through.
        SerialServerProcess server(root, sim->terminalPath(), sim->terminalPath(),
                                   certificates.get());
        const std::string name = everyKind(server)[kind];
        writeSettings(name);
        // The thread waits on the pipe for the identity frame, then kills the server, cutting the
        // line mid-write.
        std::thread pull([&] {
            EXPECT_TRUE(trace.waitFor("recv 55 0C 10"));
            server.stop(SIGKILL);
        });
        const auto begin = std::chrono::steady_clock::now();

        // The device is named directly; writeSettings above still supplies the certificates for
        // the TLS kinds.
        const CliRun run = runCli({"write", "setup.prp", "--device", name});

        const auto elapsed = std::chrono::steady_clock::now() - begin;
        // The join makes sure the server was killed before it is started again below.
        pull.join();
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(", the line hung up; the instrument "), std::string::npos)
            << run.err;
        EXPECT_TRUE(run.err.ends_with("; write it again)\n")) << run.err;
        EXPECT_LT(elapsed, 5s) << "not after time-outs";

        // A restarted server on the same ports must serve again straight away.
        server.start();
        const CliRun again = runCli({"identify", "--device", name});
        EXPECT_EQ(again.status, 0) << again.err;
    }
}

TEST_F(CliNetworkTest, ASecondClientIsToldThePortIsBusyAndAServerAwayThatItCannotConnect) {
    startInstrument();
    // A second simulator with another serial number, so the server has a second terminal.
    SimulatorProcess other({"--serial", "00004712"});
    SerialServerProcess server(root, device, other.terminalPath());
    // Only the two plain kinds are tried; the TLS ones are not used here.
    for (const std::string& name : {server.rfc2217Name(), server.tcpName()}) {
        SCOPED_TRACE(name);
        // The first client holds the server's port while the second asks.
        InstrumentSession session{FrameTrace()};
        SessionPort first{session};
        first.open(name);
        // The opening is driven to completion before anything is asked.
        driveUntil(first, [&] { return !first.opening(); });
        // The identity request gets 5 s; flush sends it and the drive loop waits for the answer.
        session.askIdentity(InstrumentSession::Clock::now(), 5s);
        first.flush();
        driveUntil(first, [&] { return !session.identityPending(); });
        // A received identity proves this client holds the port before the program asks.
        ASSERT_TRUE(session.identity());

        const CliRun second = runCli({"identify", "--device", name});
        EXPECT_EQ(second.status, 1);
        // Only the start of the server's own reason is matched; the rest comes from the server.
        EXPECT_NE(second.err.find(name + ": the server turned this computer away: another "
                                         "computer or program holds the instrument's port (the "
                                         "server said: Port"),
                  std::string::npos)
            << second.err;
    }
    server.stop();
    // With the server stopped, nothing listens at its TCP address.
    const CliRun away = runCli({"identify", "--device", server.tcpName()});
    EXPECT_EQ(away.status, 1);
    // substr(6) drops the first six characters of the port name, leaving the address the message
    // quotes.
    EXPECT_NE(away.err.find("could not connect to " + server.tcpName().substr(6) +
                            ": connection refused"),
              std::string::npos)
        << away.err;
}

} // namespace
