#include "number_text.h"

#include <cstdio>
#include <cstdlib>

namespace aoquad {

NumberText exactNumber(double value)
{
    NumberText number{};
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(number.text, sizeof number.text, "%.*g", digits, value);
        // NaN never equals itself: its first spelling is as good as any.
        if (value != value || std::strtod(number.text, nullptr) == value)
            break;
    }
    return number;
}

}  // namespace aoquad
