// placeholder
#include <gtest/gtest.h>
TEST(Dos, Placeholder) {}
