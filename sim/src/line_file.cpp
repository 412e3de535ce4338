/*
 * Appends text to a file that can be replaced or turned off while the program runs.
 */
#include "line_file.h"

#include <cstring>

namespace daqmxsim {

bool LineFile::open(const std::string &path, SimFile::Mode mode, const char *header, std::string &why)
{
    // Opened as a local, so that a failure returns with file_ and path_ untouched.
    SimFile file;
    if (!path.empty()) {
        if (!file.open(path, mode)) {
            why = std::string("the file cannot be opened for ") +
                  (mode == SimFile::Mode::Append ? "appending: " : "writing: ") + file.reason();
            return false;
        }
        if (header != nullptr && !file.write(header, std::strlen(header))) {
            why = "the file cannot be written: " + file.reason();
            return false;
        }
    }
    // For an empty path the local was never opened, which turns the file off.
    file_ = std::move(file);
    path_ = path;
    return true;
}

bool LineFile::write(const char *text, std::size_t size, std::string &why)
{
    if (!file_.is_open() || file_.write(text, size))
        return true;
    why = std::string("the ") + kind_ + " file \"" + path_ + "\" cannot be written: " + file_.reason();
    // Once closed, later writes return true above, so a failure is reported once.
    file_.close();
    return false;
}

}  // namespace daqmxsim
