#pragma once
// One server reply: a three-digit code and its text lines, how raw lines become a reply, and
// how a reply is written back as wire lines.

#include <string>
#include <string_view>
#include <vector>

namespace lumatrove {

enum class TNetReplyRFCFormat { rfNormal, rfIndentMidLines };

class TNetReply {
public:
    virtual ~TNetReply() = default;
};

class TNetReplyRFC : public TNetReply {
public:
    const std::string& Code() const { return CodeText; }
    // Throws ENetException "Reply Code is not valid: %s" unless the text is blank or 100..999.
    // Setting a different code clears the text; setting the same code keeps it.
    void SetCode(const std::string& code);
    // The code as a decimal number; 0 when empty or no number.
    int CodeValue() const;

    std::vector<std::string> Text;
    TNetReplyRFCFormat ReplyFormat = TNetReplyRFCFormat::rfNormal;

    // Empties the code and the text; the format stays.
    void Clear();
    static bool IsValidCode(std::string_view code);
    // Three digits and a space, or a numeric text of at most three characters.
    static bool IsReplyEndLine(std::string_view line);
    void ParseReplyLines(const std::vector<std::string>& lines);
    std::vector<std::string> FormatReply() const;
    // The formatted lines, each followed by CR LF, as the banner events hand them over.
    std::string FormattedText() const;
    void CopyReply(const TNetReplyRFC& source);
    // The text lines, each followed by CR LF.
    std::string JoinedText() const;
    // Throws ENetReplyRFCError with CodeValue and the joined text.
    [[noreturn]] void RaiseReplyFailure() const;

private:
    std::string CodeText;
};

class TNetReplyFTP : public TNetReplyRFC {};

// "Numeric": optional leading spaces and sign, then decimal digits, or hexadecimal digits
// after "$", "x" or "0x", and nothing else.
bool IsNumericText(std::string_view text);

// Reads a decimal integer as a whole ("-12", "+3"); false when it is no 32-bit integer.
bool ParseDecimal(std::string_view text, long long& value, long long min, long long max);

// The text without leading and trailing blanks (code 32 only).
std::string TrimBlanks(std::string_view text);

// The text without leading and trailing bytes of code 32 or below.
std::string_view TrimControl(std::string_view text);
std::string_view TrimControlLeft(std::string_view text);

} // namespace lumatrove
