/*
 * Turns the raw lines of a server reply into a code and text lines, and writes them back as wire
 * lines. ParseReplyLines takes the code from the first line and sets it through SetCode, whose
 * check rests on ParseDecimal. It then strips each line's code prefix into Text and notes in
 * ReplyFormat whether middle lines were indented. FormatReply rebuilds the lines from CodeValue,
 * Text and that format. The code is stored as text and read as a number when asked for.
 */
#include "Reply.h"

#include "Errors.h"
#include "net/TextLines.h"

#include <charconv>

namespace lumatrove {

namespace {

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string_view TrimControlLeft(std::string_view text) {
    size_t first = 0;
    // Bytes are compared unsigned, so bytes of 128 and up, as in UTF-8 text, are kept.
    while (first < text.size() && static_cast<unsigned char>(text[first]) <= 32)
        ++first;
    return text.substr(first);
}

std::string TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string_view TrimControl(std::string_view text) {
    text = TrimControlLeft(text);
    size_t last = text.size();
    while (last > 0 && static_cast<unsigned char>(text[last - 1]) <= 32)
        --last;
    return text.substr(0, last);
}

bool IsNumericText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with no digit after it is not numeric, and trailing spaces fail in the loop
    // below.
    if (i >= text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!(hex ? IsHexDigit(text[i]) : IsDecimalDigit(text[i])))
            return false;
    return true;
}

bool ParseDecimal(std::string_view text, long long& value, long long min, long long max) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    text.remove_prefix(i);
    // from_chars takes a minus but no plus, so one plus is stripped here and a second one refused:
    // "+3" gives 3, "++3" fails.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return false;
    long long result = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    // The whole rest must parse, so "12 " fails, and an out-of-range result leaves value
    // untouched.
    if (ec != std::errc() || end != text.data() + text.size() || result < min || result > max)
        return false;
    value = result;
    return true;
}

bool TNetReplyRFC::IsValidCode(std::string_view code) {
    // A blank code is valid, which lets a reply be set back to no code, as CopyReply does for a
    // source without one.
    if (TrimControl(code).empty())
        return true;
    long long value = 0;
    // Text that is no integer counts as 0 and fails: " 200" and "+200" pass, "\t200" and "099" do
    // not.
    if (!ParseDecimal(code, value, -2147483648LL, 2147483647LL))
        value = 0;
    return value >= 100 && value <= 999;
}

void TNetReplyRFC::SetCode(const std::string& code) {
    if (code == CodeText)
        return;
    // The check comes before Clear, so a refused code leaves the reply unchanged.
    if (!IsValidCode(code))
        throw ENetException("Reply Code is not valid: " + code);
    Clear();
    CodeText = code;
}

int TNetReplyRFC::CodeValue() const {
    long long value = 0;
    return ParseDecimal(CodeText, value, -2147483648LL, 2147483647LL) ? static_cast<int>(value) : 0;
}

void TNetReplyRFC::Clear() {
    Text.clear();
    CodeText.clear();
}

bool TNetReplyRFC::IsReplyEndLine(std::string_view line) {
    if (line.size() <= 3)
        return IsNumericText(line);
    // A dash in the fourth place marks a continuation: "226-Data" goes on, "226 Done" ends the
    // reply.
    return IsNumericText(line.substr(0, 3)) && line[3] == ' ';
}

void TNetReplyRFC::ParseReplyLines(const std::vector<std::string>& lines) {
    Clear();
    if (lines.empty())
        return;
    const std::string& first = lines.front();
    // Both "211 End" and "211-Features:" give "211"; a first line without a code of 100..999 makes
    // SetCode throw.
    std::string code(TrimControl(std::string_view(first).substr(0, 4)));
    if (code.size() == 4 && code[3] == '-')
        code.resize(3);
    SetCode(code);
    Text.push_back(first.size() > 4 ? first.substr(4) : std::string());
    ReplyFormat = TNetReplyRFCFormat::rfNormal;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // For "211-Features:", " UTF8", "211 End", Text becomes "Features:", "UTF8", "End", and
        // the format becomes rfIndentMidLines.
        if (EqualsIgnoringCase(line.substr(0, 3), code)) {
            Text.emplace_back(line.size() > 4 ? line.substr(4) : std::string_view());
        } else {
            if (!line.empty() && line.front() == ' ')
                ReplyFormat = TNetReplyRFCFormat::rfIndentMidLines;
            Text.emplace_back(TrimControlLeft(line));
        }
    }
}

std::vector<std::string> TNetReplyRFC::FormatReply() const {
    const int value = CodeValue();
    if (value < 1)
        return Text;
    const std::string c = std::to_string(value);
    if (Text.empty())
        return {c};
    std::vector<std::string> lines;
    // Only the last line has "code text"; in the indented format only the first has "code-", so
    // the example above comes back unchanged.
    for (size_t i = 0; i < Text.size(); ++i) {
        if (i + 1 == Text.size())
            lines.push_back(c + " " + Text[i]);
        else if (ReplyFormat == TNetReplyRFCFormat::rfNormal || i == 0)
            lines.push_back(c + "-" + Text[i]);
        else
            lines.push_back(" " + Text[i]);
    }
    return lines;
}

std::string TNetReplyRFC::FormattedText() const {
    std::string text;
    for (const auto& line : FormatReply())
        text.append(line).append("\r\n");
    return text;
}

void TNetReplyRFC::CopyReply(const TNetReplyRFC& source) {
    // Text is copied after SetCode, because SetCode empties it when the code changes.
    ReplyFormat = source.ReplyFormat;
    const int value = source.CodeValue();
    SetCode(value > 0 ? std::to_string(value) : std::string());
    Text = source.Text;
}

std::string TNetReplyRFC::JoinedText() const {
    std::string text;
    for (const auto& line : Text)
        text.append(line).append("\r\n");
    return text;
}

void TNetReplyRFC::RaiseReplyFailure() const {
    throw ENetReplyRFCError(CodeValue(), JoinedText());
}

} // namespace lumatrove
