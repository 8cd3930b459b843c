#include "ui/DepartmentStatus.h"

#include "record/DepartmentPages.h"
#include "record/DepartmentQueue.h"
#include "support/LoopbackServer.h"
#include "support/QueuedRows.h"
#include "support/TempDataFolder.h"
#include "support/TestClock.h"
#include "ui/HistoryDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <fstream>
#include <future>
#include <libpq-fe.h>
#include <memory>
#include <unistd.h>

namespace {

class DepartmentStatusTest : public TempDataFolder {
protected:
    void queueRows(const std::string& record, int count) {
        queueNumberedRows(settings, dataFolder, record, count);
    }

    // Runs the event loop until the line says text; bounded only so that a fault fails instead
    // of hanging.
    static void waitForText(const QLabel& line, const QString& text) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return line.text() == text; }, 20000))
            << line.text().toStdString();
    }

    ProgramSettings settings;
};

// The window delivers what waits from its event loop, and its line says how it stands: rows
// refused wait, said in the line; rows delivered leave the queue.
TEST_F(DepartmentStatusTest, TheLineSaysHowTheRecordStandsWhileTheWindowDelivers) {
    queueRows("host=" RECORD_SERVER_FOLDER " user=postgres dbname=nosuch", 3);
    {
        DepartmentStatus refused(nullptr, settings);
        EXPECT_FALSE(refused.isHidden());
        waitForText(refused,
                    "Department's record refused: the department's record refused the connection "
                    "(FATAL:  database \"nosuch\" does not exist): check RECORD= in zenset.sys, "
                    "or ask the record's administrator; 3 row(s) wait");
    }
    EXPECT_EQ(queuedRowCount(departmentQueuePath(settings)), 3u);

    queueRows("host=" RECORD_SERVER_FOLDER " user=postgres dbname=mirafen", 2);
    DepartmentStatus delivering(nullptr, settings);
    waitForText(delivering, "Department's record: up to date");
    EXPECT_EQ(queuedRowCount(departmentQueuePath(settings)), 0u);
}

// Without RECORD the line is hidden and the window reaches for no server.
TEST_F(DepartmentStatusTest, WithoutARecordTheLineIsHidden) {
    settings.establishDataFolder();
    const DepartmentStatus line(nullptr, settings);
    EXPECT_TRUE(line.isHidden());
    EXPECT_TRUE(line.text().isEmpty());
}

// Transfer History shows this computer's rows or, chosen, the department's: every bench's, newest
// first, filtered by serial number on the server.
TEST_F(DepartmentStatusTest, TransferHistoryShowsTheDepartmentsRowsWhenChosen) {
    const std::string database = "window" + std::to_string(::getpid());
    {
        const std::unique_ptr<PGconn, void (*)(PGconn*)> admin(
            PQconnectdb("host=" RECORD_SERVER_FOLDER " user=postgres dbname=postgres"), PQfinish);
        PQclear(PQexec(admin.get(), ("CREATE DATABASE " + database).c_str()));
    }
    queueRows("host=" RECORD_SERVER_FOLDER " user=postgres dbname=" + database, 12);
    {
        DepartmentStatus delivering(nullptr, settings);
        waitForText(delivering, "Department's record: up to date");
    }
    std::filesystem::remove(dataFolder / "history.csv"); // as if they came from another bench

    HistoryDialog dialog(nullptr, settings);
    auto* table = dialog.findChild<QTableView*>("historyTable");
    const auto details = [table] {
        QStringList shown;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            shown << table->model()->index(row, 11).data().toString();
        return shown;
    };
    EXPECT_TRUE(details().isEmpty());
    dialog.findChild<QComboBox*>("recordChoice")->setCurrentIndex(1);
    const QStringList all{"11", "10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return details() == all; }, 20000))
        << details().join(", ").toStdString();
    // Typed one key at a time, the department is asked once typing pauses, and what it answers
    // to the filter as it was midway never shows.
    QTest::keyClicks(dialog.findChild<QLineEdit*>("serialFilter"), "0000002");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return details() == QStringList{"11", "10"};
        },
        20000))
        << details().join(", ").toStdString();
}

// A server that takes the connection and never answers, the window's Transfer History asking
// it: the dialog goes on answering the technician at once (it says that it asks, and takes
// typing in the filter), and says that the server does not answer once the time for an answer
// has passed. The host's name is looked up without the window waiting.
TEST_F(DepartmentStatusTest, AServerThatNeverAnswersLeavesTransferHistoryAnswering) {
    LoopbackServer silent;
    std::ofstream(dataFolder / "zenset.sys", std::ios::binary)
        << "RECORD=host=localhost port=" << silent.port() << " dbname=x\r\n";
    settings.establishDataFolder();
    TestClock clock;
    HistoryDialog dialog(nullptr, settings, clock.function());
    auto* trouble = dialog.findChild<QLabel*>("badLinesText");

    auto accepted = std::async(std::launch::async, [&silent] {
        silent.accept();
        silent.receive(8); // what libpq sends first, once it knows it is connected
    });
    dialog.findChild<QComboBox*>("recordChoice")->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return accepted.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        20000));
    auto* filter = dialog.findChild<QLineEdit*>("serialFilter");
    QTest::keyClicks(filter, "0042");
    EXPECT_EQ(filter->text(), "0042");
    EXPECT_EQ(trouble->text(), "Asking the department's record...");
    // The filter is asked for once typing has paused, still on the one connection.
    auto* model = dialog.findChild<QTableView*>("historyTable")->model();
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    ASSERT_TRUE(reset.wait(20000));
    EXPECT_EQ(trouble->text(), "Asking the department's record...");

    clock.skip(DepartmentPages::kAnswerTime);
    dialog.findChild<EventLoopDriver*>("departmentDriver")->wake();
    EXPECT_EQ(trouble->text(), "The department's rows are not shown: the department's record at "
                               "localhost took the connection but did not answer within 10 s");
}

} // namespace
