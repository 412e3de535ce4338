/*
 * Writes files through the system's own handles, in a Windows half and a POSIX half with the same
 * contract. open, write and write_at return false on failure and leave the cause in reason_
 * through failed(). write adds at the end wherever the last write_at went, and both loop until all
 * bytes are out or an error stops them, so part of a block may be in the file after a failure.
 * Each object owns its handle, and close or a move from it marks it as having none.
 */
#include "sim_file.h"

#include <system_error>
#include <utility>

#if defined(_WIN32)
#include "wide_text.h"

#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace daqmxsim {

SimFile &SimFile::operator=(SimFile &&other) noexcept
{
    // Without this test, a self-move would close the file it is meant to keep.
    if (this != &other) {
        close();
        take(other);
    }
    return *this;
}

#if defined(_WIN32)

namespace {

std::string system_message(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD size = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string message = text ? utf8_from_wide(text, size) : std::string();
    // FormatMessageW allocated the text; LocalFree accepts null when it did not.
    LocalFree(text);
    // The system's sentence ends in ".\r\n"; the error text adds its own.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.' ||
                                message.back() == ' '))
        message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(code) : message;
}

}  // namespace

bool SimFile::failed()
{
    // The code is read before anything else, as another system call could replace it.
    reason_ = system_message(GetLastError());
    return false;
}

bool SimFile::open(const std::string &path, Mode mode)
{
    // The old file is closed even if the new one then fails to open.
    close();
    std::wstring wide;
    if (!wide_from_utf8(path, wide)) {
        reason_ = "the path is not valid UTF-8";
        return false;
    }
    // No security attributes: the handle is not inherited. Others may read
    // the file while it is open, and remove it.
    const bool append = mode == Mode::Append;
    HANDLE handle = CreateFileW(wide.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW fails with INVALID_HANDLE_VALUE, not null, while null is what marks this object
    // as closed.
    if (handle == INVALID_HANDLE_VALUE)
        return failed();
    handle_ = handle;
    return true;
}

bool SimFile::is_open() const { return handle_ != nullptr; }

void SimFile::close()
{
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

void SimFile::take(SimFile &other) noexcept
{
    // The object must hold no file at this point, or its handle would be lost; the other one is
    // left closed.
    handle_ = std::exchange(other.handle_, nullptr);
    reason_ = std::move(other.reason_);
}

namespace {

bool write_all(HANDLE handle, const void *data, std::size_t size)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        // WriteFile takes a 32-bit count, so a larger block goes in pieces of at most 1 GiB: 2.5
        // GiB makes two full ones and a half.
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        // A success with 0 bytes written would otherwise repeat this loop for ever.
        if (!WriteFile(handle, bytes, chunk, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}

bool seek(HANDLE handle, std::uint64_t offset, DWORD from)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle, to, nullptr, from) != 0;
}

}  // namespace

bool SimFile::write(const void *data, std::size_t size)
{
    const HANDLE handle = static_cast<HANDLE>(handle_);
    return (seek(handle, 0, FILE_END) && write_all(handle, data, size)) || failed();
}

bool SimFile::write_at(std::uint64_t offset, const void *data, std::size_t size)
{
    const HANDLE handle = static_cast<HANDLE>(handle_);
    return (seek(handle, offset, FILE_BEGIN) && write_all(handle, data, size)) || failed();
}

#else

bool SimFile::failed()
{
    reason_ = std::generic_category().message(errno);
    return false;
}

bool SimFile::open(const std::string &path, Mode mode)
{
    close();
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    int fd;
    do
        fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return failed();
    // With descriptor 1 closed, for instance, the open could return 1, and the host's standard
    // output would land in this file. The duplicate is numbered 3 or higher.
    if (fd <= STDERR_FILENO) {
        // A standard stream was closed: keep its number free for the host.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        // The close below may change errno, so the cause of a failed duplicate is kept across it.
        const int error = errno;
        ::close(fd);
        if (moved < 0) {
            errno = error;
            return failed();
        }
        fd = moved;
    }
    fd_ = fd;
    return true;
}

bool SimFile::is_open() const { return fd_ >= 0; }

void SimFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void SimFile::take(SimFile &other) noexcept
{
    fd_ = std::exchange(other.fd_, -1);
    reason_ = std::move(other.reason_);
}

namespace {

// Writes at `offset`, or at the end when it is negative.
bool write_all(int fd, const void *data, std::size_t size, off_t offset)
{
    if (offset < 0 && lseek(fd, 0, SEEK_END) < 0)
        return false;
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, bytes, size) : ::pwrite(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for failed() to report.
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
        // pwrite does not move the file position, so the offset advances by hand; a negative one
        // must stay as it is to keep choosing write.
        if (offset >= 0)
            offset += n;
    }
    return true;
}

}  // namespace

bool SimFile::write(const void *data, std::size_t size) { return write_all(fd_, data, size, -1) || failed(); }

bool SimFile::write_at(std::uint64_t offset, const void *data, std::size_t size)
{
    return write_all(fd_, data, size, static_cast<off_t>(offset)) || failed();
}

#endif

}  // namespace daqmxsim
