/*
 * Holds the command-line grammar as constant data. Each OptionRow gives an option's names, a
 * function that checks its value and stores it in an Invocation, and its help; each PositionalRow
 * does the same for a positional argument. Per-command check functions and the twelve CommandRow
 * entries tie options, positionals, help texts, the run function and the check together. Parsing
 * and help both read these same rows, so an option listed for a command is both accepted and
 * documented. The help row must stay first, since helpCommand returns the table's front, and
 * whether a command talks to an instrument or writes a file per instrument follows from whether it
 * takes --port or --output.
 */
#include "cli/CommandTable.h"

#include "config/ComPorts.h"
#include "device/SerialNumber.h"
#include "device/SessionTiming.h"
#include "record/HistoryTime.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {

// The upper bound of --wait, one hour, also stated in the option's message.
constexpr double kLongestWaitSeconds = 3600;
constexpr int kHighestModuleType = 255; // the instrument reports its module type in one byte

// The whole text as a whole number from minimum to maximum.
int wholeNumber(std::string_view text, int minimum, int maximum, std::string_view option) {
    // std::from_chars reads no leading blanks or plus sign, and a value too large for int comes
    // back as an error.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring end to reach the text's end also refuses a trailing part. For 1 to 16, "3" passes,
    // while "3x", " 3", "+3", "" and "17" are all refused, each with the range in the message.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value < minimum || value > maximum)
        throw UsageError{std::string(option) + " takes a number from " + std::to_string(minimum) +
                         " to " + std::to_string(maximum) + ", not '" + std::string(text) + "'"};
    return value;
}

std::chrono::milliseconds waitTime(std::string_view text) {
    // Seconds may be fractional: "1.5" becomes 1500 ms through lround of seconds times 1000.
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The range test is written as a negation so that a parsed NaN, which fails every comparison,
    // is refused too; "inf" fails the upper bound.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !(seconds > 0 && seconds <= kLongestWaitSeconds))
        throw UsageError{"--wait takes a number of seconds above 0 and at most 3600, not '" +
                         std::string(text) + "'"};
    return std::chrono::milliseconds(std::lround(seconds * 1000));
}

std::uint32_t serialNumber(std::string_view text, std::string_view option) {
    // The text is parsed by parseSerialNumber, and an empty result is turned into a usage error
    // that names the option.
    const std::optional<std::uint32_t> number = parseSerialNumber(text);
    if (!number)
        throw UsageError{std::string(option) + " takes a serial number of 1 to 8 digits, not '" +
                         std::string(text) + "'"};
    return *number;
}

UserTimeSpan userTime(std::string_view text, std::string_view option) {
    // A parsed span has a begin and an end, so --since and --until can take the same kind of text
    // and use opposite sides of it.
    const std::optional<UserTimeSpan> span = parseUserTime(text);
    if (!span)
        throw UsageError{std::string(option) +
                         " takes a date (2026-12-10), today, yesterday or a time "
                         "(2026-12-10T22:31), not '" +
                         std::string(text) + "'"};
    return *span;
}

std::string path(std::string_view text, std::string_view option, std::string_view what) {
    // Only emptiness is checked here; whether the path exists or can be written is left to the
    // command that uses it.
    if (text.empty())
        throw UsageError{std::string(option) + " takes the path of " + std::string(what)};
    return std::string(text);
}

// The options, in the order of the help.

constexpr OptionRow kPort{{"--port", "", "N"},
                          [](Invocation& invocation, std::string_view value) {
                              // Each --port appends to a list, so the option may be given once per
                              // instrument. The upper bound comes from kComPortCount.
                              invocation.comNumbers.push_back(
                                  wholeNumber(value, 1, kComPortCount, "--port"));
                          },
                          "the instrument is on COM N (1 to 16), as zenset.sys names it"};

constexpr OptionRow kDevice{{"--device", "", "PATH"},
                            [](Invocation& invocation, std::string_view value) {
                                // Like --port, --device may be repeated, and each path is kept in
                                // the order given.
                                invocation.devicePaths.push_back(
                                    path(value, "--device", "a serial device"));
                            },
                            "the instrument is on PATH: a serial device, rfc2217://HOST:PORT "
                            "or tcp://HOST:PORT"};

// Takes no value; the ports are found when the command runs, which is why --serial-from refuses
// it.
constexpr OptionRow kAll{
    {"--all", "", ""},
    [](Invocation& invocation, std::string_view) { invocation.allPorts = true; },
    "every free serial port where an instrument answers"};

constexpr OptionRow kOutput{{"--output", "-o", "FILE"},
                            [](Invocation& invocation, std::string_view value) {
                                // Fills the same field as the FILE positional, so the checks test
                                // invocation.file whichever way it was given.
                                invocation.file = path(value, "--output", "a setup file");
                            },
                            "the setup file to write; - for standard output (one instrument)"};

constexpr OptionRow kPdf{{"--pdf", "", "OUT"},
                         [](Invocation& invocation, std::string_view value) {
                             // "-" is kept as plain text here; checkRead and checkShow decide what
                             // may go with it.
                             invocation.pdf = path(value, "--pdf", "a PDF file");
                         },
                         "write the setup sheet as a PDF file OUT (- for standard output)\n"
                         "instead of the table: the file's name, when the sheet was made, the\n"
                         "settings as the window shows them, the leads that have a name or are\n"
                         "skipped, the digest, and lines to sign; on A4, or Letter where the\n"
                         "locale (LC_PAPER) measures in inches"};

constexpr OptionRow kSerial{{"--serial", "", "DIGITS"},
                            [](Invocation& invocation, std::string_view value) {
                                // The parsed number is discarded: parsing only refuses bad text,
                                // and the text as typed is kept in serialText.
                                serialNumber(value, "--serial");
                                invocation.serialText = value;
                            },
                            "write this serial number (1 to 8 digits, written as eight: 42 is\n"
                            "00000042); one instrument only"};

constexpr OptionRow kNextSerial{
    {"--next-serial", "", ""},
    [](Invocation& invocation, std::string_view) { invocation.nextSerial = true; },
    "write each instrument's serial number plus one; an instrument "
    "whose\nserial number is not a number fails"};

constexpr OptionRow kSerialFrom{
    {"--serial-from", "", "DIGITS"},
    [](Invocation& invocation, std::string_view value) {
        // Unlike --serial, the parsed number is kept, because checkPorts adds the port count to
        // it.
        invocation.firstSerial = serialNumber(value, "--serial-from");
    },
    "number the instruments DIGITS, DIGITS+1, ... in the order their ports\n"
    "were named (not with --all)"};

constexpr OptionRow kModule{{"--module", "", "CODE"},
                            [](Invocation& invocation, std::string_view value) {
                                // The range of 1 to 255 follows from the one-byte module type
                                // noted above.
                                invocation.moduleType =
                                    wholeNumber(value, 1, kHighestModuleType, "--module");
                            },
                            "write module type CODE (1 to 255, in the module catalogue)"};

constexpr OptionRow kVerify{
    {"--verify", "", ""},
    [](Invocation& invocation, std::string_view) { invocation.verify = true; },
    "read every written register back, the identity included, and "
    "fail\nnaming the registers that differ"};

constexpr OptionRow kWait{
    {"--wait", "", "SECONDS"},
    [](Invocation& invocation, std::string_view value) { invocation.wait = waitTime(value); },
    "how long to wait for the instrument's identity (default 5)"};

constexpr OptionRow kMinSpacing{
    {"--min-spacing", "", "MS"},
    [](Invocation& invocation, std::string_view value) {
        // The upper bound comes from SessionTiming::kLongestMinimumSpacing, cast to int for
        // wholeNumber. 0 is allowed and adds no wait of its own.
        invocation.minimumSpacing = std::chrono::milliseconds(
            wholeNumber(value, 0, static_cast<int>(SessionTiming::kLongestMinimumSpacing.count()),
                        "--min-spacing"));
    },
    "wait at least MS milliseconds (0 to 1000) after each reply before\n"
    "the next request, for a slow instrument (default: MINSPACING in\n"
    "zenset.sys, else 0)"};

constexpr OptionRow kQuiet{
    {"--quiet", "-q", ""},
    [](Invocation& invocation, std::string_view) { invocation.quiet = true; },
    "no progress and no summary line"};

constexpr OptionRow kJson{{"--json", "", ""},
                          [](Invocation& invocation, std::string_view) { invocation.json = true; },
                          "print a JSON object instead of the text"};

constexpr OptionRow kDigest{
    {"--digest", "", ""},
    [](Invocation& invocation, std::string_view) { invocation.digest = true; },
    "print only the setup's SHA-256 digest, as the column setup_sha256\n"
    "of the record of transfers names the setup (see history)"};

// history's --serial picks rows: any text, digits standing for the eight-digit number.
constexpr OptionRow kSerialWanted{
    {"--serial", "", "S"},
    [](Invocation& invocation, std::string_view value) { invocation.serialText = value; },
    "only the rows of the instrument whose serial number was S before or\n"
    "after the transfer (digits: 42 is 00000042)"};

constexpr OptionRow kInstrumentWanted{
    {"--instrument", "", "S"},
    [](Invocation& invocation, std::string_view value) { invocation.instrumentWanted = value; },
    "only the rows of the instrument that holds the serial number S now\n"
    "(or held it last), under each number it had: a write that changed\n"
    "its serial number renumbered it"};

constexpr OptionRow kActionWanted{
    {"--action", "", "ACTION"},
    [](Invocation& invocation, std::string_view value) { invocation.actionWanted = value; },
    "only the rows of ACTION: read, write, verify or compare"};

constexpr OptionRow kResultWanted{
    {"--result", "", "RESULT"},
    [](Invocation& invocation, std::string_view value) { invocation.resultWanted = value; },
    "only the rows of RESULT: ok, failed, cancelled, interrupted, same or\n"
    "differs"};

constexpr OptionRow kDepartment{
    {"--department", "", ""},
    [](Invocation& invocation, std::string_view) { invocation.department = true; },
    "the rows of the department's record (RECORD= in zenset.sys), every\n"
    "bench's, instead of this computer's history.csv"};

constexpr OptionRow kSince{{"--since", "", "WHEN"},
                           [](Invocation& invocation, std::string_view value) {
                               // Only the beginning of the parsed span is kept, so "--since
                               // 2026-12-10" starts at that day's first moment.
                               invocation.since = userTime(value, "--since").begin;
                           },
                           "only the rows from WHEN on"};

constexpr OptionRow kUntil{{"--until", "", "WHEN"},
                           [](Invocation& invocation, std::string_view value) {
                               // A date is until the end of that day, a time until the end of its
                               // minute or second.
                               invocation.until = userTime(value, "--until").end;
                           },
                           "only the rows up to WHEN, WHEN included"};

constexpr OptionRow kGroup{{"--group", "", "NAME"},
                           [](Invocation& invocation, std::string_view value) {
                               // An empty group name is refused while parsing, so every later use
                               // can take a given group as non-empty.
                               if (value.empty())
                                   throw UsageError{"--group takes a group's name"};
                               invocation.group = value;
                           },
                           "the group of instruments: a ward, a department, a use"};

constexpr OptionRow kNote{
    {"--note", "", "TEXT"},
    [](Invocation& invocation, std::string_view value) { invocation.note = value; },
    "why or for what the setup was approved, kept with it"};

constexpr OptionRow kApproved{
    {"--approved", "", ""},
    [](Invocation& invocation, std::string_view) {
        // --approved also turns verification on, so every approved write is read back whether or
        // not --verify was given.
        invocation.approved = true;
        invocation.verify = true;
    },
    "write, instead of FILE, the current approved setup of each instrument's\n"
    "group in the department's record (RECORD= in zenset.sys), verified; an\n"
    "instrument in no group, or whose group has none, fails untouched"};

constexpr OptionRow kRemove{
    {"--remove", "", ""},
    [](Invocation& invocation, std::string_view) { invocation.removing = true; },
    "take the instruments out of the group instead"};

// The positional arguments.

constexpr PositionalRow kSetupFile{
    "FILE", [](Invocation& invocation, std::string_view value) { invocation.file = value; },
    "a setup file"};

// write's file, which --approved stands in for.
constexpr PositionalRow kWrittenFile{
    "FILE", [](Invocation& invocation, std::string_view value) { invocation.file = value; }, ""};

// Filled only by diff's second positional. A non-empty secondFile is what checkComplete takes as a
// two-file diff.
constexpr PositionalRow kSecondSetupFile{
    "FILE2", [](Invocation& invocation, std::string_view value) { invocation.secondFile = value; },
    ""};

constexpr PositionalRow kHelpTopic{"COMMAND",
                                   [](Invocation& invocation, std::string_view value) {
                                       // The topic is looked up while parsing, so "help nosuch" is
                                       // a usage error rather than an empty help page.
                                       invocation.helpTopic = commandNamed(value);
                                       if (invocation.helpTopic == nullptr)
                                           throw UsageError{"unknown command '" +
                                                            std::string(value) + "'"};
                                   },
                                   ""};

constexpr PositionalRow kSerials{"SERIAL",
                                 [](Invocation& invocation, std::string_view value) {
                                     // Each serial is parsed and written back as eight-digit text,
                                     // so "42" and "00000042" name the same instrument. The
                                     // trailing true makes the row repeat, taking every further
                                     // positional.
                                     invocation.serials.push_back(
                                         serialNumberText(serialNumber(value, "SERIAL")));
                                 },
                                 "the serial numbers of the instruments", true};

// What each command's options and arguments may not be together.

void checkRead(const Invocation& invocation) {
    // read has no positional, so its file can only come from -o.
    if (invocation.file.empty())
        throw UsageError{"read needs the file to write: -o FILE"};
    // Comparing an optional with "-" is false when --pdf is absent, so only --pdf and the file
    // both being "-" is refused.
    if (invocation.pdf == "-" && invocation.file == "-")
        throw UsageError{"- as the file and as --pdf would both be standard output"};
}

void checkShow(const Invocation& invocation) {
    // show prints only one form, so --pdf goes with neither of the other two.
    if (invocation.pdf && (invocation.digest || invocation.json))
        throw UsageError{"--pdf excludes --json and --digest"};
}

void checkWrite(const Invocation& invocation) {
    // A FILE and --approved are two ways of naming the setup, and exactly one of them must be
    // given.
    if (!invocation.approved && invocation.file.empty())
        throw UsageError{"write needs a setup file, or --approved"};
    if (invocation.approved && !invocation.file.empty())
        throw UsageError{"--approved writes each instrument's approved setup: it takes no FILE"};
    // With --approved, every option that would change the written serial number or module type is
    // refused, as is --json.
    if (invocation.approved && (invocation.serialText || invocation.nextSerial ||
                                invocation.firstSerial || invocation.moduleType || invocation.json))
        throw UsageError{"--approved excludes --serial, --next-serial, --serial-from, --module and "
                         "--json"};
}

void checkGroupGiven(const Invocation& invocation) {
    // Uses the invocation's own command name, so the one check serves approve and assign alike.
    if (!invocation.group)
        throw UsageError{std::string(invocation.command->name) + " needs --group NAME"};
}

// The commands.

constexpr std::array kNoOptions = std::array<TakenOption, 0>{};
// Empty lists for commands that take no options or no positional arguments.
constexpr std::array kNoPositionals = std::array<PositionalRow, 0>{};

// help's single optional COMMAND.
constexpr std::array kHelpPositionals{kHelpTopic};
constexpr std::array kFilePositionals{kSetupFile};
constexpr std::array kWritePositionals{kWrittenFile};
// diff fills invocation.file from the first value and secondFile from the second, in the order
// given.
constexpr std::array kDiffPositionals{kSetupFile, kSecondSetupFile};

// A TakenOption's second member replaces the option's default help for this command only. Here
// --wait documents the shorter default that applies with --all.
constexpr std::array kIdentifyOptions{
    TakenOption{&kPort}, TakenOption{&kDevice}, TakenOption{&kAll},
    TakenOption{&kWait, "how long to wait for the first answer (default 5; 1.5 with --all)"},
    TakenOption{&kJson}};

// read lists --output, which is what makes writesFileForEachInstrument true for it, and --port,
// which brings in checkPorts.
constexpr std::array kReadOptions{
    TakenOption{&kPort},
    TakenOption{&kDevice},
    TakenOption{&kAll},
    TakenOption{&kOutput},
    TakenOption{&kPdf, "also write the setup sheet of what was read, with the instrument's\n"
                       "serial number, module and firmware, as a PDF file (- for standard\n"
                       "output); one instrument only. An OUT that cannot be written is a\n"
                       "failure before the instrument is read."},
    TakenOption{&kWait},
    TakenOption{&kMinSpacing},
    TakenOption{&kQuiet},
    TakenOption{&kJson, "for several instruments, the results as one JSON document"}};

// write lists --port, so talksToInstrument holds and checkPorts applies, along with checkWrite
// below.
constexpr std::array kWriteOptions{
    TakenOption{&kPort},
    TakenOption{&kDevice},
    TakenOption{&kAll},
    TakenOption{&kSerial},
    TakenOption{&kNextSerial},
    TakenOption{&kSerialFrom},
    TakenOption{&kModule},
    TakenOption{&kVerify},
    TakenOption{&kApproved},
    TakenOption{&kWait},
    TakenOption{&kMinSpacing},
    TakenOption{&kQuiet},
    TakenOption{&kJson, "for several instruments, the results as one JSON document"}};

// show lists no port option, so no port checks apply to it.
constexpr std::array kShowOptions{
    TakenOption{&kJson, "print a JSON object with all 128 leads instead of the table"},
    TakenOption{&kDigest}, TakenOption{&kPdf}};

// diff lists --port, so the port checks apply whenever no FILE2 is given.
constexpr std::array kDiffOptions{
    TakenOption{&kPort},
    TakenOption{&kDevice},
    TakenOption{&kAll},
    TakenOption{&kWait, "how long to wait for the instrument's identity (default 5; 1.5 with\n"
                        "--all)"},
    TakenOption{&kMinSpacing},
    TakenOption{&kQuiet, "print nothing and show no progress: the exit status answers"},
    TakenOption{&kJson}};

// history's --serial is kSerialWanted, not kSerial: the same name, but any text is accepted.
constexpr std::array kHistoryOptions{
    TakenOption{&kSerialWanted},
    TakenOption{&kInstrumentWanted},
    TakenOption{&kActionWanted},
    TakenOption{&kResultWanted},
    TakenOption{&kSince},
    TakenOption{&kUntil},
    TakenOption{&kDepartment},
    TakenOption{&kJson, "print a JSON array of the rows, their members named as the columns"}};

// instruments takes only --json, with help written for its array of instruments.
constexpr std::array kInstrumentsOptions{TakenOption{
    &kJson, "print a JSON array, an object for each instrument with its serial number,\n"
            "the numbers it had (was) and its last write, verify and compare (null\n"
            "when none)"}};

constexpr std::array kSerialPositionals{kSerials};

// --group appears in these lists as optional; approve and assign make it required through
// checkGroupGiven.
constexpr std::array kApproveOptions{TakenOption{&kGroup}, TakenOption{&kNote}};
constexpr std::array kAssignOptions{TakenOption{&kGroup}, TakenOption{&kRemove}};
constexpr std::array kConformanceOptions{
    TakenOption{&kGroup, "only the instruments of the group NAME"},
    TakenOption{&kJson, "print a JSON array, an object for each instrument: serial, group,\n"
                        "status, version, current_version, and the row behind the status\n"
                        "(time, host, action, setup_file, setup_sha256, result; null when none)"},
    TakenOption{&kPdf, "write the report as a PDF file OUT (- for standard output) instead\n"
                       "of the table, to file for an audit: titled, dated, every page headed\n"
                       "and numbered"}};

// The help row must stay at index 0, because helpCommand returns front(), and the declared size
// must match the rows written out. Members left out of an entry, such as check or failureStatus,
// take CommandRow's defaults, and only help sets usesDataFolder to false here.
constexpr std::array<CommandRow, 12> kCommands{{
    {
        .name = "help",
        .brief = "[COMMAND]",
        .summary = "this text, or the help of one command",
        .synopsis = "COMMAND [OPTION]...",
        .description =
            R"(Reads the setup out of a Zentiq instrument into a setup file (.prp), writes a setup file into
the instrument, and shows setup files, on the same core as the mirafen window.
)",
        .options = kNoOptions,
        .positionals = kHelpPositionals,
        .epilogue =
            R"(identify, read, write and diff take the port option more than once, or --all for every
free serial port where an instrument answers: the instruments are served at once, and one
line per instrument says what became of it.

'mirafen-cli COMMAND --help' explains one command and its options; 'mirafen-cli --version'
prints the version.
Exit status: 0 on success (of every instrument), 1 on a failure (one line on standard error
says why; the other instruments of a batch are still served and reported), 2 on wrong usage.
diff exits as diff(1) does: 0 when everything compared is the same, 1 when something
differs, 2 when a comparison could not be made.
)",
        .run = printHelp,
        .usesDataFolder = false,
    },
    {
        .name = "ports",
        .brief = "",
        .summary = "the serial ports and the COMM n each stands for",
        .synopsis = "ports",
        .description =
            R"(Lists the serial ports of this computer, one a line: the device, what it is when the
kernel says, and the COMM n (1 to 16) that stands for it. COMM n is the device named
by COMMDEVICE<n> in zenset.sys in the data folder, else /dev/ttyS<n-1>. A device
that zenset.sys names and the kernel does not list (a pseudo-terminal) is listed
too, or said to be not present.
)",
        .options = kNoOptions,
        .positionals = kNoPositionals,
        .epilogue = "",
        .run = listPorts,
    },
    {
        .name = "identify",
        .brief = "(--port N | --device PATH)",
        .summary = "the instrument's serial number, module type and\nfirmware revision",
        .synopsis = R"(identify ((--port N | --device PATH)... | --all) [--wait SECONDS]
                         [--json])",
        .description =
            R"(Asks the instrument for its identity, once a second until it answers, and prints its
serial number, module type with the module catalogue's text and lead count, and
firmware revision; for several instruments, one line each.
)",
        .options = kIdentifyOptions,
        .positionals = kNoPositionals,
        .epilogue = "",
        .run = identifyInstrument,
    },
    {
        .name = "read",
        .brief = "(--port N | --device PATH) -o FILE",
        .summary = "the instrument's setup into a setup file",
        .synopsis = R"(read ((--port N | --device PATH)... | --all) -o FILE
                        [--pdf OUT] [--wait SECONDS] [--min-spacing MS] [--quiet] [--json])",
        .description =
            R"(Reads the setup out of the instrument (lead names and skip flags of the module's leads,
test frequency, limits, failure rules, start-up mode, shut-off time) and writes it into
the setup file FILE as the window saves one: a new file gets all 263 lines, an existing
one has its keys rewritten in place and keeps its other lines. Leads beyond the module's
lead count are written unnamed and not skipped. The lead count comes from the module
catalogue (Modules.dat in the working directory, else in the data folder, else in
$XDG_DATA_DIRS/mirafen); with a module type the catalogue does not know, the settings
are read without the leads, and a line on standard error says so. A FILE
that cannot be written is a failure before the instrument is read; nothing is written when
the transfer fails. From several instruments, FILE holds {serial}, which stands for each
one's serial number.
)",
        .options = kReadOptions,
        .positionals = kNoPositionals,
        .epilogue = "",
        .run = readFromInstrument,
        .check = checkRead,
    },
    {
        .name = "write",
        .brief = "FILE (--port N | --device PATH)",
        .summary = "a setup file into the instrument",
        .synopsis = R"(write (FILE | --approved) ((--port N | --device PATH)... | --all)
                         [--serial DIGITS | --next-serial | --serial-from DIGITS]
                         [--module CODE] [--verify] [--wait SECONDS] [--min-spacing MS]
                         [--quiet] [--json])",
        .description =
            R"(Writes the setup file FILE (- for standard input) into the instrument, with the
instrument's identity as the window writes it: its serial number, its module type and
its firmware revision, unless changed by the options. The lead count comes from the
module catalogue for the module type written. A file in which no setup key is found is
refused. When the write fails midway, the message says which part of the new setup the
instrument now holds.
)",
        .options = kWriteOptions,
        .positionals = kWritePositionals,
        .epilogue = "",
        .run = writeToInstrument,
        .check = checkWrite,
    },
    {
        .name = "show",
        .brief = "FILE",
        .summary = "a setup file as a table, its digest or its\nsetup sheet",
        .synopsis = "show FILE [--json | --digest | --pdf OUT]",
        .description =
            R"(Shows the setup file FILE (- for standard input) as the window would show it: the test
frequency, the good and poor limits in kilohms, the failure criterion and response, the
start-up mode and the shut-off time, then the leads that have a name (other than blanks) or
are skipped, and how many others there are. Codes out of range show as the window shows them.
A file in which no setup key is found is refused, as write refuses it.
)",
        .options = kShowOptions,
        .positionals = kFilePositionals,
        .epilogue = "",
        .run = showSetupFile,
        .check = checkShow,
    },
    {
        .name = "diff",
        .brief = "FILE (--port N | --device PATH)",
        .summary = "whether the instrument holds the setup file's\nsetup, and the fields that "
                   "differ; diff FILE1\nFILE2 compares two setup files",
        .synopsis = R"(diff FILE ((--port N | --device PATH)... | --all)
                        [--wait SECONDS] [--min-spacing MS] [--quiet] [--json]
       mirafen-cli diff FILE1 FILE2 [--quiet] [--json])",
        .description =
            R"(Compares the setup that the instrument holds with the setup file FILE (- for standard
input): the instrument is read as read reads it, and nothing is written into it. Or
compares the setup files FILE1 and FILE2. Each field counts as an instrument holds it: a
lead name by its first 8 characters, padded with blanks; codes out of range as the window
shows them; the shut-off time in whole tens of seconds. An instrument's setup is compared
on the leads of its module (from the module catalogue) and the seven settings, two files
on all 128 leads and the settings. The instrument's serial number, module type and
firmware revision are shown beside the result but are no difference. A file in which no
setup key is found is refused.

One line per difference names the field (Lead 5 name, Lead 5 skipped, or a setting by
its label in the window) and both values, quoted so that trailing blanks show, in the
order of a setup file; for several instruments, one line each (same, or the number of
differences, then the differences). Every comparison with an instrument is added to the
record of transfers: action compare, result same, differs or failed (see history).
)",
        .options = kDiffOptions,
        .positionals = kDiffPositionals,
        .epilogue =
            R"(Exit status: 0 when everything compared is the same, 1 when something differs, 2 when a
comparison could not be made (wrong usage, a file that cannot be read, an instrument that
does not answer or fails; the other instruments of a batch are still compared and
reported).
)",
        .run = diffSetups,
        .failureStatus = kExitTrouble,
    },
    {
        .name = "history",
        .brief = "",
        .summary = "the record of transfers",
        .synopsis = R"(history [--serial S] [--instrument S] [--action ACTION] [--result RESULT]
                           [--since WHEN] [--until WHEN] [--department] [--json])",
        .description =
            R"(Prints the record of transfers, history.csv in the data folder: one row for every load
from and save to an instrument by mirafen or mirafen-cli, failed and cancelled ones too,
oldest first, with the columns of the file: time, program, action (read, write, verify,
compare), device, serial_before, serial_after, module, firmware, setup_file, setup_sha256
(the digest that 'mirafen-cli show' prints for a file), result (ok, failed, cancelled,
interrupted; for a comparison same, differs, failed), detail (why it failed; what an
interrupted save left; the fields a comparison found differing), user and host. A command
that ends before it asks an instrument anything (wrong usage, a file that cannot be read, a
module type the catalogue lacks chosen on the command line, a port that will not open) and
identify leave no row; an operation leaves one whatever becomes of it after its first request. Lines of the file that hold no row (cut off, edited by
hand, damaged) are named on standard error and left out; the rest is shown. A missing file
is an empty record; a file that cannot be read is a failure. With --department, the same
rows of every bench come from the department's record (RECORD= in zenset.sys), oldest
first in the order the benches made them, their time as each bench wrote it.
)",
        .options = kHistoryOptions,
        .positionals = kNoPositionals,
        .epilogue =
            R"(WHEN is a date, 2026-12-10, today or yesterday (the whole local day), a local time
2026-12-10T22:31 (its minute) or 2026-12-10T22:31:05, or a time with its offset as the
record holds it, 2026-12-10T22:31:05+01:00.
)",
        .run = showHistory,
    },
    {
        .name = "instruments",
        .brief = "",
        .summary =
            "each instrument the department has seen and its\nlast write, verify and compare",
        .synopsis = "instruments [--json]",
        .description =
            R"(Asks the department's record (RECORD= in zenset.sys: a libpq connection string or
service=NAME) for every instrument seen in a write, verify or compare by any bench, and
prints each under the serial number it holds now, with the numbers it had (was 00001001),
and its last write, verify and compare under any of them, in the order the benches made the
rows: the time as that bench wrote it, the computer, the setup file, its digest and the
result; - where there was none. A write whose serial number after differs from the one
before renumbers the instrument (one that left the number unknown does not), so that a
number no instrument holds any more is not listed; a number given again to another
instrument is that one's from then on.
)",
        .options = kInstrumentsOptions,
        .positionals = kNoPositionals,
        .epilogue = "",
        .run = listInstruments,
    },
    {
        .name = "approve",
        .brief = "FILE --group NAME",
        .summary = "keep a setup as the one approved for a group\nof instruments",
        .synopsis = "approve FILE --group NAME [--note TEXT]",
        .description =
            R"(Keeps the setup file FILE in the department's record (RECORD= in zenset.sys) as the
setup approved for the group NAME: the setup itself, so that every bench can write exactly
it (see write), its digest, who approved it (the database role and this computer's
user), when, and the note. A later approval for the same group is its next version and
supersedes the earlier one; every version stays. Approving needs the approver's role: a
bench's role is refused, and the message says so.
)",
        .options = kApproveOptions,
        .positionals = kFilePositionals,
        .epilogue = "",
        .run = approveSetupFile,
        .check = checkGroupGiven,
    },
    {
        .name = "assign",
        .brief = "--group NAME SERIAL...",
        .summary = "put instruments into a group, or take them out",
        .synopsis = "assign --group NAME [--remove] SERIAL...",
        .description =
            R"(Records in the department's record (RECORD= in zenset.sys) that the instruments with
the serial numbers SERIAL belong to the group NAME from now on (an instrument is in one
group at a time: the last it was put into), or with --remove that they no longer do. An
instrument renumbered afterwards stays in its group. Needs the approver's role.
)",
        .options = kAssignOptions,
        .positionals = kSerialPositionals,
        .epilogue = "",
        .run = assignInstruments,
        .check = checkGroupGiven,
    },
    {
        .name = "conformance",
        .brief = "",
        .summary = "whether each instrument holds its group's\napproved setup",
        .synopsis = "conformance [--group NAME] [--json | --pdf OUT]",
        .description =
            R"(Lists every instrument in a group, by the serial number it holds now, with its group
and one status, from its last write, verify or compare since it joined the group,
whichever came last, in the department's record (RECORD= in zenset.sys):
  conforms  with the group's current approved setup, and it succeeded
  outdated  with an earlier approved version of the group, and it succeeded
  differs   with another setup, or it failed, was cancelled or interrupted
  unknown   nothing since it joined the group, or the group has no approved setup
with the approved version it holds, the time, the bench and the result behind the status,
and a summary line (12 of 14 conform).
)",
        .options = kConformanceOptions,
        .positionals = kNoPositionals,
        .epilogue = "",
        .run = showConformance,
        .check =
            [](const Invocation& invocation) {
                // conformance's own check, written in place: the JSON array and the PDF report are
                // alternatives.
                if (invocation.pdf && invocation.json)
                    throw UsageError{"--pdf and --json exclude each other"};
            },
    },
}};

// Help lines start at this column; a longer option name stands on a line of its own.
constexpr std::size_t kHelpColumn = 20;
// The program's help lists the commands' summaries from this column.
constexpr std::size_t kSummaryColumn = 42;

// Lists every command but help, each as its name, brief and summary aligned at kSummaryColumn,
// then help last, although it is first in the table.
std::string commandList() {
    std::string text;
    for (const CommandRow& command : kCommands) {
        if (&command == &helpCommand())
            continue;
        std::string label(command.name);
        if (!command.brief.empty())
            label += " " + std::string(command.brief);
        text += helpEntry(label, command.summary, kSummaryColumn);
    }
    const CommandRow& help = helpCommand();
    // help's brief is always joined with a space, since it is "[COMMAND]" and never empty.
    return text + helpEntry(std::string(help.name) + " " + std::string(help.brief), help.summary,
                            kSummaryColumn);
}

} // namespace

// Compares row addresses, not names, so the two --serial rows are told apart: history takes
// kSerialWanted, write takes kSerial.
bool CommandRow::takes(const OptionRow& option) const {
    return std::ranges::any_of(
        options, [&option](const TakenOption& taken) { return taken.option == &option; });
}

// A command talks to an instrument exactly when it lists kPort: identify, read, write and diff do.
bool CommandRow::talksToInstrument() const {
    return takes(kPort);
}

// Only read lists kOutput, so only read needs the serial placeholder in the file name for a batch.
bool CommandRow::writesFileForEachInstrument() const {
    return takes(kOutput);
}

// A span over the constant table, which lives for the whole run of the program.
std::span<const CommandRow> commandTable() {
    return kCommands;
}

const CommandRow& helpCommand() {
    return kCommands.front();
}

// An exact-name, linear search with no abbreviations. It returns nullptr for an unknown name,
// which the callers turn into a usage error.
const CommandRow* commandNamed(std::string_view name) {
    const auto found = std::ranges::find(kCommands, name, &CommandRow::name);
    return found != kCommands.end() ? &*found : nullptr;
}

// The program's help adds the command list after the description. A command's help adds a blank
// line before its options, when it has any.
std::string helpText(const CommandRow& command) {
    std::string text = "Usage: mirafen-cli " + std::string(command.synopsis) + "\n" +
                       std::string(command.description);
    if (&command == &helpCommand())
        text += "\nCommands:\n" + commandList();
    else if (!command.options.empty())
        text += "\n";
    // Each option shows the TakenOption's command-specific help when there is one, else the
    // option's own help, indented to kHelpColumn.
    for (const TakenOption& taken : command.options)
        text += helpEntry(taken.option->name.label(),
                          taken.help.empty() ? taken.option->help : taken.help, kHelpColumn);
    if (!command.epilogue.empty())
        text += "\n" + std::string(command.epilogue);
    return text;
}

int printHelp(const CommandContext& context) {
    const Invocation& invocation = context.invocation;
    // "help" with no COMMAND leaves helpTopic null and prints the program's help. "help read" and
    // "read --help" both set helpTopic to read's row.
    context.out << helpText(invocation.helpTopic != nullptr ? *invocation.helpTopic
                                                            : helpCommand());
    return kExitSuccess;
}
