#pragma once

#include "setup/KeyValueText.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Module number to lead count and list text, read afresh from Modules.dat at every lookup. The
// catalogue is the first of these that can be read: Modules.dat in the working directory, in
// the data folder, then mirafen/Modules.dat in each folder of $XDG_DATA_DIRS (by default
// /usr/local/share and /usr/share), where an administrator installs it for every user. Only
// ever read.
class ModuleCatalogue {
public:
    struct Module {
        int code;
        int leadCount;
        std::string listText; // "%d Lead " and the description

        bool operator==(const Module&) const = default;
    };

    // The modules of a catalogue, and what it says of entries that were left out.
    struct Listing {
        std::vector<Module> modules;
        // One line for each entry with an impossible lead count, naming it.
        std::vector<std::string> leftOut;
    };

    explicit ModuleCatalogue(std::string dataFolder);

    // Module n with its lead count (above 128 counts as 128); none when the module or the
    // catalogue is missing, or its lead count is impossible.
    std::optional<Module> lookup(int n) const;
    // Modules 1, 2, 3, ... up to the first number without a complete entry (a lead count of -1
    // counts as none); an entry whose lead count is below zero otherwise is left out, and the
    // entries after it stay.
    std::vector<Module> modules() const { return listing().modules; }
    Listing listing() const;

    // The paths looked at for the catalogue, in order.
    std::vector<std::string> places() const;
    // The path of the catalogue in use; none when no place has one that can be read.
    std::optional<std::string> location() const;

    // The same for a catalogue's content.
    static std::optional<Module> lookupIn(const KeyValueText& catalogue, int n);
    static std::vector<Module> modulesIn(const KeyValueText& catalogue) {
        return listingIn(catalogue, kFileName).modules;
    }
    // where names the catalogue in the lines of leftOut.
    static Listing listingIn(const KeyValueText& catalogue, std::string_view where);

    static constexpr const char* kFileName = "Modules.dat";

private:
    struct Found {
        std::string path;
        KeyValueText content;
    };
    std::optional<Found> find() const;

    std::string dataFolder;
};
