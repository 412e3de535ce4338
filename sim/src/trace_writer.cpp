#include "trace_writer.h"

namespace daqmxsim {

bool TraceWriter::open(const std::string &path, std::string &why)
{
    SimFile file;
    if (!path.empty() && !file.open(path, SimFile::Mode::Append)) {
        why = "the file cannot be opened for appending: " + file.reason();
        return false;
    }
    file_ = std::move(file);
    path_ = path;
    return true;
}

bool TraceWriter::write(const std::string &line, std::string &why)
{
    if (!file_.is_open())
        return true;
    std::string whole = line;
    whole += '\n';
    if (file_.write(whole.data(), whole.size()))
        return true;
    why = "the trace file \"" + path_ + "\" cannot be written: " + file_.reason();
    file_.close();
    return false;
}

}  // namespace daqmxsim
