/*
 * Checks how the main window's lead grid shows a module's leads on pages of 32 rows under a tab
 * bar, how it keeps names and skip states across page and module changes, and how each skip box
 * ties to its name edit, to the All and None buttons and to the setup. Each test starts the
 * window, picks a module, and reads widgets by object name. The 32 rows are reused on every page,
 * so row 3 on the second page stands for lead 35.
 */
#include "support/WindowTest.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QTabBar>

namespace {

// One expected layout per module: the tab captions, how many of the 32 rows the first and last
// pages show, whether the right-hand name heading shows on the first page, and the label of the
// first row on the last page.
struct GridCase {
    WindowTest::Module module;
    QStringList tabs;
    int rowsOnFirstPage;
    bool rightHeadingOnFirstPage;
    int rowsOnLastPage;
    QString firstLabelOnLastPage;
};

class LeadGridTest : public WindowTest {
protected:
    // Counts the visible rows of the current page by their name edits. For each of rows 1 to 32 it
    // also checks that the skip box and the label are shown exactly when the edit is, and reports
    // the row number on a mismatch.
    int shownRows() {
        int shown = 0;
        for (int row = 1; row <= 32; ++row) {
            const bool edit = !leadEdit(row)->isHidden();
            EXPECT_EQ(edit, !find<QCheckBox>(QString("leadSkip%1").arg(row))->isHidden()) << row;
            EXPECT_EQ(edit, !find<QLabel>(QString("leadLabel%1").arg(row))->isHidden()) << row;
            shown += edit ? 1 : 0;
        }
        return shown;
    }
    QCheckBox* skipBox(int row) { return find<QCheckBox>(QString("leadSkip%1").arg(row)); }
};

TEST_F(LeadGridTest, ShowsTheLeadsOfTheModuleInPagesOf32) {
    // The right heading appears only once the first page holds more than 16 rows: 16 leads give
    // false, 17 give true. With 70 leads there are three tabs, and the last one holds 70 - 64 = 6
    // rows starting at lead 65.
    const GridCase cases[] = {
        {Leads16, {"1 - 16"}, 16, false, 16, "Lead:  1"},
        {Leads17, {"1 - 17"}, 17, true, 17, "Lead:  1"},
        {Leads32, {"1 - 32"}, 32, true, 32, "Lead:  1"},
        {Leads33, {"1 - 32", "33 - 33"}, 32, true, 1, "Lead: 33"},
        {Leads70, {"1 - 32", "33 - 64", "65 - 70"}, 32, true, 6, "Lead: 65"},
    };
    startWindow();
    for (const GridCase& grid : cases) {
        SCOPED_TRACE(grid.tabs.join(", ").toStdString());
        // All cases share one window, so each module picked must bring the grid back to its first
        // page.
        pickModule(grid.module);
        auto* tabs = find<QTabBar>("leadTabs");
        QStringList captions;
        for (int index = 0; index < tabs->count(); ++index)
            captions << tabs->tabText(index);
        EXPECT_EQ(captions, grid.tabs);
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_EQ(shownRows(), grid.rowsOnFirstPage);
        EXPECT_FALSE(find<QLabel>("leftNameHeading")->isHidden());
        EXPECT_EQ(!find<QLabel>("rightNameHeading")->isHidden(), grid.rightHeadingOnFirstPage);
        // Row 17 is labelled Lead: 17 on the first page even for a 16-lead module, where that row
        // is hidden.
        EXPECT_EQ(find<QLabel>("leadLabel17")->text(), "Lead: 17");

        showTab(tabs->count() - 1);
        EXPECT_EQ(shownRows(), grid.rowsOnLastPage);
        // Single-digit leads get an extra space after the colon, so Lead:  1 and Lead: 33 have the
        // same width.
        EXPECT_EQ(find<QLabel>("leadLabel1")->text(), grid.firstLabelOnLastPage);
    }
}

TEST_F(LeadGridTest, KeepsANameTypedOnAnotherPageThroughPageChangesAndAll) {
    startWindow();
    pickModule(Leads40);
    // Tab 1 holds leads 33 to 40, so row 3 is lead 35 and row 4 is lead 36, as the setup checks
    // below confirm.
    showTab(1);
    typeName(3, "probe");
    showTab(0);
    EXPECT_EQ(leadEdit(3)->text(), "");
    showTab(1);
    EXPECT_EQ(leadEdit(3)->text(), "probe");

    typeName(4, "next");
    // All skips every lead of the module, including lead 40 on the page shown, and makes the edits
    // read-only. The names typed on both pages stay in the setup.
    button("allButton")->click();
    EXPECT_EQ(leadEdit(4)->text(), "next");
    EXPECT_EQ(window->setup().leadName[35], "probe");
    EXPECT_EQ(window->setup().leadName[36], "next");
    EXPECT_TRUE(window->setup().leadSkip[40]);
    EXPECT_TRUE(leadEdit(4)->isReadOnly());
}

TEST_F(LeadGridTest, SkipBoxesLockTheNameAndDriveAllAndNone) {
    startWindow();
    pickModule(Leads2);
    QPushButton* all = button("allButton");
    QPushButton* none = button("noneButton");
    EXPECT_FALSE(all->isHidden());
    EXPECT_TRUE(none->isChecked());

    struct Step {
        int row;
        bool allChecked;
        bool noneChecked;
    };
    // With two leads, All is checked only when both boxes are and None only when neither is.
    // Skipping 1 clears None, skipping 2 checks All, unskipping 2 clears All again, and unskipping
    // 1 checks None.
    const Step steps[] = {{1, false, false}, {2, true, false}, {2, false, false}, {1, false, true}};
    // Indexed by row, so index 0 is unused; it tracks the expected skip state of rows 1 and 2.
    bool skipped[3] = {false, false, false};
    for (const Step& step : steps) {
        skipBox(step.row)->click();
        skipped[step.row] = !skipped[step.row];
        EXPECT_EQ(leadEdit(step.row)->isReadOnly(), skipped[step.row]) << step.row;
        EXPECT_EQ(skipBox(step.row)->isChecked(), skipped[step.row]) << step.row;
        EXPECT_EQ(all->isChecked(), step.allChecked) << step.row;
        EXPECT_EQ(none->isChecked(), step.noneChecked) << step.row;
    }
}

// A screen reader's toggle changes the box without a click; the setup follows the box all the
// same.
TEST_F(LeadGridTest, ASkipBoxChangesTheSetupHoweverItIsToggled) {
    // Each way toggles row 2 twice, first skipping then unskipping it, and the setup, the
    // read-only state and None must follow both ways alike.
    const std::pair<const char*, std::function<void(QCheckBox*)>> ways[] = {
        {"click",
         [](QCheckBox* box) {
             box->click();
         }},
        {"accessible toggle",
         [](QCheckBox* box) {
             QAccessible::queryAccessibleInterface(box)->actionInterface()->doAction(
                 QAccessibleActionInterface::toggleAction());
         }},
    };
    startWindow();
    pickModule(Leads2);
    for (const auto& [way, toggle] : ways) {
        SCOPED_TRACE(way);
        for (const bool skipped : {true, false}) {
            toggle(skipBox(2));
            EXPECT_EQ(skipBox(2)->isChecked(), skipped);
            EXPECT_EQ(window->setup().leadSkip[2], skipped);
            EXPECT_EQ(leadEdit(2)->isReadOnly(), skipped);
            // Row 1 stays unskipped throughout, so None is checked exactly when row 2 is not
            // skipped.
            EXPECT_EQ(button("noneButton")->isChecked(), !skipped);
        }
    }
}

TEST_F(LeadGridTest, AllAndNoneTouchOnlyTheLeadsOfTheModule) {
    startWindow();
    pickModule(Leads40);
    // Lead 25 is skipped while the module has 40 leads; with only 20 leads after that, All, None
    // and All again must reach leads 1 to 20 only.
    skipBox(25)->click();
    pickModule(Leads20);
    button("allButton")->click();
    button("noneButton")->click();
    button("allButton")->click();

    for (int lead = 1; lead <= 20; ++lead)
        EXPECT_TRUE(window->setup().leadSkip[lead]) << lead;
    EXPECT_FALSE(window->setup().leadSkip[21]);
    EXPECT_TRUE(window->setup().leadSkip[25]);
    pickModule(Leads40);
    EXPECT_FALSE(skipBox(21)->isChecked());
    EXPECT_TRUE(skipBox(25)->isChecked());
    // Back at 40 leads, lead 25 and leads 1 to 20 are skipped but lead 21 is not, so neither All
    // nor None is checked.
    EXPECT_FALSE(button("allButton")->isChecked());
    EXPECT_FALSE(button("noneButton")->isChecked());
}

TEST_F(LeadGridTest, KeepsALongerNameFromAFileThatIsOnlyShown) {
    // Lead 1's name here is ten characters long; clicking All after the load must keep that name
    // whole in the setup.
    writeFile(workFolder / "long.prp", "LEADNAME1=ten chars!\r\n");
    startWindow();
    pickModule(Leads16);
    ASSERT_NO_THROW(window->loadSetupFile("long.prp"));
    button("allButton")->click();
    EXPECT_EQ(window->setup().leadName[1], "ten chars!");
}

} // namespace
