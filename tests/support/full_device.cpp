// The one place of the test support that tells the platforms apart.
#include "tests/support/full_device.h"

#include <string>

#include "tests/support/fixture.h"

namespace testing_support {

const char* FullDevicePath()
{
#ifdef _WIN32
    // Made by the root CMakeLists.txt: file(CREATE_LINK /dev/full .../full-device).
    static const std::string path = PlatformPath(QUORBEL_BINARY_DIR "/full-device");
    return path.c_str();
#else
    return "/dev/full";
#endif
}

}  // namespace testing_support
