/*
 * Tests ProgramSettings: where the data folder lands and how the settings file's KEY=value lines
 * are read and rewritten. The data folder lies under XDG_DATA_HOME, or under HOME/.local/share
 * when that is empty, with Orvell/Mirafen appended. The fixture establishes the data folder in
 * SetUp before any other call, so settingsPath() lies in an existing folder that tests write into
 * directly. When the file cannot be opened, reading gives no value while storing throws FileError;
 * storing through a symbolic link changes the file it points at.
 */
#include "config/ProgramSettings.h"

#include "config/ComPorts.h"
#include "setup/FileError.h"
#include "support/TempDataFolder.h"

#include <cstdlib>
#include <functional>
#include <optional>

namespace {

class ProgramSettingsTest : public TempDataFolder {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        // Must come first: settingsPath() and every writeFile in the tests depend on the folder
        // existing.
        settings.establishDataFolder();
    }

    std::filesystem::path settingsFile() const { return settings.settingsPath(); }

    ProgramSettings settings;
};

TEST_F(ProgramSettingsTest, DataFolderIsCreatedWithMissingParents) {
    // Neither "deep" nor "share" exists, so creating the folder must also create its parents.
    dataHome.set(root / "deep" / "share");
    ProgramSettings fresh;
    fresh.establishDataFolder();

    EXPECT_EQ(fresh.dataFolder(), (root / "deep" / "share" / "Orvell" / "Mirafen").string());
    EXPECT_TRUE(std::filesystem::is_directory(fresh.dataFolder()));
}

TEST_F(ProgramSettingsTest, EmptyDataHomeFallsBackToHomeShare) {
    const EnvironmentVariable home{"HOME"};
    home.set(root);
    // An empty XDG_DATA_HOME counts as unset, so HOME/.local/share is used.
    dataHome.set("");
    ProgramSettings fresh;
    fresh.establishDataFolder();

    EXPECT_EQ(fresh.dataFolder(), (root / ".local" / "share" / "Orvell" / "Mirafen").string());
    EXPECT_TRUE(std::filesystem::is_directory(fresh.dataFolder()));
}

TEST_F(ProgramSettingsTest, MissingSettingsFileHoldsNoPortAndIsNotCreatedByReading) {
    EXPECT_FALSE(settings.readCommPort().has_value());
    EXPECT_FALSE(settings.boundDevice(1).has_value());
    // Reading must not create the settings file.
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

struct StoredPortCase {
    const char* name;
    const char* value;
    std::uint8_t port;
};

class StoredPortTest : public ProgramSettingsTest,
                       public ::testing::WithParamInterface<StoredPortCase> {};

// The number's low byte is kept: 258 is 0x102, so 2; "COM2" has no leading digits and reads as 0.
TEST_P(StoredPortTest, TheStoredPortIsTheLowByteOfItsNumber) {
    writeFile(settingsFile(), std::string("COMMPORT=") + GetParam().value + "\r\n");
    EXPECT_EQ(settings.readCommPort(), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Values, StoredPortTest,
                         ::testing::Values(StoredPortCase{"Sixteen", "16", 16},
                                           StoredPortCase{"Zero", "0", 0},
                                           StoredPortCase{"Seventeen", "17", 17},
                                           StoredPortCase{"LowByteOf258", "258", 2},
                                           StoredPortCase{"NoDigits", "COM2", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramSettingsTest, StoringThePortKeepsOtherLines) {
    writeFile(settingsFile(), "FIRST=1\r\nCOMMPORT=3\r\nCOMMPORT7=x\r\nLAST=z\r\n");

    ASSERT_NO_THROW(settings.storeCommPort(12));

    // Only the exact COMMPORT key is replaced; COMMPORT7, the other lines, their order and CRLF
    // line ends stay.
    EXPECT_EQ(readFile(settingsFile()), "FIRST=1\r\nCOMMPORT=12\r\nCOMMPORT7=x\r\nLAST=z\r\n");
    EXPECT_EQ(settings.readCommPort(), 12);
}

TEST_F(ProgramSettingsTest, StoringIntoEmptyFileWritesTheOneLine) {
    // With no settings file, storing creates it holding just the CRLF-ended line.
    ASSERT_NO_THROW(settings.storeCommPort(3));
    EXPECT_EQ(readFile(settingsFile()), "COMMPORT=3\r\n");
}

TEST_F(ProgramSettingsTest, CommDeviceComesFromSettingsOrDefaultsToSerialPort) {
    // The default for COM n is /dev/ttyS(n-1): COM1 gives ttyS0 and COM13 gives ttyS12. An empty
    // or blank-only value falls back to this default as well.
    EXPECT_EQ(settings.commDevice(1), "/dev/ttyS0");

    writeFile(settingsFile(),
              "COMMDEVICE3=/dev/ttyUSB0\r\nCOMMDEVICE4=\r\nCOMMDEVICE5 = /dev/ttyUSB1 \t\r\n"
              "COMMDEVICE6= \r\n");
    EXPECT_EQ(settings.commDevice(3), "/dev/ttyUSB0");
    EXPECT_EQ(settings.commDevice(4), "/dev/ttyS3");
    // Blanks around the value are the file's layout, not the device's name.
    EXPECT_EQ(settings.commDevice(5), "/dev/ttyUSB1");
    EXPECT_EQ(settings.commDevice(6), "/dev/ttyS5");
    EXPECT_EQ(settings.commDevice(13), "/dev/ttyS12");
}

TEST_F(ProgramSettingsTest, TheFilesOfTrustedPortsAreTakenFromTheDataFolderUnlessAbsolute) {
    EXPECT_EQ(settings.tlsFiles(), TlsFiles{});

    writeFile(settingsFile(),
              "TLSCA=/etc/mirafen/ca.pem\r\nTLSCERT=bench-a.pem\r\nTLSKEY=keys/../bench-a.key\r\n");
    const std::string folder = settings.dataFolder();
    // Absolute paths stay as written; relative ones are joined to the data folder and normalised,
    // so "keys/../bench-a.key" becomes folder/bench-a.key.
    EXPECT_EQ(settings.tlsFiles(),
              (TlsFiles{"/etc/mirafen/ca.pem", folder + "/bench-a.pem", folder + "/bench-a.key"}));

    writeFile(settingsFile(), "TLSCA=\r\nTLSCERT=bench-a.pem\r\n");
    // An empty value stays empty rather than becoming the data folder itself.
    EXPECT_EQ(settings.tlsFiles(), (TlsFiles{"", folder + "/bench-a.pem", ""}));
}

TEST_F(ProgramSettingsTest, ASettingsFileThatCannotBeOpenedHoldsNoPortAndTakesNone) {
    // A folder in the settings file's place cannot be opened as a file, even by root.
    std::filesystem::remove(settingsFile());
    std::filesystem::create_directory(settingsFile());

    EXPECT_FALSE(settings.readCommPort().has_value());
    EXPECT_THROW(settings.storeCommPort(5), FileError);
}

TEST_F(ProgramSettingsTest, AStoredPortStandsForItsComNumberAndItsDevice) {
    writeFile(settingsFile(), "COMMDEVICE2=/dev/ttyUSB0\r\n");
    struct Case {
        std::uint8_t stored;
        int comNumber;
        std::string device;
    };
    for (const Case& c :
         {Case{0, 1, "/dev/ttyS0"}, Case{2, 2, "/dev/ttyUSB0"}, Case{16, 16, "/dev/ttyS15"},
          Case{17, 1, "/dev/ttyS0"}, Case{255, 1, "/dev/ttyS0"}}) {
        // Stored values 0, 17 and 255 all stand for COM1, while 2 and 16 keep their numbers. The
        // device follows the COM number, so 2 takes COMMDEVICE2 and 16 defaults to ttyS15.
        EXPECT_EQ(comNumberOf(c.stored), c.comNumber) << int{c.stored};
        EXPECT_EQ(settings.portDevice(c.stored), c.device) << int{c.stored};
    }
}

TEST_F(ProgramSettingsTest, MinimumSpacingIsAWholeNumberOfMillisecondsAndNoneByDefault) {
    using std::chrono::milliseconds;
    EXPECT_EQ(settings.minimumSpacing(), milliseconds(0)) << "no settings file";
    for (const auto& [line, spacing] :
         {std::pair{"", milliseconds(0)}, std::pair{"MINSPACING=35\r\n", milliseconds(35)},
          std::pair{"MINSPACING=-20\r\n", milliseconds(0)},
          std::pair{"MINSPACING=40ms\r\n", milliseconds(40)}}) {
        // The COMMPORT line makes the file exist, so a missing MINSPACING is checked apart from a
        // missing file. A negative value gives 0, and "40ms" reads its leading digits as 40.
        writeFile(settingsFile(), std::string("COMMPORT=1\r\n") + line);
        EXPECT_EQ(settings.minimumSpacing(), spacing) << line;
    }
}

// A zenset.sys kept elsewhere and linked into the data folder stays linked; a link that points
// nowhere is a file error, and storing through it creates nothing.
TEST_F(ProgramSettingsTest, StoringThroughALinkChangesTheFileItPointsAt) {
    const auto kept = root / "kept.sys";
    writeFile(kept, "COMMPORT=3\r\n");
    std::filesystem::create_symlink(kept, settingsFile());

    ASSERT_NO_THROW(settings.storeCommPort(7));
    // Storing rewrites the target's contents and leaves the link in place.
    EXPECT_TRUE(std::filesystem::is_symlink(settingsFile()));
    EXPECT_EQ(readFile(kept), "COMMPORT=7\r\n");
    EXPECT_EQ(settings.readCommPort(), 7);

    std::filesystem::remove(kept);
    // Once the target is gone the link dangles: reading gives no port, and both store calls must
    // throw FileError NotFound for settingsPath() without creating the target.
    EXPECT_FALSE(settings.readCommPort().has_value());
    for (const auto& store : {std::function<void()>([this] { settings.storeCommPort(5); }),
                              std::function<void()>([this] {
                                  settings.storeCommDevices({{2, "/dev/ttyUSB0"}});
                              })}) {
        try {
            store();
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& error) {
            EXPECT_EQ(error.cause(), FileError::Cause::NotFound);
            EXPECT_EQ(error.path(), settings.settingsPath());
        }
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_TRUE(std::filesystem::is_symlink(settingsFile()));
}

} // namespace
