/*
 * Sends a setup sheet's PDF to a file or, for "-", to the given stream. The constructor opens the
 * file before any drawing. It first tries to create the file exclusively, so it knows whether it
 * made the file, and otherwise opens an existing one without truncating it. writePdf truncates
 * only when it writes. A file this object created but never wrote is unlinked by the destructor.
 */
#include "sheet/SetupSheetOutput.h"

#include "setup/FileError.h"
#include "setup/FileWrite.h"
#include "sheet/SetupSheetPdf.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

SetupSheetOutput::SetupSheetOutput(std::string path, std::ostream& standardOutput)
    : path(std::move(path))
    , standardOutput(standardOutput) {
    if (this->path == "-")
        return;
    // A file of the same name is written over, keeping its owner and mode.
    fd = ::open(this->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST)
        fd = ::open(this->path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileError::fromErrno(errno, this->path);
}

SetupSheetOutput::~SetupSheetOutput() {
    if (fd < 0)
        return;
    ::close(fd);
    if (created)
        ::unlink(path.c_str());
}

void SetupSheetOutput::write(const SetupSheet& sheet) {
    writePdf(setupSheetPdf(sheet));
}

void SetupSheetOutput::writePdf(const std::string& pdf) {
    if (path == "-") {
        standardOutput << pdf << std::flush;
        return;
    }
    struct stat status {};
    // Only a regular file is truncated; a device or pipe, which ftruncate would refuse, is written
    // as it is.
    if (::fstat(fd, &status) != 0 || (S_ISREG(status.st_mode) && ::ftruncate(fd, 0) != 0))
        throw FileError::fromErrno(errno, path);
    writeAll(fd, pdf, path);
    // fd becomes -1 before close, so the destructor neither closes it again nor unlinks the
    // written file, even when close fails; a second writePdf to a file then fails at fstat.
    const int written = std::exchange(fd, -1);
    if (::close(written) != 0)
        throw FileError::fromErrno(errno, path);
}
