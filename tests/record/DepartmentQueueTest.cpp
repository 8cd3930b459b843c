#include "record/DepartmentQueue.h"

#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <regex>

namespace {

class DepartmentQueueTest : public TempFolder {
protected:
    static QueuedRow rowNumbered(int number) {
        QueuedRow queued{newRowIdentity(), "2.0.0.5", {}, 0, {}};
        queued.row.time = "2026-12-11T10:00:00+01:00";
        queued.row.action = "write";
        queued.row.detail = std::to_string(number);
        return queued;
    }

    void append(int from, int to) const {
        for (int number = from; number < to; ++number)
            appendQueuedRow(queue, rowNumbered(number));
    }

    std::vector<std::string> details() const {
        std::vector<std::string> found;
        for (const QueuedRow& row : queuedRows(queue))
            found.push_back(row.row.detail);
        return found;
    }

    void SetUp() override {
        TempFolder::SetUp();
        queue = pathOf("department-queue.csv");
    }

    std::string queue;
};

// A row gets the moment it was queued, to the microsecond in UTC, and a sequence that grows
// with the queue; a line of an older program, without that moment, reads with its time instead.
TEST_F(DepartmentQueueTest, EachRowHasItsMomentAndSequence) {
    writeFile(queue, "6f1c1b4e-0a53-4a55-9a43-6d1e3d1e0001,2.0.0.4,2026-11-02T09:00:00+01:00,"
                     "mirafen,write,,1,1,,,,,ok,old,,\r\n");
    append(0, 3);
    const std::vector<QueuedRow> rows = queuedRows(queue);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].made, "2026-11-02T09:00:00+01:00");
    EXPECT_EQ(rows[0].row.detail, "old");
    for (std::size_t at = 1; at < rows.size(); ++at) {
        EXPECT_TRUE(std::regex_match(rows[at].made,
                                     std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)")))
            << rows[at].made;
        EXPECT_GT(rows[at].sequence, rows[at - 1].sequence);
    }
    EXPECT_LE(rows[1].made, rows[2].made);
}

// A confirmed statement moves an offset and leaves the queue's bytes alone; once all is
// confirmed the queue is emptied, and a delivery that read before that confirms nothing of what
// came after; sequences go on growing.
TEST_F(DepartmentQueueTest, ConfirmingMovesAnOffsetAndAnEmptiedQueueStartsAnew) {
    append(0, 5);
    const std::string before = readFile(queue);
    DepartmentQueue delivery(queue);
    DepartmentQueue late(queue);
    const QueuedBatch lateBatch = late.oldest(10);
    const QueuedBatch first = delivery.oldest(2);
    ASSERT_EQ(first.rows.size(), 2u);
    delivery.confirm(first);
    EXPECT_EQ(readFile(queue), before);
    EXPECT_EQ(details(), (std::vector<std::string>{"2", "3", "4"}));

    const QueuedBatch rest = delivery.oldest(10);
    delivery.confirm(rest);
    EXPECT_EQ(readFile(queue), "");
    append(5, 7);
    late.confirm(lateBatch);
    EXPECT_EQ(details(), (std::vector<std::string>{"5", "6"}));
    EXPECT_GT(queuedRows(queue).front().sequence, rest.rows.back().sequence);
}

// The count of waiting rows follows appends and confirms, its own and another delivery's.
TEST_F(DepartmentQueueTest, TheCountFollowsAppendsAndConfirms) {
    append(0, 5);
    DepartmentQueue counting(queue);
    EXPECT_EQ(counting.waiting(), 5u);
    counting.confirm(counting.oldest(2));
    EXPECT_EQ(counting.waiting(), 3u);
    append(5, 6);
    EXPECT_EQ(counting.waiting(), 4u);
    DepartmentQueue other(queue);
    other.confirm(other.oldest(1));
    EXPECT_EQ(counting.waiting(), 3u);
    other.confirm(other.oldest(10));
    EXPECT_EQ(counting.waiting(), 0u);
    append(6, 7);
    EXPECT_EQ(counting.waiting(), 1u);
}

// A queue replaced behind the state's back (by hand, or by an older program's rewrite) is read
// from its start: its rows are sent again rather than skipped.
TEST_F(DepartmentQueueTest, AQueueReplacedIsReadFromItsStart) {
    append(0, 4);
    DepartmentQueue delivery(queue);
    delivery.confirm(delivery.oldest(2));
    const std::string replacement = pathOf("replacement.csv");
    writeFile(replacement, readFile(queue));
    std::filesystem::rename(replacement, queue);
    EXPECT_EQ(details(), (std::vector<std::string>{"0", "1", "2", "3"}));
}

} // namespace
