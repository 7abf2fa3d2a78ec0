// The one-time-password challenge in a reply to USER: "otp-<md4|md5|sha1> <sequence> <seed>"
// anywhere in the reply's text, and the answer computed from it.

#include "ftp/Otp.h"
#include "FuzzIOHandler.h"
#include "ftp/Errors.h"

using namespace lumatrove;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::Text(data, size);
    if (!TNetOTPCalculator::IsOtpChallenge(text))
        return 0;
    try {
        const std::string answer = TNetOTPCalculator::OtpResponse(text, "pass phrase");
        // Six dictionary words of one to four letters, separated by single blanks.
        if (answer.size() < 11 || answer.size() > 29)
            __builtin_trap();
    } catch (const ENetException&) {
    }
    return 0;
}
