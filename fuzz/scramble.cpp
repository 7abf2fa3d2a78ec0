// The password unscrambler on any stored letters, and the round trip of any password.

#include "sites/uEncrypt.h"

#include <string_view>

using namespace lumatrove;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)UnscrambleText(bytes, PasswordKey);
    if (UnscrambleText(ScrambleText(bytes, PasswordKey), PasswordKey) != bytes)
        __builtin_trap();
    if (UnpackSixBit(PackSixBit(bytes)) != bytes)
        __builtin_trap();
    return 0;
}
