/*
 * Reads text back whole or by line, and builds temporary paths from the process id and the running
 * test's names.
 */
#include "test_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#if defined(_WIN32)
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives "", just like an empty one.
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // "a\r\n\nb\n" gives "a", "" and "b"; the last line end adds no empty line.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string tempFile(const std::string &name)
{
    return ::testing::TempDir() + "aoquad_" + std::to_string(static_cast<long>(getpid())) + "_" +
           name;
}

std::string testTempFile(const std::string &what)
{
    // Null outside a running test, so call this only within one.
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + what;
    // Parameterized tests have "/" in their names, which would read as a directory.
    for (char &c : name)
        if (c == '/' || c == '\\')
            c = '_';
    return tempFile(name);
}
