/*
 * Settles which module and serial number an operation uses, and builds the DeviceInfo it writes or
 * reads with. Choices made by the technician win over what the instrument reports. Anything that
 * cannot be settled is thrown as Failure, with text a technician can act on, including where the
 * module catalogue was sought.
 */
#include "operations/InstrumentInfo.h"

#include "config/ExampleCatalogue.h"
#include "device/SerialNumber.h"
#include "setup/Failure.h"

#include <algorithm>

namespace {

// Where the catalogue was taken from, or every place looked at when there was none, so that a
// user can tell which file lacks the module or where one belongs.
std::string catalogueWhereabouts(const ModuleCatalogue& catalogue) {
    // A located catalogue is named alone, in parentheses.
    if (const auto location = catalogue.location())
        return " (" + *location + ")";
    std::string looked = ": no Modules.dat found; looked for";
    const char* separator = " ";
    // The first place follows a space and each later one a comma, giving ": ... looked for a, b,
    // c".
    for (const std::string& place : catalogue.places()) {
        looked += separator + place;
        separator = ", ";
    }
    // Where a new user finds a catalogue to start from.
    if (const std::optional<std::string> example = findExampleCatalogue())
        looked += "; an example came with the program: " + *example;
    return looked;
}

} // namespace

DeviceInfo instrumentInfo(const DeviceIdentity& identity, const ModuleCatalogue::Module& module) {
    // A module listing more leads than SetupRecord::kMaxLeads is given kMaxLeads, which also keeps
    // the count within the uint8_t.
    return {identity.serialText, module.code, identity.firmwareText(),
            static_cast<std::uint8_t>(std::min(module.leadCount, SetupRecord::kMaxLeads))};
}

ModuleCatalogue::Module requireModule(const ModuleCatalogue& catalogue, int moduleType) {
    if (auto module = catalogue.lookup(moduleType))
        return *module;
    throw Failure("Module type " + std::to_string(moduleType) + " is not in the module catalogue" +
                  catalogueWhereabouts(catalogue) +
                  ". Choose the instrument's module type, or provide a module catalogue that "
                  "knows it.");
}

ModuleCatalogue::Module moduleToUse(const ModuleCatalogue& catalogue,
                                    const std::optional<ModuleCatalogue::Module>& chosen,
                                    int reportedType) {
    // A chosen module is used even when the instrument reports another type; only without one must
    // the catalogue know the reported type.
    return chosen ? *chosen : requireModule(catalogue, reportedType);
}

std::string serialToWrite(const std::string& current, const std::optional<std::string>& chosen,
                          bool next) {
    // Order: an explicit serial, else the current one unless the next is asked for, else the one
    // after the current.
    if (chosen)
        return *chosen;
    if (!next)
        return current;
    // Counting on needs the current serial to parse as a number; when it does but nextSerialText
    // finds none, the numbers have run out, which is a failure of its own kind.
    if (!parseSerialNumber(current))
        throw Failure("The serial number " + current +
                      " is not a number: no next one can be counted on from it.");
    const std::optional<std::string> following = nextSerialText(current);
    if (!following)
        throw SerialNumbersRunOut(current);
    return *following;
}
