/*
 * Passes trace lines to a LineFile opened in append mode without a header; a write while the trace
 * is off counts as success.
 */
#include "trace_writer.h"

namespace daqmxsim {

bool TraceWriter::open(const std::string &path, std::string &why)
{
    return file_.open(path, SimFile::Mode::Append, nullptr, why);
}

bool TraceWriter::write(const std::string &line, std::string &why)
{
    if (!file_.enabled())
        return true;
    std::string whole = line;
    whole += '\n';
    return file_.write(whole.data(), whole.size(), why);
}

}  // namespace daqmxsim
