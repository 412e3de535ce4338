// A system that refuses to keep the library loaded: no outputs can be
// opened (a playback's worker would run in code that an unload unmaps), and
// the open says why. The refusal is made here: this program's dlopen, which
// the library's calls reach first, turns down the library's request for a
// reference of its own to itself and passes on every other.
#include "host_fixture.h"

#include <dlfcn.h>

extern "C" [[gnu::visibility("default")]] void *dlopen(const char *file, int mode)
{
    if ((mode & RTLD_NOLOAD) != 0)
        return nullptr;
    using Open = void *(*)(const char *, int);
    static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    return next(file, mode);
}

namespace {

using PinRefused = HostFixture;

TEST_F(PinRefused, NoOutputsOpenAndTheOpenSaysWhy)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        aoquad_outputs *outputs = reinterpret_cast<aoquad_outputs *>(&attempt);
        silently([&] {
            EXPECT_EQ(aoquad_outputs_open(nullptr, -10, 10, &outputs), AOQUAD_ERROR_OUT_OF_MEMORY);
        });
        EXPECT_EQ(outputs, nullptr);
        const LastError last = lastError();
        EXPECT_EQ(last.status, AOQUAD_ERROR_OUT_OF_MEMORY);
        EXPECT_NE(last.text.find("aoquad_outputs_open: keeping the library loaded"),
                  std::string::npos)
            << last.text;
        EXPECT_NE(last.text.find("the system refused to pin it"), std::string::npos) << last.text;
        EXPECT_EQ(liveTasks(), 0);
    }
}

}  // namespace
