#include "record/DepartmentQueue.h"

#include "record/CsvLine.h"
#include "record/RecordFile.h"
#include "setup/Failure.h"
#include "setup/FileWrite.h"
#include "setup/ReplacementFile.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <openssl/rand.h>
#include <optional>
#include <span>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

constexpr std::size_t kLeadingFields = 2; // identity and version
// A line of an older program has no moment it was made; a line now has it after the version.
constexpr std::size_t kOlderFields = kLeadingFields + kTransferColumns.size();
constexpr std::size_t kFields = kOlderFields + 1;
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
// Ends a line a crash cut off, when a row is appended after it: a control character, which no
// row holds, so that the cut line is never taken for a row, however many fields it kept.
constexpr std::string_view kCutMark = "\x18";

// The queue at path, open and locked. An older program took rows out by renaming a new queue
// into place while this waited for the lock; the lock is then on a file no longer there, and
// the path is opened again.
Descriptor lockedQueue(const std::string& path, int flags, int lock, struct stat& opened) {
    while (true) {
        Descriptor file(::open(path.c_str(), flags | O_CLOEXEC, 0644));
        if (file.get() < 0 && errno == ENOENT && (flags & O_CREAT) == 0)
            return file;
        struct stat named {};
        if (file.get() < 0 || !lockFile(file.get(), lock) || ::fstat(file.get(), &opened) != 0)
            failOnFile(path, errno);
        if (::stat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev)
            return file;
    }
}

// How far the queue is confirmed, and its base.
struct QueueState {
    std::uint64_t base = 0;
    std::uint64_t offset = 0;
};

bool lineStartsAt(int fd, std::uint64_t offset) {
    char before = '\n';
    return offset == 0 ||
           (::pread(fd, &before, 1, static_cast<off_t>(offset - 1)) == 1 && before == '\n');
}

// The state beside the queue, as it holds for the queue open as fd: a state of another file
// (the queue was removed or replaced by hand, or by an older program) counts from its start.
QueueState readState(const std::string& statePath, int fd, const struct stat& queue) {
    std::ifstream file(statePath);
    QueueState state;
    ino_t inode = 0;
    if (!(file >> state.base >> state.offset >> inode))
        return {};
    const auto size = static_cast<std::uint64_t>(queue.st_size);
    if (inode != queue.st_ino || state.offset > size || !lineStartsAt(fd, state.offset))
        return {state.base + std::max(state.offset, size), 0};
    return state;
}

void syncFile(int fd, const std::string& path) {
    if (::fsync(fd) != 0)
        failOnFile(path, errno);
}

void writeState(const std::string& statePath, const QueueState& state, const struct stat& queue) {
    ReplacementFile replacement(statePath, statePath);
    writeAll(replacement.descriptor(),
             std::to_string(state.base) + " " + std::to_string(state.offset) + " " +
                 std::to_string(queue.st_ino) + "\n",
             statePath);
    syncFile(replacement.descriptor(), statePath);
    const Descriptor replaced(replacement.replaceTarget());
    const std::string folder = std::filesystem::path(statePath).parent_path().string();
    const Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
}

// The fields of a line that holds a row, as views; empty for a line that holds none.
std::span<const std::string_view>
rowFields(std::string_view line, std::vector<std::string_view>& fields, std::string& scratch) {
    if (line.ends_with(kCutMark) || splitCsvLine(line, fields, scratch) ||
        (fields.size() != kFields && fields.size() != kOlderFields))
        return {};
    return fields;
}

QueuedRow rowOf(std::span<const std::string_view> fields) {
    const std::size_t first = fields.size() - kTransferColumns.size();
    QueuedRow row{std::string(fields[0]), std::string(fields[1]), {}, 0, {}};
    for (std::size_t i = 0; i < kTransferColumns.size(); ++i)
        row.row.*kTransferColumns[i].field = fields[first + i];
    row.made = first == kLeadingFields ? row.row.time : std::string(fields[kLeadingFields]);
    return row;
}

// Calls visit(offset, line, fields) for each whole line of the queue from offset on (the line
// without its line end, the fields of the row it holds, empty when it holds none) until visit
// returns false. Returns the offset after the last line visited; a last line without its line
// end is not visited.
template <typename Visit>
std::uint64_t eachLine(int fd, const std::string& path, std::uint64_t offset, Visit&& visit) {
    std::string pending;
    std::uint64_t pendingAt = offset;
    std::vector<std::string_view> fields;
    std::string scratch;
    std::string block(kReadBlock, '\0');
    std::uint64_t readAt = offset;
    while (true) {
        const ssize_t got = ::pread(fd, block.data(), block.size(), static_cast<off_t>(readAt));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failOnFile(path, errno);
        if (got == 0)
            return pendingAt;
        readAt += static_cast<std::uint64_t>(got);
        pending.append(block.data(), static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end = pending.find('\n'); end != std::string::npos;
             end = pending.find('\n', start)) {
            std::string_view line(pending.data() + start, end - start);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            const std::uint64_t lineAt = pendingAt + start;
            start = end + 1;
            if (!visit(lineAt, line, rowFields(line, fields, scratch)))
                return pendingAt + start;
        }
        pending.erase(0, start);
        pendingAt += start;
    }
}

std::string nowMade() {
    const auto now =
        std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(now));
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    std::array<char, 64> text{};
    std::snprintf(
        text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%06lldZ", utc.tm_year + 1900,
        utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
        static_cast<long long>((now.time_since_epoch() % std::chrono::seconds(1)).count()));
    return text.data();
}

} // namespace

std::string departmentQueuePath(const ProgramSettings& settings) {
    return settings.dataFolder() + "/department-queue.csv";
}

std::string newRowIdentity() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw Failure("no random bytes for a row's identity");
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::array<char, 3> pair{};
        std::snprintf(pair.data(), pair.size(), "%02x", bytes[i]);
        text += (i == 4 || i == 6 || i == 8 || i == 10) ? "-" : "";
        text += pair.data();
    }
    return text;
}

void appendQueuedRow(const std::string& path, QueuedRow row) {
    struct stat status {};
    const Descriptor file = lockedQueue(path, O_RDWR | O_APPEND | O_CREAT, LOCK_EX, status);
    // Made under the lock, so that the queue's order is the order of the moments.
    if (row.made.empty())
        row.made = nowMade();
    std::vector<std::string> fields{row.id, row.version, row.made};
    for (const TransferColumn& column : kTransferColumns)
        fields.push_back(row.row.*column.field);
    std::string line = csvLine(fields) + "\r\n";
    // A line cut off by a crash stays a line of its own, and no row.
    if (!endsLine(file.get(), status.st_size))
        line.insert(0, std::string(kCutMark) + "\r\n");
    writeAll(file.get(), line, path);
    syncFile(file.get(), path);
}

DepartmentQueue::DepartmentQueue(std::string path)
    : queuePath(std::move(path))
    , statePath(std::filesystem::path(queuePath).replace_extension(".state").string())
    , rejected(std::filesystem::path(queuePath).replace_extension().string() + "-rejected.csv") {}

QueuedBatch DepartmentQueue::oldest(std::size_t count) const {
    QueuedBatch batch;
    struct stat status {};
    const Descriptor file = lockedQueue(queuePath, O_RDONLY, LOCK_SH, status);
    if (file.get() < 0 || count == 0)
        return batch;
    const QueueState state = readState(statePath, file.get(), status);
    batch.base = state.base;
    batch.from = state.offset;
    batch.to = eachLine(
        file.get(), queuePath, state.offset,
        [&](std::uint64_t at, std::string_view line, std::span<const std::string_view> fields) {
            if (!fields.empty()) {
                batch.rows.push_back(rowOf(fields));
                batch.rows.back().sequence = state.base + at;
            } else if (!line.empty()) {
                if (line.ends_with(kCutMark))
                    line.remove_suffix(kCutMark.size());
                batch.apart.emplace_back(at, std::string(line));
            }
            return batch.rows.size() < count;
        });
    return batch;
}

std::size_t DepartmentQueue::confirm(const QueuedBatch& batch) {
    struct stat status {};
    const Descriptor file = lockedQueue(queuePath, O_RDWR, LOCK_EX, status);
    if (file.get() < 0)
        return 0;
    const QueueState state = readState(statePath, file.get(), status);
    if (state.base != batch.base || state.offset >= batch.to)
        return 0;
    std::string apart;
    std::size_t setApart = 0;
    for (const auto& [at, line] : batch.apart)
        if (at >= state.offset) {
            apart += line + "\r\n";
            ++setApart;
        }
    if (setApart > 0) {
        const Descriptor kept(
            ::open(rejected.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
        if (kept.get() < 0)
            failOnFile(rejected, errno);
        writeAll(kept.get(), apart, rejected);
        syncFile(kept.get(), rejected);
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const bool sameCount =
        hasCount && countedBase == state.base && countedFrom == batch.from && countedTo >= batch.to;
    if (batch.to >= size) {
        // The state first: a crash before the queue is emptied sends its rows again, which the
        // server keeps once, rather than skipping rows appended to an emptied queue.
        writeState(statePath, {state.base + size, 0}, status);
        if (::ftruncate(file.get(), 0) != 0)
            failOnFile(queuePath, errno);
        syncFile(file.get(), queuePath);
        countedBase = state.base + size;
        countedFrom = countedTo = counted = 0;
        hasCount = true;
    } else {
        writeState(statePath, {state.base, batch.to}, status);
        if (sameCount) {
            counted -= std::min(counted, batch.rows.size());
            countedFrom = batch.to;
        }
    }
    return setApart;
}

std::size_t DepartmentQueue::waiting() {
    struct stat status {};
    const Descriptor file = lockedQueue(queuePath, O_RDONLY, LOCK_SH, status);
    if (file.get() < 0) {
        hasCount = false;
        return 0;
    }
    const QueueState state = readState(statePath, file.get(), status);
    const bool countsOn = hasCount && countedBase == state.base && countedFrom == state.offset &&
                          countedTo <= static_cast<std::uint64_t>(status.st_size);
    if (!countsOn) {
        countedBase = state.base;
        countedFrom = countedTo = state.offset;
        counted = 0;
    }
    countedTo =
        eachLine(file.get(), queuePath, countedTo,
                 [this](std::uint64_t, std::string_view, std::span<const std::string_view> fields) {
                     counted += fields.empty() ? 0 : 1;
                     return true;
                 });
    hasCount = true;
    return counted;
}

std::size_t queuedRowCount(const std::string& path) {
    return DepartmentQueue(path).waiting();
}

std::vector<QueuedRow> queuedRows(const std::string& path) {
    return DepartmentQueue(path).oldest(SIZE_MAX).rows;
}
