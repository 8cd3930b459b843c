/*
 * Answers module-number questions from a Modules.dat key-value file, whose entries are
 * MODULE<n>_LEADS and MODULE<n>_DESC. The instance methods search the places in order, read the
 * first readable file afresh on every call and pass its content to the static lookupIn and
 * listingIn, which do the actual interpretation. Entry gathers one number's raw values, and
 * moduleOf turns a usable Entry into a Module.
 */
#include "config/ModuleCatalogue.h"

#include "setup/DecimalText.h"
#include "setup/FileError.h"
#include "setup/KeyValueFile.h"
#include "setup/SetupRecord.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

constexpr const char* kDefaultDataDirs = "/usr/local/share:/usr/share";

// The folders of $XDG_DATA_DIRS in order, empty entries left out.
std::vector<std::string> systemDataFolders() {
    const char* variable = std::getenv("XDG_DATA_DIRS");
    const std::string_view list =
        variable != nullptr && *variable != '\0' ? variable : kDefaultDataDirs;
    std::vector<std::string> folders;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start)
            folders.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

std::string moduleKey(int n, std::string_view field) {
    return "MODULE" + std::to_string(n) + "_" + std::string(field);
}

// A catalogue's way of saying that an entry is missing, as the older program wrote it.
constexpr int kNoLeadCount = -1;

// leads and description view the catalogue's text, so an Entry must not outlive it. leadCount
// stays 0 when LEADS is missing. A count of -2 is complete but not possible, while -1 counts as
// incomplete.
struct Entry {
    std::optional<std::string_view> leads;
    std::optional<std::string_view> description;
    int leadCount = 0;

    bool complete() const { return leads && description && leadCount != kNoLeadCount; }
    bool possible() const { return leadCount >= 0; }
};

Entry entryOf(const KeyValueText& catalogue, int n) {
    Entry entry{catalogue.getValue(moduleKey(n, "LEADS")),
                catalogue.getValue(moduleKey(n, "DESC"))};
    if (entry.leads)
        entry.leadCount = parseDecimal(*entry.leads);
    return entry;
}

// The precondition is that description is present, which complete() checks. The list text carries
// the capped count, not the stored one.
ModuleCatalogue::Module moduleOf(int n, const Entry& entry) {
    // A count beyond the record's leads is capped.
    const int usedCount = std::min(entry.leadCount, SetupRecord::kMaxLeads);
    return {n, usedCount, std::to_string(usedCount) + " Lead " + std::string(*entry.description)};
}

} // namespace

ModuleCatalogue::ModuleCatalogue(std::string dataFolder)
    : dataFolder(std::move(dataFolder)) {}

std::vector<std::string> ModuleCatalogue::places() const {
    // The working directory comes first, so a Modules.dat there overrides the one in the data
    // folder and any system copy.
    std::vector<std::string> paths{std::string("./") + kFileName, dataFolder + "/" + kFileName};
    for (const std::string& folder : systemDataFolders())
        paths.push_back(folder + "/mirafen/" + kFileName);
    return paths;
}

// Only FileError is treated as "try the next place"; any other exception reaches the caller.
std::optional<ModuleCatalogue::Found> ModuleCatalogue::find() const {
    for (const std::string& path : places()) {
        try {
            return Found{path, readKeyValueFile(path)};
        } catch (const FileError&) {
            // Not there, or not to be read: the next place may have one.
        }
    }
    return std::nullopt;
}

std::optional<std::string> ModuleCatalogue::location() const {
    const auto found = find();
    return found ? std::optional<std::string>(found->path) : std::nullopt;
}

// Each call re-reads the file; when many numbers are needed, read the file once and use lookupIn.
std::optional<ModuleCatalogue::Module> ModuleCatalogue::lookup(int n) const {
    const auto found = find();
    return found ? lookupIn(found->content, n) : std::nullopt;
}

ModuleCatalogue::Listing ModuleCatalogue::listing() const {
    const auto found = find();
    return found ? listingIn(found->content, found->path) : Listing{};
}

std::optional<ModuleCatalogue::Module> ModuleCatalogue::lookupIn(const KeyValueText& catalogue,
                                                                 int n) {
    const Entry entry = entryOf(catalogue, n);
    if (!entry.complete() || !entry.possible())
        return std::nullopt;
    return moduleOf(n, entry);
}

ModuleCatalogue::Listing ModuleCatalogue::listingIn(const KeyValueText& catalogue,
                                                    std::string_view where) {
    Listing listing;
    // Numbering stops at the first incomplete entry, so with entries 1, 2 and 4 only 1 and 2 are
    // listed. A LEADS value that parses to -5 for module 3 adds "Modules.dat: module 3 is left
    // out: MODULE3_LEADS=-5 is no lead count." and the loop goes on to 4.
    for (int n = 1;; ++n) {
        const Entry entry = entryOf(catalogue, n);
        if (!entry.complete())
            return listing;
        if (entry.possible())
            listing.modules.push_back(moduleOf(n, entry));
        else
            listing.leftOut.push_back(std::string(where) + ": module " + std::to_string(n) +
                                      " is left out: " + moduleKey(n, "LEADS") + "=" +
                                      std::string(*entry.leads) + " is no lead count.");
    }
}
