// Compiles the test executables' shared precompiled header (tests/CMakeLists.txt); the program
// itself runs no test.
#include <gtest/gtest.h>
