/*
 * Finds the example module catalogue that ships with the program and copies it into the data
 * folder. The search places come from the program's folder, and the overload without arguments
 * takes that folder from the running executable. copyExampleCatalogue reads the whole example
 * first, then creates the target exclusively, writes it, syncs it and closes it, removing the
 * half-made file on any failure so a later attempt starts clean.
 */
#include "config/ExampleCatalogue.h"

#include "setup/FileError.h"
#include "setup/FileWrite.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// Binary mode keeps every byte as stored; an open that fails or a read that goes bad is thrown as
// FileError built from errno.
std::string readWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw FileError::fromErrno(errno, path);
    std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        throw FileError::fromErrno(errno, path);
    return content;
}

} // namespace

std::vector<std::string> exampleCataloguePlaces(const std::string& programFolder) {
    return {programFolder + "/examples/Modules.dat",
            programFolder + "/../share/doc/mirafen/examples/Modules.dat"};
}

std::optional<std::string> findExampleCatalogue(const std::string& programFolder) {
    for (const std::string& place : exampleCataloguePlaces(programFolder)) {
        std::error_code error;
        // The error_code overload turns an unreadable place into false, so the search goes on to
        // the next place instead of throwing.
        if (std::filesystem::is_regular_file(place, error))
            return std::filesystem::weakly_canonical(place, error).string();
    }
    return std::nullopt;
}

std::optional<std::string> findExampleCatalogue() {
    std::error_code error;
    // The link names the running program's real file, so a program started through a symlink still
    // finds the examples beside its actual folder.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return findExampleCatalogue(program.parent_path().string());
}

std::string copyExampleCatalogue(const std::string& example, const std::string& dataFolder) {
    const std::string content = readWhole(example);
    const std::string target = dataFolder + "/Modules.dat";
    // O_EXCL makes the open fail when Modules.dat already exists, so a catalogue already there is
    // never overwritten.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        throw FileError::fromErrno(errno, target);
    // O_EXCL guarantees this call created the file, so unlinking on failure removes only its own
    // partial copy.
    try {
        writeAll(fd, content, target);
        if (::fsync(fd) != 0)
            throw FileError::fromErrno(errno, target);
    } catch (const FileError&) {
        ::close(fd);
        ::unlink(target.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        // errno is saved first because unlink may change it.
        const int closeError = errno;
        ::unlink(target.c_str());
        throw FileError::fromErrno(closeError, target);
    }
    return target;
}
