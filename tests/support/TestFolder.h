// The scratch folder of a test program: the one CTest gives each test folder
// (MORVA_TEST_TMP, see tests/CMakeLists.txt), or a fallback of the program's own
// when it runs outside CTest; made with its parents when missing.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace morva::testsupport
{

inline std::string testFolder(const char* fallback)
{
    const char* env = std::getenv("MORVA_TEST_TMP");
    std::string dir = env && *env ? env : fallback;
    std::error_code ec; // parallel tests may make it at the same time
    std::filesystem::create_directories(dir, ec);
    return dir;
}

} // namespace morva::testsupport
