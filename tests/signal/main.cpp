// The test's own main. The library exports a main of its own (it runs the
// interactive pulse test): with gtest_main's archive linked after the
// library, the linker would take that one and never run the tests.
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
