// The simulator's own files (the trace, the capture, and any other it
// writes). Paths are UTF-8; on Windows they are opened as wide strings, so
// any path works. A file never takes descriptor 0, 1 or 2, where a host
// that closed its standard streams would write its console text into it,
// and child processes never inherit it. Nothing is buffered here: what a
// write returns from is in the operating system's hands, so it survives a
// crash of the host. Every failure leaves its reason in words.
#ifndef DAQMXSIM_SIM_FILE_H
#define DAQMXSIM_SIM_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace daqmxsim {

class SimFile {
public:
    enum class Mode {
        Append,   // created if missing; every write goes to the end
        Replace,  // created or truncated
    };

    SimFile() = default;
    ~SimFile() { close(); }
    SimFile(SimFile &&other) noexcept { take(other); }
    SimFile &operator=(SimFile &&other) noexcept;
    SimFile(const SimFile &) = delete;
    SimFile &operator=(const SimFile &) = delete;

    // False, with reason(), when the file cannot be opened.
    bool open(const std::string &path, Mode mode);
    bool is_open() const;
    void close();

    // Writes all `size` bytes at the end of the file; false, with reason(),
    // when not all of them could be written.
    bool write(const void *data, std::size_t size);
    // Writes over bytes already written, from `offset` on.
    bool write_at(std::uint64_t offset, const void *data, std::size_t size);

    // Why the last open or write failed, as the system says it.
    const std::string &reason() const { return reason_; }

private:
    void take(SimFile &other) noexcept;
    bool failed();  // records the system's reason, returns false

#if defined(_WIN32)
    void *handle_ = nullptr;  // a Windows HANDLE, nullptr when closed
#else
    int fd_ = -1;
#endif
    std::string reason_;
};

}  // namespace daqmxsim

#endif
