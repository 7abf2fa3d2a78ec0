/*
 * Checks the FTP reply parser against fixed inputs by feeding raw lines to ParseReplyLines and
 * comparing the code, text lines and detected format, or what FormatReply rebuilds. Further tests
 * fix which single lines end a reply, show that refused codes throw and clear the reply, and cover
 * copying a reply and raising it as an error.
 */
#include "ftp/Reply.h"
#include "ftp/Errors.h"

#include <gtest/gtest.h>

using namespace lumatrove;
using Lines = std::vector<std::string>;

TEST(Reply, ParsesTheExampleLines) {
    // Expected text has the code and separator stripped; indented middle lines give
    // rfIndentMidLines.
    struct {
        Lines Raw;
        const char* Code;
        Lines Text;
        TNetReplyRFCFormat Format;
    } const cases[] = {
        {{"220 Ready"}, "220", {"Ready"}, TNetReplyRFCFormat::rfNormal},
        {{"220-Welcome", "220-to the server", "220 Ready"},
         "220",
         {"Welcome", "to the server", "Ready"},
         TNetReplyRFCFormat::rfNormal},
        {{"211-Features:", " MDTM", " SIZE", "211 End"},
         "211",
         {"Features:", "MDTM", "SIZE", "End"},
         TNetReplyRFCFormat::rfIndentMidLines},
        {{"230"}, "230", {""}, TNetReplyRFCFormat::rfNormal},
        {{"220-Hi", "no indent", "220 Ready"},
         "220",
         {"Hi", "no indent", "Ready"},
         TNetReplyRFCFormat::rfNormal},
        {{"220-a", "230 b"}, "220", {"a", "230 b"}, TNetReplyRFCFormat::rfNormal},
        {{"220-a", "", "220 c"}, "220", {"a", "", "c"}, TNetReplyRFCFormat::rfNormal},
    };
    // A line with another code ("230 b") or no code is kept whole as text, and a bare code yields
    // one empty text line.
    for (const auto& c : cases) {
        TNetReplyFTP reply;
        reply.ParseReplyLines(c.Raw);
        EXPECT_EQ(reply.Code(), c.Code) << c.Raw.front();
        EXPECT_EQ(reply.Text, c.Text) << c.Raw.front();
        EXPECT_EQ(reply.ReplyFormat, c.Format) << c.Raw.front();
    }
}

TEST(Reply, FormatReproducesEachForm) {
    const Lines repeated{"220-a", "220-b", "220 c"};
    const Lines indented{"220-a", " b", "220 c"};
    for (const auto& raw : {repeated, indented}) {
        TNetReplyFTP reply;
        reply.ParseReplyLines(raw);
        EXPECT_EQ(reply.Text, (Lines{"a", "b", "c"}));
        EXPECT_EQ(reply.FormatReply(), raw);
    }
    TNetReplyFTP empty;
    empty.ParseReplyLines({"230"});
    // Even with empty text, a space and CRLF follow the code.
    EXPECT_EQ(empty.FormattedText(), "230 \r\n");
}

TEST(Reply, EndLines) {
    // A dash, a non-digit inside the number or a fourth digit keep the reply open; no leading
    // number does too.
    const std::pair<const char*, bool> cases[] = {
        {"220 Ready", true}, {"220-Ready", false}, {"123 files", true}, {"12", true},
        {" 7", true},        {"", false},          {"abc", false},      {"220", true},
        {"22a b", false},    {"0x1 x", true},      {"$FF", true},       {"2200 x", false},
    };
    for (const auto& [line, end] : cases)
        EXPECT_EQ(TNetReplyRFC::IsReplyEndLine(line), end) << '"' << line << '"';
}

TEST(Reply, InvalidCodesAreRefusedAndLeaveTheReplyCleared) {
    for (const char* first : {"Hello", "2200 x", "099 x"}) {
        TNetReplyFTP reply;
        // A valid reply parsed first shows that a refused parse clears earlier content rather than
        // leaving it.
        reply.ParseReplyLines({"220 before"});
        try {
            reply.ParseReplyLines({first});
            FAIL() << first;
        } catch (const ENetException& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Reply Code is not valid: ", 0), 0u) << first;
        }
        EXPECT_EQ(reply.Code(), "");
        EXPECT_TRUE(reply.Text.empty());
    }
}

TEST(Reply, CopyAndFailure) {
    TNetReplyFTP source;
    source.ParseReplyLines({"550-No such", " file."});
    source.ParseReplyLines({"550 No such file."});
    TNetReplyFTP copy;
    copy.ParseReplyLines({"220-x", "220 y"});
    // CopyReply replaces the target's own two-line reply with the source's latest one.
    copy.CopyReply(source);
    EXPECT_EQ(copy.Code(), "550");
    EXPECT_EQ(copy.Text, Lines{"No such file."});
    try {
        copy.RaiseReplyFailure();
    } catch (const ENetReplyRFCError& e) {
        EXPECT_EQ(e.ReplyCode(), 550);
        // The error text is the reply text with CRLF appended.
        EXPECT_EQ(std::string(e.what()), "No such file.\r\n");
    }
}
