/*
 * Tests how ModuleCatalogue turns MODULEn_LEADS and MODULEn_DESC lines into a lead count and a
 * list text of the form "8 Lead Standard", and which Modules.dat it reads. The places searched are
 * the working directory, the data folder, then each XDG_DATA_DIRS folder. Each test writes
 * catalogue files into the TempDataFolder fixture's folders, then asks a freshly built catalogue,
 * so every check sees the files as they stand at that moment. The lookup helper folds "no such
 * module" into lead count -1 with the text "none", so entry cases compare plain values.
 */
#include "config/ModuleCatalogue.h"

#include "support/TempDataFolder.h"

namespace {

class ModuleCatalogueTest : public TempDataFolder {
protected:
    // A new catalogue on every call, so no check reuses what an earlier call read.
    ModuleCatalogue catalogue() const { return ModuleCatalogue(dataFolder); }

    struct Lookup {
        int leadCount;
        std::string listText;
    };

    // No module reads as lead count -1 with no text.
    Lookup lookup(int n) const {
        const std::optional<ModuleCatalogue::Module> module = catalogue().lookup(n);
        if (!module)
            return {-1, "none"};
        // Guards against a lookup that answers with some other module's data, e.g. lookup(4)
        // returning module 1.
        EXPECT_EQ(module->code, n);
        return {module->leadCount, module->listText};
    }
};

// modules() lists 1 and 2 and stops at the missing 3, so module 4 is not listed; lookup(4) still
// finds it, and lookup(3) gives none.
TEST_F(ModuleCatalogueTest, ListEndsAtFirstGapWhileLookupStillFindsLaterModules) {
    writeFile(dataFolder / "Modules.dat", "MODULE1_LEADS=8\r\nMODULE1_DESC=Standard\r\n"
                                          "MODULE2_LEADS=16\r\nMODULE2_DESC=Wide\r\n"
                                          "MODULE4_LEADS=32\r\nMODULE4_DESC=Quad\r\n");

    const std::vector<ModuleCatalogue::Module> modules = catalogue().modules();
    ASSERT_EQ(modules.size(), 2U);
    EXPECT_EQ(modules[0].code, 1);
    EXPECT_EQ(modules[0].leadCount, 8);
    EXPECT_EQ(modules[0].listText, "8 Lead Standard");
    EXPECT_EQ(modules[1].code, 2);
    EXPECT_EQ(modules[1].listText, "16 Lead Wide");

    const Lookup fourth = lookup(4);
    EXPECT_EQ(fourth.leadCount, 32);
    EXPECT_EQ(fourth.listText, "32 Lead Quad");
    EXPECT_EQ(lookup(3).leadCount, -1);
}

// Only -1 is the older program's "no entry": a count below zero otherwise is a fault of that
// entry alone.
TEST_F(ModuleCatalogueTest, AnImpossibleLeadCountLeavesItsEntryOutNamedAndTheRestListed) {
    // Module 2's -5 is left out and named in leftOut, while module 4's -1 is silently no entry.
    // That -1 leaves a gap at 4, so the listing is {1, 3} and stops before 5, yet lookup(5) still
    // gives 32.
    writeFile(dataFolder / "Modules.dat", "MODULE1_LEADS=8\r\nMODULE1_DESC=Standard\r\n"
                                          "MODULE2_LEADS=-5\r\nMODULE2_DESC=Odd\r\n"
                                          "MODULE3_LEADS=16\r\nMODULE3_DESC=Wide\r\n"
                                          "MODULE4_LEADS=-1\r\nMODULE4_DESC=Gone\r\n"
                                          "MODULE5_LEADS=32\r\nMODULE5_DESC=Quad\r\n");

    const ModuleCatalogue::Listing listing = catalogue().listing();
    std::vector<int> codes;
    for (const ModuleCatalogue::Module& module : listing.modules)
        codes.push_back(module.code);
    EXPECT_EQ(codes, (std::vector{1, 3}));
    EXPECT_EQ(listing.leftOut, std::vector<std::string>{
                                   (dataFolder / "Modules.dat").string() +
                                   ": module 2 is left out: MODULE2_LEADS=-5 is no lead count."});
    EXPECT_EQ(lookup(2).leadCount, -1);
    EXPECT_EQ(lookup(5).leadCount, 32);
}

// The working directory's file replaces the data folder's file instead of merging with it: module
// 2 exists only in the data folder's file, yet it is not found.
TEST_F(ModuleCatalogueTest, WorkingDirectoryCatalogueHidesDataFolderCatalogue) {
    writeFile(dataFolder / "Modules.dat", "MODULE1_LEADS=8\r\nMODULE1_DESC=Folder\r\n"
                                          "MODULE2_LEADS=16\r\nMODULE2_DESC=Folder\r\n");
    writeFile(workFolder / "Modules.dat", "MODULE1_LEADS=4\r\nMODULE1_DESC=Local\r\n");

    EXPECT_EQ(lookup(1).listText, "4 Lead Local");
    EXPECT_EQ(lookup(2).leadCount, -1);
    EXPECT_EQ(catalogue().modules().size(), 1U);
}

TEST_F(ModuleCatalogueTest, SystemCataloguesFollowInTheOrderOfXdgDataDirs) {
    const auto first = root / "first";
    const auto second = root / "second";
    // Empty entries name no folder.
    dataDirs.set(":" + first.string() + "::" + second.string() + ":");
    const std::string firstPath = first / "mirafen" / "Modules.dat";
    const std::string secondPath = second / "mirafen" / "Modules.dat";
    EXPECT_EQ(catalogue().places(),
              (std::vector<std::string>{"./Modules.dat", dataFolder / "Modules.dat", firstPath,
                                        secondPath}));
    // No file exists in any place yet, so there is no location.
    EXPECT_FALSE(catalogue().location().has_value());

    struct Step {
        std::filesystem::path written;
        const char* description;
        std::string location;
    };
    // Files are written from the lowest place to the highest, so each new file takes over the
    // lookup and the location moves up one place per step.
    const Step steps[] = {
        {secondPath, "Second", secondPath},
        {firstPath, "First", firstPath},
        {dataFolder / "Modules.dat", "Folder", dataFolder / "Modules.dat"},
        {workFolder / "Modules.dat", "Local", "./Modules.dat"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.description);
        // The XDG folders do not exist until a step writes into them.
        std::filesystem::create_directories(step.written.parent_path());
        writeFile(step.written,
                  std::string("MODULE1_LEADS=8\r\nMODULE1_DESC=") + step.description + "\r\n");
        EXPECT_EQ(lookup(1).listText, std::string("8 Lead ") + step.description);
        // The working directory's file is reported as "./Modules.dat", not as an absolute path.
        EXPECT_EQ(catalogue().location(), step.location);
    }
}

TEST_F(ModuleCatalogueTest, WithoutXdgDataDirsTheSystemFoldersAreLocalThenShare) {
    // nullptr stands for removing the variable; the empty string sets it to nothing. Both must
    // fall back to the same two folders.
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        if (unset)
            dataDirs.set(unset);
        else
            dataDirs.unset();
        const std::vector<std::string> places = catalogue().places();
        // The first two places are always the working directory and the data folder, so only the
        // rest is compared.
        EXPECT_EQ(std::vector<std::string>(places.begin() + 2, places.end()),
                  (std::vector<std::string>{"/usr/local/share/mirafen/Modules.dat",
                                            "/usr/share/mirafen/Modules.dat"}));
    }
}

// The second write is seen because the next catalogue reads the file again.
TEST_F(ModuleCatalogueTest, ChangedCatalogueCountsAtNextLookup) {
    writeFile(dataFolder / "Modules.dat", "MODULE1_LEADS=8\r\nMODULE1_DESC=Old\r\n");
    EXPECT_EQ(lookup(1).listText, "8 Lead Old");

    writeFile(dataFolder / "Modules.dat", "MODULE1_LEADS=24\r\nMODULE1_DESC=New\r\n");
    EXPECT_EQ(lookup(1).listText, "24 Lead New");
}

// Looking up and listing with no catalogue anywhere must not create a Modules.dat in either
// folder.
TEST_F(ModuleCatalogueTest, MissingCatalogueKnowsNoModule) {
    EXPECT_EQ(lookup(1).leadCount, -1);
    EXPECT_TRUE(catalogue().modules().empty());
    EXPECT_FALSE(std::filesystem::exists(dataFolder / "Modules.dat"));
    EXPECT_FALSE(std::filesystem::exists(workFolder / "Modules.dat"));
}

struct EntryCase {
    const char* name;
    const char* content;
    int leadCount;
    const char* listText;
};

class ModuleEntryTest : public ModuleCatalogueTest,
                        public ::testing::WithParamInterface<EntryCase> {};

TEST_P(ModuleEntryTest, ReadsLeadCountAndListText) {
    writeFile(dataFolder / "Modules.dat", GetParam().content);

    const Lookup first = lookup(1);
    EXPECT_EQ(first.leadCount, GetParam().leadCount);
    EXPECT_EQ(first.listText, GetParam().listText);
}

// Each case writes module 1 only. "08" reads as 8; "none" has no digits and reads as 0; 200 is
// capped at 128; a DESC line before its LEADS line and LF line ends both work. A negative count,
// or either half missing, is no entry, and MODULE10 is not taken for module 1.
INSTANTIATE_TEST_SUITE_P(
    Entries, ModuleEntryTest,
    ::testing::Values(
        EntryCase{"LeadingZero", "MODULE1_LEADS=08\r\nMODULE1_DESC=Standard\r\n", 8,
                  "8 Lead Standard"},
        EntryCase{"NoDigitsCountsAsNoLeads", "MODULE1_LEADS=none\r\nMODULE1_DESC=Blank\r\n", 0,
                  "0 Lead Blank"},
        EntryCase{"MoreThanTheRecordHoldsIsCapped", "MODULE1_LEADS=200\r\nMODULE1_DESC=Big\r\n",
                  128, "128 Lead Big"},
        EntryCase{"LastLineWithoutLineEnd", "MODULE1_LEADS=8\r\nMODULE1_DESC=Last Line", 8,
                  "8 Lead Last Line"},
        EntryCase{"LineEndsOfLfAlone", "MODULE1_DESC=Unix\nMODULE1_LEADS=12\n", 12, "12 Lead Unix"},
        EntryCase{"NegativeCountIsNoEntry", "MODULE1_LEADS=-3\r\nMODULE1_DESC=Odd\r\n", -1, "none"},
        EntryCase{"CountWithoutDescriptionIsNoEntry", "MODULE1_LEADS=8\r\n", -1, "none"},
        EntryCase{"DescriptionWithoutCountIsNoEntry", "MODULE1_DESC=Orphan\r\n", -1, "none"},
        EntryCase{"OtherModuleNumberDoesNotMatch", "MODULE10_LEADS=8\r\nMODULE10_DESC=Ten\r\n", -1,
                  "none"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
