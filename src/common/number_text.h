// Numbers in texts as they read back: the shortest of 15, 16 and 17
// significant digits that parses to the same double, so that a rate of
// 100000.5 scans/s is never shown as 100000.
#ifndef AOQUAD_NUMBER_TEXT_H
#define AOQUAD_NUMBER_TEXT_H

namespace aoquad {

struct NumberText {
    char text[32];
};

NumberText exactNumber(double value);

}  // namespace aoquad

#endif
