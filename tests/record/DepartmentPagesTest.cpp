#include "record/DepartmentPages.h"

#include "record/DepartmentDelivery.h"
#include "record/DepartmentQueue.h"
#include "setup/PollLoop.h"
#include "support/LoopbackServer.h"
#include "support/QueuedRows.h"
#include "support/TempDataFolder.h"

#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

namespace {

using Clock = Pollable::Clock;

// Bounds every wait only so that a fault shows as a failure instead of a hang.
constexpr auto kLongestWait = std::chrono::seconds(20);

// Drives source from poll(2) until done holds; false when it did not within the longest wait.
bool driveUntil(Pollable& source, const std::function<bool()>& done) {
    Pollable* const sources[]{&source};
    pollUntil(sources, done, Clock::now() + kLongestWait);
    return done();
}

// The detail column of each row of a page, in its order.
std::vector<std::string> details(const DepartmentPage& page) {
    std::vector<std::string> shown;
    for (const TransferRow& row : page.rows)
        shown.push_back(row.detail);
    return shown;
}

// The window's questions to the department's record, on one connection of the server's own.
class DepartmentPagesTest : public TempDataFolder {
protected:
    // A database of this test's own with rows numbered 0 to count - 1, a minute apart, delivered
    // as a bench delivers them.
    void fillRecord(int count) {
        const std::string database = "pages" + std::to_string(::getpid());
        record = "host=" RECORD_SERVER_FOLDER " user=postgres dbname=" + database;
        administer("DROP DATABASE IF EXISTS " + database);
        administer("CREATE DATABASE " + database);
        queueNumberedRows(settings, dataFolder, record, count);
        DepartmentDelivery delivery(record, departmentQueuePath(settings));
        ASSERT_TRUE(driveUntil(
            delivery, [&delivery] { return delivery.atRest() && delivery.waitingRows() == 0; }));
    }

    static void administer(const std::string& statement) {
        const std::unique_ptr<PGconn, void (*)(PGconn*)> admin(
            PQconnectdb("host=" RECORD_SERVER_FOLDER " user=postgres dbname=postgres"), PQfinish);
        PQclear(PQexec(admin.get(), statement.c_str()));
    }

    // Asks and drives the pages until the answer came; the one page answered, checked to be
    // the only one.
    std::optional<DepartmentPage> page(const std::optional<std::string>& after,
                                       const std::string& serial, std::size_t count) {
        pages->ask(Clock::now(), after, serial, count);
        std::vector<DepartmentPage> answered;
        EXPECT_TRUE(driveUntil(*pages, [&] {
            if (auto taken = pages->takePage())
                answered.push_back(std::move(*taken));
            return !pages->asking();
        }));
        if (auto taken = pages->takePage())
            answered.push_back(std::move(*taken));
        EXPECT_LE(answered.size(), 1u) << "an answer to a question replaced came out";
        return answered.empty() ? std::nullopt : std::optional(answered.back());
    }

    ProgramSettings settings;
    std::string record;
    std::unique_ptr<DepartmentPages> pages;
};

// Page after page to the end, each row once, over the one connection kept open; a question
// asked while another waits for its answer replaces it.
TEST_F(DepartmentPagesTest, PagesComeNewestFirstToTheEndOverOneConnection) {
    fillRecord(5);
    pages = std::make_unique<DepartmentPages>(record);
    auto first = page(std::nullopt, "", 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(details(*first), (std::vector<std::string>{"4", "3"}));
    const int socket = pages->descriptor();
    ASSERT_TRUE(first->next);
    auto second = page(first->next, "", 2);
    ASSERT_TRUE(second && second->next);
    EXPECT_EQ(details(*second), (std::vector<std::string>{"2", "1"}));
    auto last = page(second->next, "", 2);
    ASSERT_TRUE(last);
    EXPECT_EQ(details(*last), std::vector<std::string>{"0"});
    EXPECT_FALSE(last->next);
    EXPECT_EQ(pages->descriptor(), socket);

    pages->ask(Clock::now(), std::nullopt, "", 5);
    auto filtered = page(std::nullopt, "0000013", 5);
    ASSERT_TRUE(filtered);
    EXPECT_EQ(details(*filtered), std::vector<std::string>{"3"});
}

// A record that no row has reached yet has no table: it holds no row, and that is no failure.
TEST_F(DepartmentPagesTest, ARecordWithoutRowsAnswersAnEmptyPage) {
    fillRecord(0);
    pages = std::make_unique<DepartmentPages>(record);
    const auto empty = page(std::nullopt, "", 500);
    ASSERT_TRUE(empty) << pages->takeFailure().value_or("");
    EXPECT_TRUE(empty->rows.empty());
    EXPECT_FALSE(empty->next);
}

// The host's name is looked up without waiting and libpq reaches the address found; a server
// that takes the connection and never answers is said to be so once the time for an answer
// has passed, and a name that is not found is said as such.
TEST_F(DepartmentPagesTest, AHostNameIsLookedUpAndAServerThatNeverAnswersIsSaid) {
    LoopbackServer silent;
    pages = std::make_unique<DepartmentPages>("host=localhost port=" + silent.port() + " dbname=x");
    pages->ask(Clock::now(), std::nullopt, "", 500);
    auto accepted = std::async(std::launch::async, [&silent] {
        silent.accept();
        silent.receive(8); // what libpq sends first, once it knows it is connected
    });
    EXPECT_TRUE(driveUntil(*pages, [&accepted] {
        return accepted.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    EXPECT_TRUE(pages->asking());
    pages->timePassed(pages->nextCall());
    EXPECT_FALSE(pages->asking());
    EXPECT_EQ(pages->takeFailure(), "the department's record at localhost took the connection but "
                                    "did not answer within 10 s");

    pages = std::make_unique<DepartmentPages>("host=nosuch.invalid dbname=x");
    pages->ask(Clock::now(), std::nullopt, "", 500);
    EXPECT_TRUE(driveUntil(*pages, [this] { return !pages->asking(); }));
    const std::string failure = pages->takeFailure().value_or("");
    EXPECT_TRUE(failure.starts_with("the department's record could not be reached (could not "
                                    "translate host name \"nosuch.invalid\" to address: "))
        << failure;
}

} // namespace
