/*
 * Drives the main window against a record database made for this test process, in which an
 * approver has approved version 1 of a sample setup for group ward4 and put the served
 * instrument's serial into that group. The window itself reads the record as auditor. SetUp fills
 * the database through libpq, then writes the data folder's settings so the window reaches both
 * the instrument on the port and the record. Each test starts the window, connects the instrument
 * with connectInstrument, and then checks the approved-setup label and the load action. The
 * helpers wait while running the Qt event loop, so the window's own record queries keep moving
 * while a test waits.
 */
#include "record/SetupDigest.h"
#include "setup/SetupFile.h"
#include "support/LoopbackServer.h"
#include "support/SampleSetup.h"
#include "support/ServedInstrument.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <future>
#include <libpq-fe.h>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace {

// Writes each byte as two lowercase hex digits, high half first, so byte 0x4a becomes "4a". This
// lets the setup file's raw bytes go into the SQL text through decode(..., 'hex') without any
// quoting.
std::string hex(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        static constexpr std::string_view kDigits = "0123456789abcdef";
        // The cast to unsigned char keeps bytes above 0x7f from being shifted as negative values,
        // which would index outside the sixteen digits.
        text += kDigits[static_cast<unsigned char>(c) >> 4];
        text += kDigits[static_cast<unsigned char>(c) & 0xf];
    }
    return text;
}

// The window connected to an instrument of a group with an approved setup, asking the record as
// an auditor does, with SELECT alone.
class ApprovedSetupWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The database is named after the process id, so separate test processes each get their
        // own. A nonzero exit from the script stops the test before anything connects.
        ASSERT_EQ(
            std::system(
                (RECORD_SERVER_SCRIPT " database " RECORD_SERVER_FOLDER " " + database).c_str()),
            0);
        const std::unique_ptr<PGconn, void (*)(PGconn*)> approver(
            PQconnectdb(("host=" RECORD_SERVER_FOLDER " user=approver dbname=" + database).c_str()),
            PQfinish);
        // Both inserts go through one PQexec, which runs them as one transaction, so an error in
        // either comes back as the result checked below. The approval stores the setup file's
        // bytes with its digest. The group change adds 00001234, the serial given to the
        // instrument further down, to ward4.
        const std::string statement =
            "INSERT INTO mirafen_approvals (group_name, version, setup, setup_file, "
            "setup_sha256, approver_user, host) VALUES ('ward4', 1, decode('" +
            hex(newSetupFileText(approved)) + "', 'hex'), '/srv/ward4.prp', '" +
            setupDigest(approved) +
            "', 'qm', 'office'); INSERT INTO mirafen_group_changes (serial, group_name, change, "
            "changer_user, host) VALUES ('00001234', 'ward4', 'add', 'qm', 'office')";
        const std::unique_ptr<PGresult, void (*)(PGresult*)> result(
            PQexec(approver.get(), statement.c_str()), PQclear);
        ASSERT_EQ(PQresultStatus(result.get()), PGRES_COMMAND_OK)
            << PQresultErrorMessage(result.get());
        // The first serial port is the port's slave path, and the record is reached as the auditor
        // role.
        writeFile(dataFolder / "zenset.sys",
                  "COMMDEVICE1=" + port.slavePath() + "\r\nCOMMPORT=1\r\nRECORD=host=" +
                      RECORD_SERVER_FOLDER + " user=auditor dbname=" + database + "\r\n");
        // This serial matches the group change inserted above, which is what places the instrument
        // in ward4.
        instrument.setIdentity({"00001234", Leads2, 2, 5});
        modals.answer("Zentiq Transfer", [](QWidget&) {});
    }

    void connectInstrument() {
        // Two poll ticks. Each waits for an answer counted from before its own pollTick, so an
        // answer left over from an earlier tick cannot satisfy the wait; the reply is then read
        // back from the instrument's line.
        for (int tick = 0; tick < 2; ++tick) {
            const int answered = instrument.answeredCount();
            pollTick();
            ASSERT_TRUE(waitUntil([&] { return instrument.answeredCount() > answered; }));
            ASSERT_TRUE(replyRead(instrument.line()));
        }
    }

    // The record answers over a connection the window's loop drives.
    static bool answered(const std::function<bool()>& condition) {
        QElapsedTimer waited;
        waited.start();
        // Events are processed in slices of at most 20 ms for up to 20 seconds. The condition is
        // checked once more after the loop, so one that turns true right at the deadline still
        // passes.
        while (!condition() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }

    // A connection to the record as the owner of its tables.
    std::unique_ptr<PGconn, void (*)(PGconn*)> asOwner() const {
        return {
            PQconnectdb(("host=" RECORD_SERVER_FOLDER " user=owner dbname=" + database).c_str()),
            PQfinish};
    }

    static void run(PGconn* conn, const char* statement) {
        const std::unique_ptr<PGresult, void (*)(PGresult*)> result(PQexec(conn, statement),
                                                                    PQclear);
        // Both plain commands and row-returning statements such as SELECT are accepted. Because
        // this ASSERT sits in a void helper, a failure returns only from the helper, and the
        // calling test goes on.
        ASSERT_TRUE(PQresultStatus(result.get()) == PGRES_COMMAND_OK ||
                    PQresultStatus(result.get()) == PGRES_TUPLES_OK)
            << PQresultErrorMessage(result.get());
    }

    std::string database = "w" + std::to_string(::getpid());
    SetupRecord approved = sampleSetup();
    ServedInstrument instrument{port};
};

TEST_F(ApprovedSetupWindowTest, TheWindowShowsTheGroupOffersItsSetupAndAsksBeforeAnother) {
    // Every save confirmation in this test is answered No, so the first save below must leave the
    // instrument alone.
    modals.answer("Save To", [](QWidget& window) {
        dynamic_cast<QMessageBox&>(window).button(QMessageBox::No)->click();
    });
    startWindow();
    auto* load = window->findChild<QAction*>("loadApprovedAction");
    ASSERT_NE(load, nullptr);
    // The action stays disabled until an instrument is connected and the record has named its
    // group.
    EXPECT_FALSE(load->isEnabled());
    connectInstrument();
    auto* line = find<QLabel>("approvedSetupLabel");
    ASSERT_TRUE(answered([&] { return load->isEnabled(); }));
    EXPECT_EQ(line->text(), "Group ward4, approved version 1: unknown");
    EXPECT_FALSE(line->isHidden());

    // Another setup: asked, and No leaves the instrument untouched.
    const Bytes before = instrument.content(0x80);
    // The content snapshot and the answer count taken here must both be unchanged after the
    // refused save, showing that nothing was sent.
    const int answeredBefore = instrument.answeredCount();
    button("deviceSaveButton")->click();
    // The window's own setup is not the approved one, so saving asks first; exactly one question
    // has been shown.
    ASSERT_EQ(modals.titles.count("Save To"), 1);
    EXPECT_EQ(instrument.answeredCount(), answeredBefore);
    EXPECT_EQ(instrument.content(0x80), before);

    // The approved setup, loaded: written without a question.
    load->trigger();
    // Loading replaces the window's setup with the approved one, compared by digest rather than
    // field by field.
    EXPECT_EQ(setupDigest(window->setup()), setupDigest(approved));
    button("deviceSaveButton")->click();
    // The count is still one, so the approved setup was saved without a question, and the higher
    // answer count shows it was written.
    EXPECT_EQ(modals.titles.count("Save To"), 1);
    EXPECT_GT(instrument.answeredCount(), answeredBefore);
}

// The record's server takes the window's question and does not answer it while the owner holds
// the groups locked: the window goes on answering the technician, the line stays as it is, and
// it appears once the server answers.
TEST_F(ApprovedSetupWindowTest, AServerThatDoesNotAnswerLeavesTheWindowAnswering) {
    // The owner holds an access-exclusive lock inside an open transaction, so the window's read of
    // the group changes waits on the server rather than failing.
    const auto owner = asOwner();
    run(owner.get(), "BEGIN");
    run(owner.get(), "LOCK TABLE mirafen_group_changes IN ACCESS EXCLUSIVE MODE");
    startWindow();
    connectInstrument();
    // Each call opens a fresh owner connection and counts lock requests not yet granted. Any such
    // request is taken as the window's query stuck behind the lock.
    const auto waiting = [&] {
        const std::unique_ptr<PGresult, void (*)(PGresult*)> result(
            PQexec(asOwner().get(), "SELECT count(*) FROM pg_locks WHERE NOT granted"), PQclear);
        return std::string_view(PQgetvalue(result.get(), 0, 0)) != "0";
    };
    ASSERT_TRUE(answered(waiting));

    // Typing into the first lead edit while the query hangs shows the window still handles input.
    QTest::keyClicks(leadEdit(1), "ward");
    EXPECT_TRUE(leadEdit(1)->text().endsWith("ward"));
    auto* line = find<QLabel>("approvedSetupLabel");
    EXPECT_TRUE(line->isHidden());
    EXPECT_FALSE(window->findChild<QAction*>("loadApprovedAction")->isEnabled());

    // Committing ends the transaction and frees the lock, so the window's query finishes and the
    // label appears.
    run(owner.get(), "COMMIT");
    ASSERT_TRUE(answered([&] { return !line->isHidden(); }));
    EXPECT_EQ(line->text(), "Group ward4, approved version 1: unknown");
}

// A server that takes the connection and never answers at all: the window goes on answering.
TEST_F(ApprovedSetupWindowTest, AServerThatNeverAnswersLeavesTheWindowAnswering) {
    // A local listening socket that accepts a connection but never replies. The record setting
    // below points libpq at its port on localhost.
    LoopbackServer silent;
    writeFile(dataFolder / "zenset.sys", "COMMDEVICE1=" + port.slavePath() +
                                             "\r\nCOMMPORT=1\r\nRECORD=host=localhost port=" +
                                             silent.port() + " dbname=x\r\n");
    // Accepting and reading on another thread keeps this thread free to run the window's event
    // loop. The future becomes ready once the window's connection has sent its first bytes.
    auto accepted = std::async(std::launch::async, [&silent] {
        silent.accept();
        silent.receive(8); // what libpq sends first, once it knows it is connected
    });
    startWindow();
    connectInstrument();
    ASSERT_TRUE(answered(
        [&] { return accepted.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));

    // With the server silent from here on, the window must still take typing, keep the label
    // hidden and keep the load action disabled.
    QTest::keyClicks(leadEdit(1), "ward");
    EXPECT_TRUE(leadEdit(1)->text().endsWith("ward"));
    EXPECT_TRUE(find<QLabel>("approvedSetupLabel")->isHidden());
    EXPECT_FALSE(window->findChild<QAction*>("loadApprovedAction")->isEnabled());
}

} // namespace
