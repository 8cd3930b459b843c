/*
 * Exercises the window's setup-file commands, both by clicking the Load and Save buttons with a
 * path queued in the modal recorder and by calling loadSetupFile, saveSetupFile and openSetupFile
 * directly. The tests check that a save and a load round-trip lead names, skips and radio choices.
 * They check the messages shown for files that cannot be opened, written or taken as a setup. They
 * also check that a failed or refused load leaves the setup, its file path and its changed state
 * as they were. Each test calls startWindow before it touches a widget, and pickModule sets how
 * many lead rows there are.
 */
#include "setup/FileError.h"
#include "setup/KeyValueFile.h"
#include "support/WindowTest.h"
#include "ui/Messages.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QRadioButton>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Adds lookups by object name and the two dialog commands; the path is queued with chooseFile
// before the click because the click opens the file dialog that the recorder answers with it.
class SetupFileCommandsTest : public WindowTest {
protected:
    QRadioButton* radio(const char* name) { return find<QRadioButton>(name); }
    QString pathOf(const char* name) { return QString::fromStdString(workFolder / name); }
    void loadThroughTheDialog(const char* name) {
        modals.chooseFile(pathOf(name));
        button("fileLoadButton")->click();
    }
    void saveThroughTheDialog(const char* name) {
        modals.chooseFile(pathOf(name));
        button("fileSaveButton")->click();
    }
};

// Saves after setting one control of each kind, then sets every one of them otherwise, so that
// only the load can bring each back.
TEST_F(SetupFileCommandsTest, SavesTheWindowAndLoadsItBack) {
    startWindow();
    pickModule(Leads16);
    typeName(1, "Alpha");
    find<QCheckBox>("leadSkip2")->click();
    radio("freq30")->click();
    radio("startupManual")->click();
    saveThroughTheDialog("bench.prp");
    ASSERT_TRUE(std::filesystem::exists(workFolder / "bench.prp"));
    // The file is CRLF-separated KEY=value lines with each lead's name before its skip; lead 2
    // still writes an empty name, and a skip is written as 0 or 1.
    const std::string saved = readFile(workFolder / "bench.prp");
    EXPECT_NE(saved.find("LEADNAME1=Alpha\r\nLEADSKIP1=0\r\nLEADNAME2=\r\nLEADSKIP2=1\r\n"),
              std::string::npos);

    typeName(1, "Other");
    find<QCheckBox>("leadSkip2")->click();
    radio("freq10")->click();
    radio("startupAuto")->click();
    loadThroughTheDialog("bench.prp");

    EXPECT_EQ(leadEdit(1)->text(), "Alpha");
    EXPECT_TRUE(find<QCheckBox>("leadSkip2")->isChecked());
    // A skipped lead's name edit is read-only, so this shows that the skip was loaded and applied
    // to the edit as well as to the check box.
    EXPECT_TRUE(leadEdit(2)->isReadOnly());
    EXPECT_TRUE(radio("freq30")->isChecked());
    EXPECT_FALSE(radio("freq10")->isChecked());
    EXPECT_TRUE(radio("startupManual")->isChecked());
    EXPECT_FALSE(radio("startupAuto")->isChecked());
    // Joined into the failure text, so any unexpected warning is shown rather than only counted.
    EXPECT_TRUE(modals.messages.isEmpty()) << modals.messages.join('|').toStdString();
}

// What is on the screen is the setup as it is typed: the file's Save To, reached with the focus
// still in the edit typed into, saves it, and closing knows it changed.
TEST_F(SetupFileCommandsTest, ANameAndASerialNumberStillBeingTypedAreTheSetups) {
    startWindow();
    pickModule(Leads16);
    typeInto("leadEdit3", "Probe");
    // The typed name marks the setup changed before focus leaves the edit.
    EXPECT_TRUE(window->setupChanged());
    typeInto("serialEdit", "77");
    EXPECT_EQ(window->deviceInfo().serialText, "77");
    typeInto("leadEdit3", "Probe2");
    // The focus stays in leadEdit3, so the save must take "Probe2" without any focus change
    // committing it first.
    ASSERT_TRUE(find<QLineEdit>("leadEdit3")->hasFocus());

    saveThroughTheDialog("typed.prp");

    EXPECT_NE(readFile(workFolder / "typed.prp").find("LEADNAME3=Probe2\r\n"), std::string::npos);
    // A save through the dialog makes the typed setup the saved one.
    EXPECT_FALSE(window->setupChanged());
}

TEST_F(SetupFileCommandsTest, AFileThatCannotBeOpenedIsReportedAndNothingChanges) {
    // FREQUENCY=3 would check freq30 if it were loaded, so freq10 still being checked at the end
    // shows that it was not; the file is also compared against this text to show that no save
    // touched it.
    const std::string content = "FREQUENCY=3\r\nLEADNAME1=Kept\r\n";
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const std::filesystem::path&)> prepare;
        QString message; // %1 is the file's path
        // A path in a folder that is not there never leaves the file dialogs.
        bool throughTheDialogs;
    };
    // Declared before the cases because the first case's prepare captures it by reference; it
    // keeps the file open until the end of the test, so every attempt on it meets the holder.
    std::unique_ptr<KeyValueFile> otherHolder;
    const Case cases[] = {
        {"held by another program", "held.prp",
         [&](const std::filesystem::path& path) {
             writeFile(path, content);
             otherHolder = std::make_unique<KeyValueFile>();
             ASSERT_NO_THROW(otherHolder->open(path, false));
         },
         "A sharing violation occurred while accessing %1.", true},
        {"in a folder that is a file", "plain/inside.prp",
         [&](const std::filesystem::path& path) { writeFile(path.parent_path(), content); },
         "%1 was not found.", false},
    };
    startWindow();
    pickModule(Leads16);
    // All cases share one window; before is taken after prepare, so each case compares only what
    // its own attempts could change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = workFolder / c.file;
        c.prepare(path);
        const SetupRecord before = window->setup();
        modals.messages.clear();

        // Handed over as the dialogs hand them, so that only opening the file can fail.
        for (const bool loading : {true, false}) {
            try {
                if (loading)
                    window->loadSetupFile(path);
                else
                    window->saveSetupFile(path);
                ADD_FAILURE() << "no FileError, loading " << loading;
            } catch (const FileError& error) {
                EXPECT_EQ(fileErrorText(error), c.message.arg(QString::fromStdString(path)));
            }
        }
        // Through the dialogs the same error is shown as a message rather than thrown: one for the
        // load and one for the save.
        if (c.throughTheDialogs) {
            loadThroughTheDialog(c.file);
            saveThroughTheDialog(c.file);
            const QString expected = c.message.arg(QString::fromStdString(path));
            EXPECT_EQ(modals.messages, QStringList({expected, expected}));
            EXPECT_EQ(readFile(path), content);
        }
        EXPECT_EQ(window->setup(), before);
        EXPECT_TRUE(radio("freq10")->isChecked());
    }
}

// Mode 0444 lets the file be read but not written, so the load succeeds and the save is refused
// with access denied, leaving the content as written.
TEST_F(SetupFileCommandsTest, AFileThatMayOnlyBeReadIsLoadedButNotSavedOver) {
    const std::filesystem::path path = workFolder / "readonly.prp";
    const std::string content = "FREQUENCY=3\r\nLEADNAME1=Kept\r\n";
    writeFile(path, content);
    chmod(path.c_str(), 0444);
    startWindow();
    pickModule(Leads16);

    loadThroughTheDialog("readonly.prp");
    EXPECT_EQ(leadEdit(1)->text(), "Kept");
    EXPECT_TRUE(radio("freq30")->isChecked());
    EXPECT_TRUE(modals.messages.isEmpty()) << modals.messages.join('|').toStdString();

    saveThroughTheDialog("readonly.prp");
    EXPECT_EQ(modals.messages, QStringList("Access to " + pathOf("readonly.prp") + " was denied."));
    EXPECT_EQ(readFile(path), content);
}

// On the first showing a path in a missing folder is accepted; the dialog reports it and shows
// again, and the second showing cancels, so shown ends at 2 and nothing is created.
TEST_F(SetupFileCommandsTest, TheSaveDialogRefusesAFolderThatDoesNotExist) {
    startWindow();
    const QString missing = pathOf("missing");
    int shown = 0;
    modals.answer("Save As", [&](QWidget& dialog) {
        // The first time the missing folder is typed; the dialog stays, and is then cancelled.
        if (shown++ == 0) {
            dialog.findChild<QLineEdit*>("fileNameEdit")->setText(missing + "/bench.prp");
            static_cast<QDialog&>(dialog).accept();
        } else {
            static_cast<QDialog&>(dialog).reject();
        }
    });

    button("fileSaveButton")->click();

    EXPECT_EQ(shown, 2);
    EXPECT_EQ(modals.messages, QStringList({missing + " was not found."}));
    EXPECT_FALSE(std::filesystem::exists(workFolder / "missing"));
}

// With SIGXFSZ ignored, a write past the lowered 1024-byte file-size limit fails with an error
// instead of ending the process; the limit is restored straight after the save so later writes are
// not cut short.
TEST_F(SetupFileCommandsTest, AFailedRewriteShowsTheFileErrorWithThePath) {
    startWindow();
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit lowered = saved;
    lowered.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &lowered);
    saveThroughTheDialog("big.prp");
    setrlimit(RLIMIT_FSIZE, &saved);

    ASSERT_EQ(modals.messages.size(), 1);
    // Only the path is checked, not the wording of the failure.
    EXPECT_TRUE(modals.messages.front().contains(pathOf("big.prp")))
        << modals.messages.front().toStdString();
}

// STARTUPMODE=7 is outside the choices, so the first radio, startupAuto, is checked and the setup
// holds 1; FREQUENCY=2 still loads as freq20, so one bad code does not stop the other keys.
TEST_F(SetupFileCommandsTest, ALoadedCodeOutOfRangeShowsTheFirstChoice) {
    writeFile(workFolder / "odd.prp", "STARTUPMODE=7\r\nFREQUENCY=2\r\n");
    startWindow();
    radio("startupManual")->click();
    loadThroughTheDialog("odd.prp");

    EXPECT_TRUE(radio("startupAuto")->isChecked());
    EXPECT_FALSE(radio("startupManual")->isChecked());
    EXPECT_EQ(window->setup().startupMode, 1);
    EXPECT_TRUE(radio("freq20")->isChecked());
}

// A file that holds some setup keys leaves the other fields as they were; one that holds none is
// refused in a warning, chosen in the dialog as named at start-up, and the setup keeps its file.
TEST_F(SetupFileCommandsTest, AFileWithoutASetupKeyIsRefusedAndTheSetupKeepsItsFile) {
    // part.prp holds a single setup key; notes.prp holds none, since COMMPORT is not one and
    // lowercase leadname1 is not taken for LEADNAME1.
    writeFile(workFolder / "part.prp", "LEADNAME1=Part\r\n");
    writeFile(workFolder / "notes.prp", "COMMPORT=3\r\nleadname1=abc\r\n");
    startWindow();
    pickModule(Leads16);
    typeName(2, "Own");
    radio("freq30")->click();
    // Saving first gives the setup a file and a saved state to compare against.
    saveThroughTheDialog("bench.prp");

    loadThroughTheDialog("part.prp");
    EXPECT_EQ(leadEdit(1)->text(), "Part");
    EXPECT_EQ(leadEdit(2)->text(), "Own");
    EXPECT_TRUE(radio("freq30")->isChecked());
    const SetupRecord loaded = window->setup();

    loadThroughTheDialog("notes.prp");
    // The same refusal comes from the dialog and from openSetupFile, hence two identical messages.
    window->openSetupFile(workFolder / "notes.prp");

    const QString refused = pathOf("notes.prp") + " is not a setup file: it holds no setup key.";
    EXPECT_EQ(modals.messages, QStringList({refused, refused}));
    EXPECT_EQ(window->setup(), loaded);
    // The partial load made part.prp the setup's file and its state the saved one; the refused
    // file changes neither.
    EXPECT_EQ(window->setupFilePath(), (workFolder / "part.prp").string());
    EXPECT_FALSE(window->setupChanged());
}

// The first Open starts in the data folder because no Configuration Files folder exists yet; once
// it is created, both Save As and Open start in it.
TEST_F(SetupFileCommandsTest, FileDialogsOfferSetupFilesInTheConfigurationFolderWhenThereIsOne) {
    startWindow();
    QStringList folders;
    for (const char* title : {"Open", "Save As"}) {
        modals.answer(title, [&](QWidget& modal) {
            auto& dialog = dynamic_cast<QFileDialog&>(modal);
            EXPECT_EQ(dialog.nameFilters(),
                      QStringList({"Zentiq Setup Files (*.prp)", "All Files (*)"}));
            EXPECT_EQ(dialog.defaultSuffix(), "prp");
            folders << dialog.directory().absolutePath();
            dialog.reject();
        });
    }
    const QString data = QString::fromStdString(dataFolder);
    button("fileLoadButton")->click();
    std::filesystem::create_directory(dataFolder / "Configuration Files");
    button("fileSaveButton")->click();
    button("fileLoadButton")->click();

    EXPECT_EQ(folders,
              QStringList({data, data + "/Configuration Files", data + "/Configuration Files"}));
}

} // namespace
