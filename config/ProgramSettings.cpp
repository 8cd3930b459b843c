/*
 * Reads and writes the program's settings in zenset.sys inside the data folder. Every getter reads
 * the file afresh through storedSettings, so an unreadable file looks like unset values. Every
 * store rewrites the file through KeyValueFile in a single call, and its FileError is left to
 * propagate. establishDataFolder must run before any other call, because settingsPath is built
 * from dataFolder_, which starts empty.
 */
#include "config/ProgramSettings.h"

#include "config/ComPorts.h"
#include "setup/DecimalText.h"
#include "setup/FileError.h"
#include "setup/KeyValueFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <span>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view kCommPortKey = "COMMPORT";
constexpr std::string_view kCommDeviceKey = "COMMDEVICE";
constexpr std::string_view kMinimumSpacingKey = "MINSPACING";
constexpr std::string_view kVerifySavesKey = "VERIFYSAVE";
constexpr std::string_view kDepartmentRecordKey = "RECORD";
constexpr std::string_view kTlsAuthorityKey = "TLSCA";
constexpr std::string_view kTlsCertificateKey = "TLSCERT";
constexpr std::string_view kTlsKeyKey = "TLSKEY";

// HOME wins when it is set and non-empty; otherwise the password database is used. When neither
// gives a folder, the result is empty, and userDataFolder then yields the relative path
// .local/share.
std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return {};
}

std::filesystem::path userDataFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0')
        return data;
    return std::filesystem::path(homeFolder()) / ".local" / "share";
}

// For example, 3 gives "COMMDEVICE3".
std::string commDeviceKey(int comNumber) {
    return std::string(kCommDeviceKey) + std::to_string(comNumber);
}

// zenset.sys as it stands; none when it cannot be read, which reads as no value stored.
std::optional<KeyValueText> storedSettings(const std::string& path) {
    try {
        return readKeyValueFile(path);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

// Stores entries into zenset.sys in one rewrite, keeping every other line.
void storeSettings(const std::string& path, std::span<const KeyValueText::Entry> entries) {
    // Failures from open or setValues are not caught here, so stores report them to their caller.
    KeyValueFile file;
    file.open(path, true);
    file.setValues(entries);
}

} // namespace

void ProgramSettings::establishDataFolder() {
    // With XDG_DATA_HOME unset and HOME=/home/u, this gives /home/u/.local/share/Orvell/Mirafen.
    const std::filesystem::path folder = userDataFolder() / "Orvell" / "Mirafen";
    dataFolder_ = folder.string();
    // A folder that cannot be made shows up later, when a file in it cannot be opened.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
}

std::string ProgramSettings::settingsPath() const {
    return dataFolder_ + "/zenset.sys";
}

std::optional<std::uint8_t> ProgramSettings::readCommPort() const {
    const auto settings = storedSettings(settingsPath());
    return settings ? commPortIn(*settings) : std::nullopt;
}

std::optional<std::uint8_t> ProgramSettings::commPortIn(const KeyValueText& settings) {
    const auto value = settings.getValue(kCommPortKey);
    if (!value)
        return std::nullopt;
    // The cast keeps the low 8 bits, so a value of 258 is read as port 2.
    return static_cast<std::uint8_t>(parseDecimal(*value));
}

KeyValueText::Entry ProgramSettings::commPortEntry(std::uint8_t port) {
    return {std::string(kCommPortKey), std::to_string(port)};
}

void ProgramSettings::storeCommPort(std::uint8_t port) const {
    const KeyValueText::Entry entry = commPortEntry(port);
    storeSettings(settingsPath(), std::span(&entry, 1));
}

std::string ProgramSettings::commDevice(int comNumber) const {
    // COM1 maps to /dev/ttyS0 when no COMMDEVICE1 is stored.
    return boundDevice(comNumber).value_or("/dev/ttyS" + std::to_string(comNumber - 1));
}

std::string ProgramSettings::portDevice(std::uint8_t port) const {
    return commDevice(comNumberOf(port));
}

std::optional<std::string> ProgramSettings::boundDevice(int comNumber) const {
    const auto settings = storedSettings(settingsPath());
    return settings ? boundDeviceIn(*settings, comNumber) : std::nullopt;
}

std::optional<std::string> ProgramSettings::boundDeviceIn(const KeyValueText& settings,
                                                          int comNumber) {
    const auto value = settings.getValue(commDeviceKey(comNumber));
    // Blanks around the path are the file's layout, never part of a device's name.
    const std::string_view device = value ? trimBlanks(*value) : std::string_view();
    if (device.empty())
        return std::nullopt;
    return std::string(device);
}

void ProgramSettings::storeCommDevices(const std::map<int, std::string>& devices) const {
    std::vector<KeyValueText::Entry> entries;
    // All bindings go into one store call, so the file is rewritten once however many COM numbers
    // change.
    for (const auto& [comNumber, path] : devices)
        entries.emplace_back(commDeviceKey(comNumber), path);
    storeSettings(settingsPath(), entries);
}

std::chrono::milliseconds ProgramSettings::minimumSpacing() const {
    const auto settings = storedSettings(settingsPath());
    return settings ? minimumSpacingIn(*settings) : std::chrono::milliseconds(0);
}

std::chrono::milliseconds ProgramSettings::minimumSpacingIn(const KeyValueText& settings) {
    const auto value = settings.getValue(kMinimumSpacingKey);
    if (!value)
        return std::chrono::milliseconds(0);
    // Negative values clamp to zero, so MINSPACING=-50 means no spacing.
    return std::max(std::chrono::milliseconds(parseDecimal(*value)), std::chrono::milliseconds(0));
}

bool ProgramSettings::verifiesSaves() const {
    const auto settings = storedSettings(settingsPath());
    const auto value = settings ? settings->getValue(kVerifySavesKey) : std::nullopt;
    // Any value that parses to a nonzero number turns verification on; an absent key or an
    // unreadable file leaves it off.
    return value && parseDecimal(*value) != 0;
}

void ProgramSettings::storeVerifiesSaves(bool on) const {
    // The stored "1" and "0" are exactly what verifiesSaves parses back.
    const KeyValueText::Entry entry{kVerifySavesKey, on ? "1" : "0"};
    storeSettings(settingsPath(), std::span(&entry, 1));
}

std::optional<std::string> ProgramSettings::departmentRecord() const {
    const auto settings = storedSettings(settingsPath());
    const auto value = settings ? settings->getValue(kDepartmentRecordKey) : std::nullopt;
    if (!value || value->empty())
        return std::nullopt;
    return std::string(*value);
}

TlsFiles ProgramSettings::tlsFiles() const {
    const auto settings = storedSettings(settingsPath());
    // The file is read once and shared by all three keys. std::filesystem's operator/ keeps an
    // absolute value as it is, so /etc/ca.pem stays unchanged, while certs/../ca.pem becomes
    // <dataFolder>/ca.pem. A missing or empty value gives an empty path.
    const auto path = [&](std::string_view key) -> std::string {
        const auto value = settings ? settings->getValue(key) : std::nullopt;
        if (!value || value->empty())
            return {};
        return (std::filesystem::path(dataFolder_) / std::string(*value)).lexically_normal();
    };
    return {path(kTlsAuthorityKey), path(kTlsCertificateKey), path(kTlsKeyKey)};
}
