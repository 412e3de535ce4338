#include "trace_writer.h"

namespace daqmxsim {

bool TraceWriter::open(const std::string &path)
{
    std::FILE *file = nullptr;
    if (!path.empty()) {
        file = std::fopen(path.c_str(), "ab");
        if (!file)
            return false;
    }
    if (file_)
        std::fclose(file_);
    file_ = file;
    return true;
}

void TraceWriter::write(const std::string &line)
{
    if (!file_)
        return;
    std::string whole = line;
    whole += '\n';
    std::fwrite(whole.data(), 1, whole.size(), file_);
    std::fflush(file_);
}

}  // namespace daqmxsim
