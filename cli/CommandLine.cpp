/*
 * Turns the program's arguments into an Invocation and runs the chosen command. parseCommandLine
 * handles a leading --help or --version and finds the command's row by the first argument.
 * commandInvocation then feeds the remaining arguments through ArgumentReader, letting each option
 * and positional row fill the Invocation, and checkComplete refuses combinations that cannot go
 * together. runCommandLine reports any UsageError as one line plus a pointer to the help, with
 * kExitUsage. Otherwise it prepares the data folder when the command uses one, runs the command
 * with a CommandContext, and turns a Failure into a message and the command's failure status.
 */
#include "cli/CommandLine.h"

#include "arguments/ArgumentReader.h"
#include "cli/CommandTable.h"
#include "cli/Department.h"
#include "cli/OutputFormats.h"
#include "device/SerialNumber.h"
#include "operations/InterruptedOperations.h"
#include "setup/Failure.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Refuses anything beyond the first count arguments and names the first extra one. It is used
// where a leading --help or --version must stand alone.
void expectNoMore(std::span<const std::string_view> arguments, std::size_t count) {
    if (arguments.size() > count)
        throw UsageError{"unexpected argument '" + std::string(arguments[count]) + "'"};
}

// diff FILE1 FILE2 talks to no instrument.
void checkTwoFiles(const Invocation& invocation) {
    // With two files no port is opened, so any port or timing option is refused rather than
    // silently ignored.
    if (invocation.allPorts || !invocation.comNumbers.empty() || !invocation.devicePaths.empty() ||
        invocation.wait || invocation.minimumSpacing)
        throw UsageError{"diff FILE1 FILE2 compares two files: the instrument's options are "
                         "for diff FILE with --port, --device or --all"};
    // Standard input can be read only once, so at most one of the two files may be "-".
    if (invocation.file == "-" && invocation.secondFile == "-")
        throw UsageError{"- stands for standard input once"};
}

void checkPorts(const Invocation& invocation) {
    // Counts the ports named either way. Because --port and --device are refused together just
    // below, at most one of the two lists contributes.
    const std::size_t named = invocation.comNumbers.size() + invocation.devicePaths.size();
    if (!invocation.comNumbers.empty() && !invocation.devicePaths.empty())
        throw UsageError{"--port and --device exclude each other"};
    if (invocation.allPorts && named > 0)
        throw UsageError{"--all excludes --port and --device"};
    // Without --all at least one port must be named. From here on, named is therefore at least 1
    // whenever --all is absent.
    if (!invocation.allPorts && named == 0)
        throw UsageError{"give the port: --port N or --device PATH"};
    // Two instruments must never get one serial number.
    if (invocation.isBatch() && invocation.serialText)
        throw UsageError{"--serial gives one instrument its number: with several, use "
                         "--serial-from or --next-serial"};
    if (invocation.firstSerial) {
        if (invocation.allPorts)
            throw UsageError{"--serial-from numbers the ports in the order named, which "
                             "--all does not give"};
        // named is at least 1 here, because --all was refused just above and naming no port was
        // refused earlier. With --serial-from 100 and three ports, the instruments get 100, 101
        // and 102, and that last number must not pass kLastSerialNumber.
        if (*invocation.firstSerial + named - 1 > kLastSerialNumber)
            throw UsageError{"--serial-from " + std::to_string(*invocation.firstSerial) +
                             " runs past " + std::to_string(kLastSerialNumber) + " for " +
                             std::to_string(named) + " instruments"};
    }
    // Each instrument of a batch gets its own file, so the name must hold the serial placeholder
    // to keep the files apart.
    if (invocation.command->writesFileForEachInstrument() && invocation.isBatch() &&
        invocation.file.find(kSerialPlaceholder) == std::string::npos)
        throw UsageError{"read from several instruments needs {serial} in the file name, "
                         "e.g. -o ward4-{serial}.prp"};
    if (invocation.file == "-" && invocation.isBatch())
        throw UsageError{"- as the file is for one instrument"};
    if (invocation.pdf && invocation.isBatch())
        throw UsageError{"--pdf is for one instrument"};
}

// What no command takes together, then what its own row refuses.
void checkComplete(const Invocation& invocation) {
    const CommandRow& command = *invocation.command;
    // A second file means diff of two files, which talks to no instrument, so the port checks are
    // skipped for it.
    if (!invocation.secondFile.empty())
        checkTwoFiles(invocation);
    else if (command.talksToInstrument())
        checkPorts(invocation);
    if (invocation.digest && invocation.json)
        throw UsageError{"--digest and --json exclude each other"};
    // A command's own check runs after the shared checks and before the serial-number rules below.
    if (command.check != nullptr)
        command.check(invocation);
    if (invocation.serialText && invocation.nextSerial)
        throw UsageError{"--serial and --next-serial exclude each other"};
    if (invocation.firstSerial && (invocation.serialText || invocation.nextSerial))
        throw UsageError{"--serial-from excludes --serial and --next-serial"};
}

// The arguments after the command's name, as its row takes them; --help anywhere before a
// "--" asks for the command's help instead.
Invocation commandInvocation(const CommandRow& command,
                             std::span<const std::string_view> arguments) {
    // --help is appended after the command's own options, so the reader reports it with the index
    // command.options.size(); the Option case below recognises it by that index.
    static constexpr OptionName kHelp{"--help", "-h", ""};
    std::vector<OptionName> names;
    for (const TakenOption& taken : command.options)
        names.push_back(taken.option->name);
    names.push_back(kHelp);

    Invocation invocation;
    invocation.command = &command;
    std::size_t positionals = 0;
    ArgumentReader reader(arguments, names);
    using Kind = ArgumentItem::Kind;
    while (const std::optional<ArgumentItem> item = reader.next()) {
        // For an unknown option the name is the text as typed. For a known one the long form is
        // used, so a bare "-o" at the end is reported as "--output needs a value".
        const std::string longName(
            item->kind == Kind::UnknownOption ? item->name : names[item->option].longName);
        switch (item->kind) {
        case Kind::UnknownOption:
            throw UsageError{"unknown option '" + longName + "' for " + std::string(command.name)};
        case Kind::MissingValue:
            throw UsageError{longName + " needs a value"};
        case Kind::UnwantedValue:
            throw UsageError{longName + " takes no value"};
        case Kind::Positional:
            // Once every positional row is filled, another positional is refused unless the last
            // row repeats. With no positional rows at all it is always refused, which also keeps
            // size() - 1 below from being taken on zero.
            if (positionals == command.positionals.size() &&
                (positionals == 0 || !command.positionals.back().repeats))
                throw UsageError{"unexpected argument '" + std::string(item->value) + "'"};
            // std::min sends every extra value to the last row. For "assign --group g 42 43", both
            // serials fill the one repeating SERIAL row, while positionals keeps counting past the
            // row count.
            command.positionals[std::min(positionals++, command.positionals.size() - 1)].fill(
                invocation, item->value);
            break;
        case Kind::Option:
            // Returns a help invocation at once. The remaining arguments and the completeness
            // checks are skipped, so a command line that would be refused as incomplete still
            // shows the command's help.
            if (item->option == command.options.size()) {
                Invocation help;
                help.command = &helpCommand();
                help.helpTopic = &command;
                return help;
            }
            command.options[item->option].option->fill(invocation, item->value);
            break;
        }
    }
    // Only the first unfilled row is checked. "approve --group g" stops here, with the message
    // built from that row's "what" text.
    if (positionals < command.positionals.size() && command.positionals[positionals].required())
        throw UsageError{std::string(command.name) + " needs " +
                         std::string(command.positionals[positionals].what)};
    checkComplete(invocation);
    return invocation;
}

Invocation parseCommandLine(std::span<const std::string_view> arguments) {
    if (arguments.empty())
        throw UsageError{"no command given"};
    Invocation invocation;
    // Program help and the version are recognised only in the first argument, and expectNoMore
    // makes them stand alone.
    if (arguments[0] == "--help" || arguments[0] == "-h") {
        expectNoMore(arguments, 1);
        invocation.command = &helpCommand();
        return invocation;
    }
    if (arguments[0] == "--version") {
        expectNoMore(arguments, 1);
        invocation.version = true;
        return invocation;
    }
    const CommandRow* command = commandNamed(arguments[0]);
    if (command == nullptr)
        throw UsageError{"unknown command '" + std::string(arguments[0]) + "'"};
    return commandInvocation(*command, arguments.subspan(1));
}

} // namespace

int runCommandLine(std::span<const std::string_view> arguments, std::ostream& out,
                   std::ostream& err, bool errIsTerminal) {
    Invocation invocation;
    try {
        invocation = parseCommandLine(arguments);
    } catch (const UsageError& error) {
        // What was wrong in one line, and where the help is, as other tools say it.
        const CommandRow* command = arguments.empty() ? nullptr : commandNamed(arguments[0]);
        // The hint points at a command's own help only when the first argument names a command
        // other than help; otherwise it points at the program's help.
        const bool ofCommand = command != nullptr && command != &helpCommand();
        err << "mirafen-cli: " << error.text << "\nTry 'mirafen-cli "
            << (ofCommand ? std::string(command->name) + " " : "") << "--help'.\n";
        return kExitUsage;
    }
    if (invocation.version) {
        out << "mirafen-cli " << MIRAFEN_VERSION << '\n';
        return kExitSuccess;
    }
    const CommandRow& command = *invocation.command;
    ProgramSettings settings;
    // For commands that use the data folder, the folder is set up first. Operations left
    // unfinished by an earlier run are then recorded, and each line about them is reported on the
    // error stream before the command starts.
    if (command.usesDataFolder) {
        settings.establishDataFolder();
        for (const std::string& line : recordInterruptedOperations(settings))
            err << "mirafen-cli: " << line << '\n';
    }
    // The status starts as the command's failure status, so a Failure thrown out of run leaves it
    // in place: kExitTrouble for diff, and whatever the row holds for the others.
    int status = command.failureStatus;
    // The department run is made outside the try, so it outlives a Failure and finish() below
    // still runs for a command that failed.
    DepartmentRun department(settings, err);
    try {
        // Progress is shown only when the error stream is a terminal and --quiet was not given.
        // Frame tracing is taken from the MIRAFEN_TRACE environment variable.
        const CommandContext context{
            invocation, out,
            err,        errIsTerminal && !invocation.quiet,
            settings,   FrameTrace::fromSetting(std::getenv("MIRAFEN_TRACE"), err),
            department};
        status = command.run(context);
    } catch (const Failure& failure) {
        err << failure.what() << '\n';
    }
    if (command.usesDataFolder)
        department.finish();
    return status;
}
