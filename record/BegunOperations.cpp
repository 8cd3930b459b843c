/*
 * Keeps one durable file per begun operation so that a program that dies midway leaves a trace for
 * the next start. The constructor builds the entry as a .new file, locks it, writes and flushes
 * it, renames it to .begun and flushes the folder. The BegunOperation then holds the exclusive
 * flock for as long as it lives and rewrites only the fixed-width progress lines in place.
 * takeEndedOperations finds entries whose lock it can take, parses each with begunEntryIn and
 * hands them back locked as EndedOperation objects, which remove() deletes once their rows are
 * recorded.
 */
#include "record/BegunOperations.h"

#include "record/DepartmentQueue.h"
#include "record/HistoryTime.h"
#include "record/TransferHistory.h"
#include "record/Utf8Text.h"
#include "setup/Failure.h"
#include "setup/FileWrite.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file moves from the .new name to the .begun name only after its content is flushed, so a
// .begun name always carries written content.
constexpr std::string_view kEntryEnding = ".begun";
constexpr std::string_view kNewEnding = ".new";
// begunEntryIn skips lines starting with '#', so this line is never read back as a key.
constexpr std::string_view kComment =
    "# An operation that changes an instrument, begun and not yet in the record of transfers.\n";
// The same three keys are written by progressText and recognised by begunEntryIn.
constexpr std::string_view kRequestsKey = "requests";
constexpr std::string_view kAnsweredKey = "answered";
constexpr std::string_view kVerifyingKey = "verifying";

// The columns an entry holds: all but what only the operation's end tells.
bool isEntryColumn(const TransferColumn& column) {
    // begunEntryIn counts only these columns when it decides whether an entry is whole.
    return column.field != &TransferRow::result && column.field != &TransferRow::detail;
}

// The counts are zero-padded to ten digits, so each rewrite has the same length:
// requests=0000000136\n and answered=0000000037\n take 20 bytes each, verifying=0\n takes 12, 52
// in all, which fits the 64-byte buffer.
std::string progressText(const SaveProgress& progress) {
    std::array<char, 64> text{};
    const int length =
        std::snprintf(text.data(), text.size(), "%s=%010d\n%s=%010d\n%s=%d\n", kRequestsKey.data(),
                      progress.requests, kAnsweredKey.data(), progress.answered,
                      kVerifyingKey.data(), progress.verifying ? 1 : 0);
    return {text.data(), static_cast<std::size_t>(length)};
}

// Makes what was renamed or removed in folder durable.
void syncFolder(const std::string& folder) {
    // Flushing the folder's own descriptor is what makes a rename or unlink inside it survive a
    // power cut; any failure throws.
    const Descriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0 || ::fsync(opened.get()) != 0)
        failOnFile(folder, errno);
}

// The parent is flushed only when the folder is newly made, so that its name is durable too; a
// folder that already exists is fine, and any other error throws.
void makeFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0755) == 0)
        syncFolder(std::filesystem::path(folder).parent_path());
    else if (errno != EEXIST)
        failOnFile(folder, errno);
}

// Reads from offset 0 with pread, whatever the descriptor's position, and retries when
// interrupted. It stops at end of file or at any other error and returns what it has read so far.
std::string contentOf(int fd) {
    std::string content;
    std::array<char, 4096> buffer{};
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return content;
        content.append(buffer.data(), static_cast<std::size_t>(got));
        at += got;
    }
}

// The whole text must be a number: "0000000037" gives 37, while "37x", an empty text, a negative
// value or one too large for int give none.
std::optional<int> numberIn(std::string_view text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size() || number < 0)
        return std::nullopt;
    return number;
}

// The entry at path, locked, when its program has ended: the lock taken, and the path still
// naming the file locked (another program may have taken and removed it meanwhile).
Descriptor endedEntry(const std::filesystem::path& path) {
    // O_NOFOLLOW refuses a symbolic link, and the non-blocking lock fails while a running program
    // holds the entry. Comparing inode and device after locking shows whether the name still leads
    // to the locked file. On any failure the empty descriptor is returned, which callers skip.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat opened {};
    struct stat named {};
    if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0 ||
        ::fstat(file.get(), &opened) != 0 || ::stat(path.c_str(), &named) != 0 ||
        named.st_ino != opened.st_ino || named.st_dev != opened.st_dev)
        return Descriptor();
    return file;
}

// The file's modification time, to whole seconds, or the present moment when fstat fails.
std::string modifiedText(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return historyTimeText(std::chrono::system_clock::now());
    return historyTimeText(
        std::chrono::system_clock::time_point(std::chrono::seconds(status.st_mtim.tv_sec)));
}

} // namespace

std::string begunOperationsFolder(const ProgramSettings& settings) {
    return settings.dataFolder() + "/begun";
}

// The .new file is created with O_EXCL and locked before anything is written. Until the lock is
// taken the file is empty, which is why takeEndedOperations leaves empty .new files alone.
BegunOperation::BegunOperation(const std::string& folder, const TransferRow& row)
    : folder(folder) {
    makeFolder(folder);
    const std::string name = folder + "/" + newRowIdentity();
    const std::string made = name + std::string(kNewEnding);
    file = Descriptor(::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    // Failures name the folder: the entry's own name says nothing to a user.
    if (file.get() < 0 || !lockFile(file.get(), LOCK_EX))
        failOnFile(folder, errno);
    // Only the entry columns are written, one key=value line each, after the comment line.
    const TransferRow recorded = recordedRow(row);
    std::string content(kComment);
    for (const TransferColumn& column : kTransferColumns)
        if (isEntryColumn(column))
            content.append(column.name).append("=").append(recorded.*column.field).append("\n");
    // The offset where the progress lines start; writeProgress overwrites the file from here.
    progressAt = static_cast<off_t>(content.size());
    content += progressText(progress);
    // On any failure the .new file is unlinked and the failure rethrown. Once the rename has
    // happened there is no .new name left, and the .begun entry stays.
    try {
        writeAll(file.get(), content, folder);
        // Flushing before the rename ensures the .begun name never points at unwritten content.
        if (::fsync(file.get()) != 0)
            failOnFile(folder, errno);
        path = name + std::string(kEntryEnding);
        if (::rename(made.c_str(), path.c_str()) != 0)
            failOnFile(folder, errno);
        // Makes the rename itself durable before the operation's first byte goes out.
        syncFolder(folder);
    } catch (...) {
        ::unlink(made.c_str());
        throw;
    }
}

// The arguments come as answered, then requests; both are stored and written at once.
void BegunOperation::acknowledged(int answered, int requests) {
    progress.answered = answered;
    progress.requests = requests;
    writeProgress();
}

// The fdatasync makes the verifying=1 line outlast a power cut, which acknowledged() does not do
// for the counts.
void BegunOperation::verifying() {
    progress.verifying = true;
    writeProgress();
    ::fdatasync(file.get());
}

// verifying is written as a single digit, so the text keeps the same length as the first write and
// the file never grows or leaves a stale tail.
void BegunOperation::writeProgress() {
    // Of a fixed width, so that it overwrites the last in place. Should it fail, the entry says
    // less than the instrument acknowledged, which is all it can do.
    const std::string text = progressText(progress);
    [[maybe_unused]] const ssize_t written =
        ::pwrite(file.get(), text.data(), text.size(), progressAt);
}

// The folder is flushed only when the unlink worked. The descriptor is released either way.
void BegunOperation::end() {
    if (::unlink(path.c_str()) == 0) {
        try {
            syncFolder(folder);
        } catch (const Failure&) {
            // The entry is gone as far as this program can tell; a power cut might bring it
            // back, and it would be recorded once more.
        }
    }
    file = Descriptor();
}

EndedOperation::EndedOperation(std::string folder, std::string path, Descriptor file,
                               BegunEntry entry)
    : folder(std::move(folder))
    , path_(std::move(path))
    , file(std::move(file))
    , entry_(std::move(entry)) {}

// Unlike end(), a failing unlink or folder flush throws here, so the caller learns the entry is
// still there.
void EndedOperation::remove() {
    if (::unlink(path_.c_str()) != 0)
        failOnFile(path_, errno);
    syncFolder(folder);
    file = Descriptor();
}

// With the error_code form, a folder that cannot be opened yields an empty list instead of
// throwing.
std::vector<EndedOperation> takeEndedOperations(const std::string& folder) {
    std::vector<EndedOperation> ended;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path& path = item.path();
        const std::string name = path.filename().string();
        // Files of any other name in the folder are ignored.
        if (!name.ends_with(kEntryEnding) && !name.ends_with(kNewEnding))
            continue;
        Descriptor file = endedEntry(path);
        // Locked by a running program, or the name no longer leads to the file opened: left alone.
        if (file.get() < 0)
            continue;
        const std::string content = contentOf(file.get());
        // A .new file with content was locked by a program that has since died without renaming
        // it, so no byte went out; the result of its unlink is not checked.
        if (name.ends_with(kNewEnding)) {
            // Its program ended before it was in place. Empty, it may be one being made at
            // this moment, whose program has not locked it yet.
            if (!content.empty())
                ::unlink(path.c_str());
            continue;
        }
        // The modification time stands in for an entry that gives no readable begin time.
        BegunEntry entry = begunEntryIn(content, modifiedText(file.get()));
        ended.emplace_back(folder, path.string(), std::move(file), std::move(entry));
    }
    // Earliest begun first; begunEntryIn has already put the modification time in place of any
    // time it could not parse.
    std::ranges::sort(ended, {}, [](const EndedOperation& operation) {
        return parseHistoryTime(operation.entry().row.time);
    });
    return ended;
}

// Only text ending in a line end is split, so a cut-short last line is never parsed. Example:
// content ending in "answered=0000000037\nverifying=0" loses the verifying line, so progress is
// none and whole is false. For repeated progress keys, the later value wins.
BegunEntry begunEntryIn(std::string_view content, std::string_view modified) {
    BegunEntry entry;
    std::size_t columnsFound = 0;
    std::optional<int> requests;
    std::optional<int> answered;
    std::optional<int> verifying;
    // A last line without its line end was cut short, and is not taken.
    entry.whole = content.empty() || content.ends_with('\n');
    for (std::size_t end = content.find('\n'); end != std::string_view::npos;
         end = content.find('\n')) {
        const std::string_view line = content.substr(0, end);
        content.remove_prefix(end + 1);
        const std::size_t equals = line.find('=');
        if (line.starts_with('#') || equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == kRequestsKey)
            requests = numberIn(value);
        else if (key == kAnsweredKey)
            answered = numberIn(value);
        else if (key == kVerifyingKey)
            verifying = numberIn(value);
        const auto column = std::ranges::find(kTransferColumns, key, &TransferColumn::name);
        if (column != kTransferColumns.end() && isEntryColumn(*column)) {
            // Values are stored in printable UTF-8, as the record holds them.
            entry.row.*column->field = printableUtf8(value, false);
            ++columnsFound;
        }
    }
    // Progress is set only when all three progress lines parsed as numbers.
    if (requests && answered && verifying)
        entry.progress = SaveProgress{*requests, *answered, *verifying != 0};
    const auto columnsWanted = std::ranges::count_if(kTransferColumns, isEntryColumn);
    entry.whole =
        entry.whole && entry.progress && columnsFound == static_cast<std::size_t>(columnsWanted);
    // A missing or unreadable begin time takes the file's modification time.
    if (!parseHistoryTime(entry.row.time))
        entry.row.time = modified;
    // An entry without an action is treated as a write.
    if (entry.row.action.empty())
        entry.row.action = kActionWrite;
    return entry;
}
