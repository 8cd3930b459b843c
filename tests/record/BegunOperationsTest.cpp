/*
 * Tests the folder of begun-operation entries. A BegunOperation keeps an entry for a transfer
 * while it runs, records acknowledged progress and the verifying stage, and removes the entry on
 * end. takeEndedOperations hands back only entries whose program is no longer running, each as an
 * EndedOperation that stays on disk until removed. begunEntryIn parses an entry's text and keeps
 * what it can from a damaged one. The liveness test forks a child that holds an entry, then kills
 * it.
 */
#include "record/BegunOperations.h"

#include "support/TempFolder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class BegunOperationsTest : public TempFolder {
protected:
    std::string begun() const { return folder / "begun"; }

    // The row has no time or user; the taken entry later has both, so BegunOperation fills them
    // in.
    static TransferRow writeRow() {
        TransferRow row;
        row.program = "mirafen-cli";
        row.action = "write";
        row.device = "/dev/ttyUSB0";
        row.serialBefore = "00001001";
        row.serialAfter = "00001002";
        row.setupFile = "/home/tech/ward5.prp";
        return row;
    }

    std::vector<std::filesystem::path> files() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(begun()))
            found.push_back(entry.path().filename());
        return found;
    }
};

// The liveness test: a program that runs holds its entry's lock, and only its end, however it
// came, lets another take the entry.
TEST_F(BegunOperationsTest, AnEntryIsTakenOnlyOnceItsProgramHasEnded) {
    // The pipe tells the parent that the child's entry exists. The child writes its byte only
    // after the entry and its progress are recorded.
    std::array<int, 2> ready{};
    ASSERT_EQ(::pipe(ready.data()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child waits in pause until it is killed. If making the entry throws, it exits
        // without writing, and _exit skips the test framework's exit handlers in the forked copy.
        try {
            BegunOperation operation(begun(), writeRow());
            // 20 of 136 requests answered; this is read back later as the entry's progress.
            operation.acknowledged(20, 136);
            [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
            ::pause();
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(ready[1]);
    char told = 0;
    // If the child failed, its write end closes when it exits, and read returns 0 instead of 1.
    ASSERT_EQ(::read(ready[0], &told, 1), 1) << "the child made no entry";
    ::close(ready[0]);

    // While the child lives, its entry exists but is not offered.
    EXPECT_TRUE(takeEndedOperations(begun()).empty());
    ASSERT_EQ(files().size(), 1U);

    ::kill(child, SIGKILL);
    // SIGKILL gives the child no chance to end its operation, so the entry stays. Reaping the
    // child makes sure it has ended before the next take.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    std::vector<EndedOperation> ended = takeEndedOperations(begun());

    ASSERT_EQ(ended.size(), 1U);
    const BegunEntry& entry = ended[0].entry();
    EXPECT_TRUE(entry.whole);
    EXPECT_EQ(entry.row.serialBefore, "00001001");
    EXPECT_EQ(entry.row.serialAfter, "00001002");
    EXPECT_EQ(entry.row.setupFile, "/home/tech/ward5.prp");
    // Time and user were empty in the row given, so the entry supplied them.
    EXPECT_FALSE(entry.row.time.empty());
    EXPECT_FALSE(entry.row.user.empty());
    ASSERT_TRUE(entry.progress.has_value());
    EXPECT_EQ(entry.progress->answered, 20);
    EXPECT_EQ(entry.progress->requests, 136);
    EXPECT_FALSE(entry.progress->verifying);
    // Taken, it is no other program's to take.
    EXPECT_TRUE(takeEndedOperations(begun()).empty());
    // remove deletes the entry's file. Until then the file stays in the folder but is not offered
    // again.
    ended[0].remove();
    EXPECT_TRUE(files().empty());
}

TEST_F(BegunOperationsTest, AnOperationThatEndsLeavesNoEntryAndOneDroppedMidwayLeavesIts) {
    {
        BegunOperation ended(begun(), writeRow());
        ended.verifying();
        // Ending removes the entry even after verifying has begun.
        ended.end();
    }
    EXPECT_TRUE(files().empty());
    {
        BegunOperation dropped(begun(), writeRow());
        dropped.verifying();
        // While the object lives the entry is held, so it is not offered.
        EXPECT_TRUE(takeEndedOperations(begun()).empty()) << "taken while held";
    }
    // Leaving scope without end keeps the entry, which is now offered with verifying set.
    const std::vector<EndedOperation> ended = takeEndedOperations(begun());
    ASSERT_EQ(ended.size(), 1U);
    EXPECT_TRUE(ended[0].entry().progress->verifying);
}

// An entry that is not whole is still taken, with what it holds, never dropped.
TEST_F(BegunOperationsTest, AnEntryCutShortOrDamagedGivesWhatItHolds) {
    // A complete entry with a comment line and every field, ending with the acknowledged progress
    // and the verifying flag.
    const std::string whole = "# comment\n"
                              "time=2026-12-12T12:40:00+01:00\nprogram=mirafen-cli\naction=write\n"
                              "device=/dev/ttyUSB0\nserial_before=00001001\n"
                              "serial_after=00001002\nmodule=3\nfirmware=1.0\n"
                              "setup_file=/home/tech/ward5.prp\nsetup_sha256=ab12\nuser=tech\n"
                              "host=bench4\nrequests=0000000136\nanswered=0000000037\n"
                              "verifying=0\n";
    // Given as the file's modification time. It becomes the row's time when the entry has no
    // readable time, as in the empty and byte cases.
    const std::string modified = "2026-12-12T13:00:00+01:00";
    struct Case {
        const char* name;
        std::string content;
        bool whole;
        bool progress;
        std::string time;
        std::string serialBefore;
        std::string setupFile;
    };
    // Each cut keeps three characters past its key. Cutting at answered=000 leaves out progress
    // but keeps the row, while cutting at serial_before=000 drops the half-written serial rather
    // than keeping 000. Every case, even the empty one, still reads action write.
    const Case cases[] = {
        {"whole", whole, true, true, "2026-12-12T12:40:00+01:00", "00001001",
         "/home/tech/ward5.prp"},
        {"cut in what was acknowledged", whole.substr(0, whole.find("answered=") + 12), false,
         false, "2026-12-12T12:40:00+01:00", "00001001", "/home/tech/ward5.prp"},
        {"cut in its row", whole.substr(0, whole.find("serial_before=") + 17), false, false,
         "2026-12-12T12:40:00+01:00", "", ""},
        {"empty", "", false, false, modified, "", ""},
        {"bytes that are no text", "time=yesterday\nserial_before=\xFF\x01\n", false, false,
         modified, "\xC3\xBF ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BegunEntry entry = begunEntryIn(c.content, modified);
        EXPECT_EQ(entry.whole, c.whole);
        EXPECT_EQ(entry.progress.has_value(), c.progress);
        EXPECT_EQ(entry.row.time, c.time);
        EXPECT_EQ(entry.row.action, "write");
        EXPECT_EQ(entry.row.serialBefore, c.serialBefore);
        EXPECT_EQ(entry.row.setupFile, c.setupFile);
    }
}

// An entry whose program ended before it was renamed into place belongs to an operation that
// sent nothing: it goes. An empty one may be one being made this moment: it stays.
TEST_F(BegunOperationsTest, AnEntryNeverPutInPlaceIsRemovedNotTaken) {
    // Entries ending in .new were never renamed into place. The one with content is removed; the
    // empty one stays, since its program may still be writing it. Neither is offered.
    std::filesystem::create_directory(begun());
    writeFile(begun() + "/a.new", "time=2026-12-12T12:40:00+01:00\n");
    writeFile(begun() + "/b.new", "");

    EXPECT_TRUE(takeEndedOperations(begun()).empty());
    EXPECT_EQ(files(), std::vector<std::filesystem::path>{"b.new"});
}

} // namespace
