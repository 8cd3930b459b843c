/*
 * Checks that the option groups built on a bare QDialog keep a SetupDocument's record in step with
 * its widgets. The widgets are line edits with up-down controls for the good limit, the poor limit
 * and the shut-off time, and radio groups for frequency, start-up mode, failure limit and failure
 * response. Values go from a widget into the record when an edit loses focus, a spin steps or a
 * radio is clicked, and from the record back into the widgets when the document loads a replaced
 * record. The fixture declares dialog, document and groups in that order, so both exist before
 * groups is built.
 */
#include "ui/OptionGroups.h"

#include "ui/SetupDocument.h"
#include "ui/UpDownControl.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

class OptionGroupsTest : public ::testing::Test {
protected:
    // Looks up a child of the dialog by object name and fails the test, naming the widget, if it
    // is absent; the pointer is still returned, so after such a failure callers get null.
    template <typename Widget> Widget* find(const char* name) {
        auto* widget = dialog.findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit* edit(const char* name) { return find<QLineEdit>(name); }
    QRadioButton* radio(const char* name) { return find<QRadioButton>(name); }

    void enterAndLeave(const char* editName, const QString& text) {
        QLineEdit* target = edit(editName);
        // As typing it leaves it: the edit holds the text and says it was edited.
        target->setText(text);
        // setText does not emit textEdited, so the signal is emitted by hand. The focus-out with a
        // tab reason then makes the edit commit its text the way a user tabbing away would, unlike
        // the popup reason tested below.
        emit target->textEdited(target->text());
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(target, &focusOut);
    }

    // The record replaced as a load replaces it, changed by change.
    void replaceRecord(const std::function<void(SetupRecord& record)>& change) {
        // Copies the current record, applies change to the copy and loads it, so the groups see a
        // whole new record rather than a single field set on the old one.
        SetupRecord replaced = document.record();
        change(replaced);
        document.load(replaced, {});
    }
    const SetupRecord& record() const { return document.record(); }

    QDialog dialog;
    SetupDocument document;
    // Declared after dialog and document so that it is built once both exist and places its
    // widgets in the dialog.
    OptionGroups groups{&dialog, document};
};

// One commit case: the edit and its up-down control by name, the record field as a member pointer,
// the text typed, the text expected after leaving, and the integer stored.
struct CommitCase {
    const char* edit;
    const char* spin;
    std::int32_t SetupRecord::*field;
    QString typed;
    QString shown;
    // Limits are stored in tenths, so 15.0 is stored as 150; the shut-off time is stored as shown.
    std::int32_t stored;
};

TEST_F(OptionGroupsTest, EditsCommitTheNearestAllowedValueWhenTheyLoseTheFocus) {
    const auto good = &SetupRecord::goodLimit;
    const auto poor = &SetupRecord::poorLimit;
    const auto shutOff = &SetupRecord::shutOffTime;
    // Limits keep to 0.1 to 100.0: 2000 gives 1000, while -5, 0.05 and text that reads as no
    // number give the minimum 1, and 15.05 is stored as 150. The shut-off time keeps to 10 to
    // 2550: 65 becomes 60, while 0, an empty text and -20 become 10.
    const CommitCase cases[] = {
        {"goodLimitEdit", "goodLimitSpin", good, "abc", "0.1", 1},
        {"goodLimitEdit", "goodLimitSpin", good, "15.05", "15.0", 150},
        {"goodLimitEdit", "goodLimitSpin", good, "7", "7.0", 70},
        {"goodLimitEdit", "goodLimitSpin", good, "2000", "100.0", 1000},
        {"goodLimitEdit", "goodLimitSpin", good, "-5", "0.1", 1},
        {"goodLimitEdit", "goodLimitSpin", good, "0.05", "0.1", 1},
        {"goodLimitEdit", "goodLimitSpin", good, " 0.3kOhm", "0.3", 3},
        {"goodLimitEdit", "goodLimitSpin", good, "2.5e1", "25.0", 250},
        // Only the first nine characters are read.
        {"goodLimitEdit", "goodLimitSpin", good, "         5", "0.1", 1},
        {"poorLimitEdit", "poorLimitSpin", poor, "abc", "0.1", 1},
        {"poorLimitEdit", "poorLimitSpin", poor, "15.05", "15.0", 150},
        {"poorLimitEdit", "poorLimitSpin", poor, "7", "7.0", 70},
        {"poorLimitEdit", "poorLimitSpin", poor, "2000", "100.0", 1000},
        {"poorLimitEdit", "poorLimitSpin", poor, "-5", "0.1", 1},
        {"shutOffEdit", "shutOffSpin", shutOff, "65", "60", 60},
        {"shutOffEdit", "shutOffSpin", shutOff, "5", "10", 10},
        {"shutOffEdit", "shutOffSpin", shutOff, "3000", "2550", 2550},
        {"shutOffEdit", "shutOffSpin", shutOff, "0", "10", 10},
        {"shutOffEdit", "shutOffSpin", shutOff, "", "10", 10},
        {"shutOffEdit", "shutOffSpin", shutOff, "2550", "2550", 2550},
        {"shutOffEdit", "shutOffSpin", shutOff, "-20", "10", 10},
    };
    // The cases run in order on the same widgets, so each one starts from whatever the case before
    // it left.
    for (const CommitCase& entry : cases) {
        SCOPED_TRACE(std::string(entry.edit) + " '" + entry.typed.toStdString() + "'");
        enterAndLeave(entry.edit, entry.typed);
        EXPECT_EQ(edit(entry.edit)->text(), entry.shown);
        EXPECT_EQ(record().*entry.field, entry.stored);
        // The up-down control's position must equal the stored integer, not the shown text.
        EXPECT_EQ(find<UpDownControl>(entry.spin)->position(), entry.stored);
    }
}

TEST_F(OptionGroupsTest, EditKeepsItsTextWhileItsOwnContextMenuIsOpen) {
    // A focus-out for a popup reason, as when the edit's own context menu opens, must neither
    // rewrite 12. nor commit it. The record keeps its starting good limit of 100, that is 10.0.
    edit("goodLimitEdit")->setText("12.");
    QFocusEvent toMenu(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(edit("goodLimitEdit"), &toMenu);
    EXPECT_EQ(edit("goodLimitEdit")->text(), "12.");
    EXPECT_EQ(record().goodLimit, 100);
}

TEST_F(OptionGroupsTest, ShutOffEditTakesNineDigitsOnly) {
    edit("shutOffEdit")->clear();
    // Letters, the minus sign, the point and the space are refused and digits past the ninth are
    // dropped: from the eleven digits 12345678901 only 123456789 remain.
    QTest::keyClicks(edit("shutOffEdit"), "1a2-3.4 5678901");
    EXPECT_EQ(edit("shutOffEdit")->text(), "123456789");
}

TEST_F(OptionGroupsTest, LimitSpinsStepTheLimitAndRefuseStepsOutOfRange) {
    struct StepCase {
        const char* edit;
        std::int32_t SetupRecord::*field;
        QString start;
        Qt::Key key;
        std::int32_t stored;
        QString shown;
    };
    // Up from 10.0 adds one tenth, giving 101. Up at 100.0 and down at 0.1 change nothing, and
    // down from 0.2 reaches the minimum 1.
    const StepCase cases[] = {
        {"goodLimitEdit", &SetupRecord::goodLimit, "10.0", Qt::Key_Up, 101, "10.1"},
        {"goodLimitEdit", &SetupRecord::goodLimit, "100.0", Qt::Key_Up, 1000, "100.0"},
        {"goodLimitEdit", &SetupRecord::goodLimit, "0.1", Qt::Key_Down, 1, "0.1"},
        {"poorLimitEdit", &SetupRecord::poorLimit, "100.0", Qt::Key_Up, 1000, "100.0"},
        {"poorLimitEdit", &SetupRecord::poorLimit, "0.1", Qt::Key_Down, 1, "0.1"},
        {"poorLimitEdit", &SetupRecord::poorLimit, "0.2", Qt::Key_Down, 1, "0.1"},
    };
    for (const StepCase& entry : cases) {
        SCOPED_TRACE(std::string(entry.edit) + " from " + entry.start.toStdString());
        enterAndLeave(entry.edit, entry.start);
        QTest::keyClick(edit(entry.edit), entry.key);
        EXPECT_EQ(record().*entry.field, entry.stored);
        EXPECT_EQ(edit(entry.edit)->text(), entry.shown);
    }
}

TEST_F(OptionGroupsTest, HeldLimitSpinRefusesALargeStepPastTheEndInsteadOfClamping) {
    std::chrono::milliseconds clock{0};
    auto* spin = find<UpDownControl>("goodLimitSpin");
    // The injected clock reads 0 for the first press and 1500 ms for the repeated one, so the held
    // press takes a large step. From 99.6 that step would pass 100.0, and it is refused, leaving
    // 996 rather than clamping to 1000.
    spin->setClock([&clock] { return clock; });
    enterAndLeave("goodLimitEdit", "99.5");

    QKeyEvent first(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(edit("goodLimitEdit"), &first);
    EXPECT_EQ(record().goodLimit, 996);
    clock = std::chrono::milliseconds{1500};
    // The final true marks this key event as auto-repeated.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(edit("goodLimitEdit"), &held);
    EXPECT_EQ(record().goodLimit, 996);
    EXPECT_EQ(edit("goodLimitEdit")->text(), "99.6");
}

TEST_F(OptionGroupsTest, ShowingTheRecordShowsItsValuesAndMovesTheSpins) {
    // A good limit of 250 tenths shows as 25.0 and a shut-off time of 300 shows as 300; both spins
    // take the stored integers as their positions.
    replaceRecord([](SetupRecord& record) {
        record.goodLimit = 250;
        record.shutOffTime = 300;
    });
    EXPECT_EQ(edit("goodLimitEdit")->text(), "25.0");
    EXPECT_EQ(edit("shutOffEdit")->text(), "300");
    EXPECT_EQ(find<UpDownControl>("goodLimitSpin")->position(), 250);
    EXPECT_EQ(find<UpDownControl>("shutOffSpin")->position(), 300);

    // The spin steps on from the loaded position: one step up from 250 gives 251.
    QTest::keyClick(edit("goodLimitEdit"), Qt::Key_Up);
    EXPECT_EQ(record().goodLimit, 251);
}

TEST_F(OptionGroupsTest, RadioClicksSetTheirCodes) {
    struct ClickCase {
        const char* radio;
        std::uint8_t SetupRecord::*field;
        std::uint8_t code;
    };
    // The codes are 1 to 3 for frequency, 0 to 3 for start-up mode, and 1 or 2 for the failure
    // limit and the failure response.
    const ClickCase cases[] = {
        {"freq20", &SetupRecord::frequency, 2},
        {"freq30", &SetupRecord::frequency, 3},
        {"freq10", &SetupRecord::frequency, 1},
        {"startupLastUsed", &SetupRecord::startupMode, 0},
        {"startupDcOffset", &SetupRecord::startupMode, 3},
        {"startupManual", &SetupRecord::startupMode, 2},
        {"startupAuto", &SetupRecord::startupMode, 1},
        {"failurePoor", &SetupRecord::failureLimit, 2},
        {"failureGood", &SetupRecord::failureLimit, 1},
        {"responseContinue", &SetupRecord::failureResponse, 2},
        {"responseStop", &SetupRecord::failureResponse, 1},
    };
    for (const ClickCase& entry : cases) {
        SCOPED_TRACE(entry.radio);
        radio(entry.radio)->click();
        EXPECT_EQ(record().*entry.field, entry.code);
        EXPECT_TRUE(radio(entry.radio)->isChecked());
    }
    // The two failure pairs are groups of their own.
    EXPECT_TRUE(radio("failureGood")->isChecked());
}

TEST_F(OptionGroupsTest, ShowingAReplacedRecordLeavesExactlyItsChoiceCheckedInEachGroup) {
    replaceRecord([](SetupRecord& record) {
        record.frequency = 3;
        record.startupMode = 0;
        record.failureLimit = 2;
        record.failureResponse = 2;
    });

    const std::vector<std::pair<std::vector<const char*>, const char*>> groupsAndChoices = {
        {{"freq10", "freq20", "freq30"}, "freq30"},
        {{"startupAuto", "startupManual", "startupDcOffset", "startupLastUsed"}, "startupLastUsed"},
        {{"failureGood", "failurePoor"}, "failurePoor"},
        {{"responseStop", "responseContinue"}, "responseContinue"},
    };
    // In every group each button is checked exactly when it is that group's choice.
    for (const auto& [buttons, choice] : groupsAndChoices)
        for (const char* name : buttons)
            EXPECT_EQ(radio(name)->isChecked(), std::string_view(name) == choice) << name;
}

// Loads bring codes among the choices; showing never changes the setup it shows.
TEST_F(OptionGroupsTest, ShowingACodeOutOfRangeChecksNoButtonAndLeavesTheSetup) {
    // Clicking startupManual first gives the group a checked button, which the out-of-range load
    // must then clear.
    radio("startupManual")->click();
    replaceRecord([](SetupRecord& record) { record.startupMode = 7; });
    EXPECT_FALSE(radio("startupAuto")->isChecked());
    EXPECT_FALSE(radio("startupManual")->isChecked());
    // Code 7 matches no button, yet the record keeps it unchanged.
    EXPECT_EQ(record().startupMode, 7);
}

} // namespace
