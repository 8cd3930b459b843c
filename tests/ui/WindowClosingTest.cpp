/*
 * Tests how the main window treats Enter and each way of closing while its setup has edits. SetUp
 * answers every message box whose title is the program's file name, recording its text in asked
 * and clicking Yes or No as letEditsGo says. Tests read asked afterwards to count the questions.
 * Each case loops over the closings, with SCOPED_TRACE naming the one that failed.
 */
#include "support/Closings.h"
#include "support/WindowTest.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>

namespace {

// Closing the main window, and what it asks before it drops edits made to the setup.
class WindowClosingTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        const QString program =
            QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        // The box title matched here is the executable's file name without its folder and last
        // suffix.
        modals.answer(program, [this](QWidget& window) {
            auto& box = dynamic_cast<QMessageBox&>(window);
            asked << box.text();
            // Yes lets the edits go and the window close; No keeps both, as the tests below
            // expect.
            box.button(letEditsGo ? QMessageBox::Yes : QMessageBox::No)->click();
        });
    }

    void startActiveWindow() {
        startWindow();
        activate();
    }
    // The ways out: Escape, the close box and the Close button.
    static std::vector<Closing> closings() {
        std::vector<Closing> all = closingsWithoutButtons();
        all.push_back(pressButton("closeButton"));
        return all;
    }

    QStringList asked;
    // Read when each box opens, so a test sets it before the closing that raises the question.
    bool letEditsGo = false;
};

constexpr const char* kQuestion = "The setup has changed since it was last loaded or saved.";

TEST_F(WindowClosingTest, EnterInAnEditCommitsItAndTheWindowStays) {
    struct Case {
        const char* edit;
        QString typed;
        QString shown;
        std::function<bool(const MainWindow&)> taken;
    };
    // The stored value can differ from what is typed: goodLimit "12" is kept as 120 and shown as
    // 12.0, a poorLimit of -3 becomes 1 shown as 0.1, a shut-off of 65 is held to 60, and the
    // serial is padded to eight digits.
    const Case cases[] = {
        {"leadEdit1", "Pump", "Pump",
         [](const MainWindow& w) {
             return w.setup().leadName[1] == "Pump";
         }},
        {"goodLimitEdit", "12", "12.0",
         [](const MainWindow& w) {
             return w.setup().goodLimit == 120;
         }},
        {"poorLimitEdit", "-3", "0.1",
         [](const MainWindow& w) {
             return w.setup().poorLimit == 1;
         }},
        {"shutOffEdit", "65", "60",
         [](const MainWindow& w) {
             return w.setup().shutOffTime == 60;
         }},
        {"serialEdit", "77", "00000077",
         [](const MainWindow& w) {
             return w.deviceInfo().serialText == "00000077";
         }},
    };
    startActiveWindow();
    // Without a module the lead edits stay hidden, as the start-up test checks, so leadEdit1 could
    // take no text.
    pickModule(Leads16);
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.edit);
        typeInto(entry.edit, entry.typed);
        // Both keys are pressed in turn: in a dialog either one can press a default button, and
        // neither may close the window here.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(find<QLineEdit>(entry.edit), key);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(find<QLineEdit>(entry.edit)->hasFocus());
        EXPECT_EQ(find<QLineEdit>(entry.edit)->text(), entry.shown);
        EXPECT_TRUE(entry.taken(*window));
    }
    // Enter only commits, so no edit may have led to a question.
    EXPECT_TRUE(asked.isEmpty()) << asked.join('|').toStdString();
}

TEST_F(WindowClosingTest, ClosingAfterAnEditAsksOnceAndNoKeepsTheWindowAndTheEdit) {
    startActiveWindow();
    for (const Closing& closing : closings()) {
        SCOPED_TRACE(closing.name);
        // The window stays open across closings, so only this closing's questions are counted.
        asked.clear();
        // Typed and not yet committed: the edit still has the focus.
        typeInto("goodLimitEdit", "42");
        // Answering No must still leave the typed text committed: goodLimit becomes 420 and the
        // edit shows 42.0.
        closing.close(*window);
        EXPECT_EQ(asked, QStringList{kQuestion});
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->setup().goodLimit, 420);
        EXPECT_EQ(find<QLineEdit>("goodLimitEdit")->text(), "42.0");
    }
}

TEST_F(WindowClosingTest, YesDropsTheEditsAndCloses) {
    letEditsGo = true;
    for (const Closing& closing : closings()) {
        SCOPED_TRACE(closing.name);
        // Yes closes the window, so each closing needs a fresh one, dropped again by
        // window.reset().
        startActiveWindow();
        asked.clear();
        find<QRadioButton>("freq30")->click();
        closing.close(*window);
        EXPECT_EQ(asked, QStringList{kQuestion});
        EXPECT_FALSE(window->isVisible());
        window.reset();
    }
}

TEST_F(WindowClosingTest, ClosingAsksNothingForASetupAsLastLoadedOrSaved) {
    // Shared by the last two cases: the load case reads the file the save case before it wrote, so
    // their order matters.
    const std::string file = (workFolder / "ward.prp").string();
    struct Case {
        const char* name;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"untouched",
         [] {
         }},
        {"edited back",
         [this] {
             find<QRadioButton>("freq20")->click();
             // Choosing freq10 again must count as no change, so closing compares the setup with
             // the one last loaded or saved.
             find<QRadioButton>("freq10")->click();
         }},
        {"edited, then saved to a file",
         [this, &file] {
             typeName(3, "Valve");
             window->saveSetupFile(file);
         }},
        {"edited, then a file loaded",
         [this, &file] {
             typeInto("poorLimitEdit", "9");
             window->loadSetupFile(file);
         }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        startActiveWindow();
        pickModule(Leads16);
        entry.before();
        // Escape must close at once; any question would land in asked, checked after the loop.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
        window.reset();
    }
    EXPECT_TRUE(asked.isEmpty()) << asked.join('|').toStdString();
}

TEST_F(WindowClosingTest, WhileAProxyHoldsTheProgramClosingOnlyHidesAndAsksNothing) {
    startActiveWindow();
    // Held through every closing, so each one only hides the window without asking.
    const ProgramHeld held;
    for (const Closing& closing : closings()) {
        SCOPED_TRACE(closing.name);
        typeInto("goodLimitEdit", "42");
        closing.close(*window);
        EXPECT_FALSE(window->isVisible());
        // Shown again so the next closing starts from a visible window.
        window->show();
    }
    EXPECT_TRUE(asked.isEmpty()) << asked.join('|').toStdString();
    // The last typed value was kept, not dropped, even though nothing was asked.
    EXPECT_EQ(window->setup().goodLimit, 420);
}

} // namespace
