// Files the tests write and read: temporary names that no other test or
// test run shares, and reading text back.
#ifndef AOQUAD_TEST_FILES_H
#define AOQUAD_TEST_FILES_H

#include <string>
#include <vector>

std::string readFile(const std::string &path);
// The lines of `text`, without their line ends ("\n" or "\r\n").
std::vector<std::string> splitLines(const std::string &text);
// `name` in the temporary directory, made unique to this process, so that
// builds whose tests run at the same time do not share files.
std::string tempFile(const std::string &name);
// A file of the running test's own: `what` after its suite and name.
std::string testTempFile(const std::string &what);

#endif
