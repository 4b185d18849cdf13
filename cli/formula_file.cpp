/*
 * Reads a formula file into a vector of formulas, one per non-blank line. The file is opened
 * without blocking and must be regular, then read in 64 KiB chunks and split at '\n'. The running
 * byte total is held to kFormulaFileBytes, the line number to kFormulaFileLines and each line to
 * kFormulaLengthLimit, and every failure is thrown as a UsageError naming the path. endLine closes
 * each line and runs once more after end of file, for a last line with no break.
 */
#include "cli/formula_file.h"

#include "cli/command.h"
#include "formula/formula_length.h"
#include "store/posix_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ql::cli {

namespace {

// Opened without waiting (a FIFO would block until a writer came) and refused unless regular.
FileDescriptor openRegularFile(const std::string& path) {
    // open is retried while a signal interrupts it with EINTR.
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw UsageError("cannot read the formula file " + path + ": " + systemReason(errno));
    // The descriptor is held in file before the checks, so file already holds it when fstat or the
    // regular-file test throws.
    FileDescriptor file(fd);
    struct stat status;
    if (::fstat(fd, &status) != 0)
        throw UsageError("cannot read the formula file " + path + ": " + systemReason(errno));
    if (!S_ISREG(status.st_mode))
        throw UsageError("the formula file " + path + " is not a regular file");
    return file;
}

} // namespace

std::vector<std::string> readFormulaFile(const std::string& path) {
    const FileDescriptor file = openRegularFile(path);
    // The MiB figure is kFormulaFileBytes shifted right by 20: 16 << 20 bytes prints as 16.
    const auto tooLarge = [&](const std::string& what) {
        return UsageError("the formula file " + path + " holds more than " + what +
                          " (formula files are limited to " + std::to_string(kFormulaFileLines) +
                          " lines and " + std::to_string(kFormulaFileBytes >> 20) + " MiB)");
    };
    // The bytes read are counted rather than the size the file tells, which may grow meanwhile.
    std::size_t bytes = 0;
    std::vector<std::string> formulas;
    std::string line;
    std::size_t number = 1;
    // number is read when the error is built, so the message names the 1-based line being read at
    // that moment.
    const auto tooLong = [&] {
        return UsageError("the formula on line " + std::to_string(number) + " of " + path +
                          " is longer than the " + std::to_string(kFormulaLengthLimit) +
                          " bytes formulas are limited to");
    };
    // One trailing '\r' is dropped before the length check, so "ab\r" keeps "ab". A line left
    // empty is not kept, but number still advances, so later messages count blank lines too.
    const auto endLine = [&] {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kFormulaLengthLimit)
            throw tooLong();
        if (!line.empty())
            formulas.push_back(std::move(line));
        line.clear();
        ++number;
    };
    char piece[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.get(), piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw UsageError("cannot read the formula file " + path + ": " + systemReason(errno));
        if (got == 0)
            break;
        bytes += static_cast<std::size_t>(got);
        // Checked per chunk before its bytes are scanned, so a file one byte over the bound fails
        // on the chunk that brings it over.
        if (bytes > kFormulaFileBytes)
            throw tooLarge(std::to_string(kFormulaFileBytes) + " bytes");
        // After a file's last permitted line and its '\n', number is one past the bound; reading
        // stops cleanly if no byte follows.
        for (ssize_t i = 0; i < got; ++i) {
            // Any byte of a line past the bound, its line break too.
            if (number > kFormulaFileLines)
                throw tooLarge(std::to_string(kFormulaFileLines) + " lines");
            if (piece[i] == '\n') {
                endLine();
                continue;
            }
            line += piece[i];
            // One byte more for the "\r" of a Windows line break.
            if (line.size() > kFormulaLengthLimit + 1)
                throw tooLong();
        }
    }
    // Closes a last line with no '\n'. After a trailing break the line is empty and nothing is
    // added; this line can still hold one byte over the limit, which endLine's check catches.
    endLine();
    return formulas;
}

} // namespace ql::cli
