/*
 * Checks the setup sheet that the window prints, previews and exports as PDF, comparing the
 * sheet's text with the setup the edits show, including values still being typed. The sheet's
 * title and the file name offered for it name a setup file only while the window's setup equals
 * what that file holds. Editing the setup, saving it under another name or rewriting the file on
 * disk each change that title. Further tests cover the Ctrl+P preview, the export's suggested name
 * and folder, an export that cannot be written, and the context menu's accessible names.
 */
#include "record/SetupDigest.h"
#include "support/PdfText.h"
#include "support/WindowTest.h"
#include "ui/SetupSheetActions.h"

#include <QAccessible>
#include <QFileDialog>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>

namespace {

// The window's setup sheet: printed, previewed and exported, with what the edits hold.
class SetupSheetWindowTest : public WindowTest {
protected:
    // Every test starts with ward4.prp on disk; its GOODLIMIT=50 is the value that typing "5.0"
    // returns to.
    void SetUp() override {
        WindowTest::SetUp();
        writeFile(setupPath, "LEADNAME1=Alpha\r\nFREQUENCY=2\r\nGOODLIMIT=50\r\n");
    }

    const std::filesystem::path setupPath = workFolder / "ward4.prp";
};

// The second lead's name and the good limit are typed but never committed by leaving the edits,
// yet the sheet must carry them.
TEST_F(SetupSheetWindowTest, PrintedSheetHoldsTheSetupWithWhatTheEditsHoldNotYetTaken) {
    startWindow();
    window->openSetupFile(setupPath);
    pickModule(Leads2);
    typeName(2, "Typed");
    typeInto("goodLimitEdit", "7.5");

    const std::string text = printedSheet();

    // ward4.prp does not hold these edits: the sheet does not carry its name.
    EXPECT_EQ(text.rfind("Setup Sheet: unsaved changes ", 0), 0U) << text;
    EXPECT_EQ(text.find("ward4"), std::string::npos) << text;
    // Leads2 gives two lead rows: Alpha from the file and Typed from the edit.
    for (const std::string& expected :
         {std::string("Module 8 \u2013 2 Lead Pair Setup digest"),
          "Setup digest (SHA-256): " + setupDigest(window->setup()),
          std::string("Test Frequency 20 Hz Good Limit 7.5 K Ohms"),
          std::string("Lead Name Skipped 1 Alpha no 2 Typed no Sign-off")})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin: " << text;
    // 7.5 K Ohms is held as 75, in tenths, just as GOODLIMIT=50 stands for 5.0.
    EXPECT_EQ(window->setup().goodLimit, 75);
}

// One sheet state: good limits typed in order, an optional save under another name, an optional
// rewrite of ward4.prp, then the expected title and print file name.
struct SheetStateCase {
    const char* name;
    QStringList goodLimitsTyped;
    const char* savedAs;       // nullptr: not saved
    const char* fileRewritten; // what another program writes into the file; nullptr: nothing
    std::string title;
    QString printedFileName;
};

// Lets the test framework print a case by its name.
void PrintTo(const SheetStateCase& state, std::ostream* out) {
    *out << state.name;
}

class SetupSheetStateTest : public SetupSheetWindowTest,
                            public ::testing::WithParamInterface<SheetStateCase> {
protected:
    // The name Print to File offers: the document's name.
    QString printedDocumentName() {
        // Prints into a fixed file, so only docName, set by printSheet, tells which name it
        // offers.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString((workFolder / "named.pdf").string()));
        window->findChild<SetupSheetActions*>()->printSheet(printer);
        return printer.docName();
    }
};

// The sheet names a setup file only while the setup is the one that file holds.
TEST_P(SetupSheetStateTest, SheetIsTitledWithTheFileThatHoldsTheSetupOrAsUnsavedChanges) {
    // The rewrite comes after the open and the save, so the file no longer holds what was loaded
    // when the sheet is made.
    startWindow();
    window->openSetupFile(setupPath);
    for (const QString& typed : GetParam().goodLimitsTyped)
        typeInto("goodLimitEdit", typed);
    if (GetParam().savedAs != nullptr)
        window->saveSetupFile(workFolder / GetParam().savedAs);
    if (GetParam().fileRewritten != nullptr)
        writeFile(setupPath, GetParam().fileRewritten);

    const std::string text = printedSheet();

    EXPECT_EQ(text.rfind(GetParam().title + " ", 0), 0U) << text;
    EXPECT_EQ(printedDocumentName(), GetParam().printedFileName);
}

// Typing back 5.0 matches GOODLIMIT=50, so ward4.prp is named again; a file rewritten with
// GOODLIMIT=70 no longer holds the setup, and the title then names neither a file nor unsaved
// changes.
INSTANTIATE_TEST_SUITE_P(States, SetupSheetStateTest,
                         ::testing::Values(SheetStateCase{"as loaded",
                                                          {},
                                                          nullptr,
                                                          nullptr,
                                                          "Setup Sheet: ward4.prp",
                                                          "ward4 setup sheet.pdf"},
                                           SheetStateCase{"edited",
                                                          {"7.5"},
                                                          nullptr,
                                                          nullptr,
                                                          "Setup Sheet: unsaved changes",
                                                          "setup sheet (unsaved changes).pdf"},
                                           SheetStateCase{"edited and typed back",
                                                          {"7.5", "5.0"},
                                                          nullptr,
                                                          nullptr,
                                                          "Setup Sheet: ward4.prp",
                                                          "ward4 setup sheet.pdf"},
                                           SheetStateCase{"edited and saved",
                                                          {"7.5"},
                                                          "ward5.prp",
                                                          nullptr,
                                                          "Setup Sheet: ward5.prp",
                                                          "ward5 setup sheet.pdf"},
                                           SheetStateCase{"its file changed since",
                                                          {},
                                                          nullptr,
                                                          "GOODLIMIT=70\r\n",
                                                          "Setup Sheet",
                                                          "setup sheet.pdf"}));

// The answer is registered before the window starts; with 70 lead rows the sheet takes more than
// one page, and Ctrl+P is pressed inside an edit to show that the shortcut still reaches the print
// command.
TEST_F(SetupSheetWindowTest, CtrlPPreviewsEveryPageOfTheSheet) {
    int pages = 0;
    modals.answer("Print Setup Sheet", [&pages](QWidget& preview) {
        pages = preview.findChild<QPrintPreviewWidget*>()->pageCount();
        static_cast<QDialog&>(preview).reject();
    });
    startWindow();
    pickModule(Leads70);
    typeInto("goodLimitEdit", "7.5");

    QTest::keyClick(find<QLineEdit>("goodLimitEdit"), Qt::Key_P, Qt::ControlModifier);

    ASSERT_TRUE(modals.titles.contains("Print Setup Sheet"));
    EXPECT_GE(pages, 2);
}

// The export suggests the setup file's base name and its folder, and accepting writes the sheet
// there with the ward4.prp title.
TEST_F(SetupSheetWindowTest, ExportSuggestsTheSetupsNameBesideItAndWritesTheSheet) {
    QString suggested;
    QString folder;
    modals.answer("Export Setup Sheet as PDF", [&](QWidget& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        suggested = files.findChild<QLineEdit*>("fileNameEdit")->text();
        folder = files.directory().absolutePath();
        static_cast<QDialog&>(files).accept();
    });
    startWindow();
    window->openSetupFile(setupPath);

    pickFromContextMenu(Qt::Key_E);

    EXPECT_EQ(suggested, "ward4 setup sheet.pdf");
    EXPECT_EQ(folder.toStdString(), workFolder.string());
    EXPECT_EQ(pdfText(workFolder / "ward4 setup sheet.pdf").rfind("Setup Sheet: ward4.prp ", 0),
              0U);
    EXPECT_TRUE(modals.messages.isEmpty()) << modals.messages.join('|').toStdString();
}

TEST_F(SetupSheetWindowTest, ExportThatCannotBeWrittenIsReportedWithTheStandardText) {
    // A link into a folder that is gone: the dialog lets it through, the file cannot be made.
    const std::filesystem::path link = workFolder / "sheet.pdf";
    std::filesystem::create_symlink(workFolder / "gone" / "sheet.pdf", link);
    modals.chooseFile(QString::fromStdString(link.string()));
    startWindow();

    pickFromContextMenu(Qt::Key_E);

    // The dialog's standard not-found text names the link path, not the missing target.
    EXPECT_EQ(modals.messages,
              QStringList{QString::fromStdString(link.string()) + " was not found."});
}

// Reads each menu entry's accessible name, and for the print entry its accelerator, which must be
// the platform's Print key sequence in native text.
TEST_F(SetupSheetWindowTest, ContextMenuNamesBothSheetCommandsToAScreenReader) {
    QStringList names;
    QString printKeys;
    startWindow();

    useContextMenu([&](QMenu& menu) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&menu);
        for (int i = 0; i < face->childCount(); ++i) {
            names << face->child(i)->text(QAccessible::Name);
            if (names.last() == "Print Setup Sheet...")
                printKeys = face->child(i)->text(QAccessible::Accelerator);
        }
        menu.close();
    });

    EXPECT_TRUE(names.contains("Print Setup Sheet...")) << names.join('|').toStdString();
    EXPECT_TRUE(names.contains("Export Setup Sheet as PDF...")) << names.join('|').toStdString();
    EXPECT_EQ(printKeys, QKeySequence(QKeySequence::Print).toString(QKeySequence::NativeText));
}

} // namespace
