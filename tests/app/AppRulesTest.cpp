/*
 * Checks the plain formatting and state rules behind the main window: file size and date texts
 * with their sort keys, column comparison, which controls are enabled while connected, file name
 * decoding, trailing separators, error box wording, extension stripping and the
 * seconds-to-milliseconds clamp. Cases are table-driven where possible, and each streams its input
 * so that a failure names it.
 */
#include "app/AppRules.h"
#include "app/SessionLogFile.h"
#include "net/FileErrors.h"
#include "prefs/PreferencesRules.h"
#include "prefs/Prompts.h"
#include "support/TempFolder.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace lumatrove;

TEST(AppRules, RemoteSizeTexts) {
    // A fixed US English locale makes the thousands separator a comma, whatever the locale of the
    // machine running the test.
    QLocale english(QLocale::English, QLocale::UnitedStates);
    // Sorting compares the texts the list has always sorted by: "0" for no size and empty files.
    const std::tuple<int64_t, bool, const char*, const char*> cases[] = {
        {1, true, "1 KB", "1 KB"},
        {1023, true, "1 KB", "1 KB"},
        {1535, true, "1 KB", "1 KB"},
        {1536, true, "2 KB", "2 KB"},
        {2560, true, "3 KB", "3 KB"},
        {1048576, true, "1,024 KB", "1,024 KB"},
        {0, true, "0 KB", "0"}, // an empty file is a file
        {-1, false, "", "0"},   // only a refused SIZE makes a folder
        {int64_t(3) << 30, true, "3,145,728 KB", "3,145,728 KB"}, // past 2 GiB: still a file
    };
    // Sizes round to the nearest kilobyte, with halves going up: 1535 bytes is 1.499 KB and shows
    // 1, 1536 is 1.5 and shows 2, and 2560 is 2.5 and shows 3. A single byte still shows as 1 KB.
    for (const auto& [bytes, file, text, sortText] : cases) {
        const auto size = RemoteSizeText(bytes, english);
        EXPECT_EQ(size.IsFile, file) << bytes;
        EXPECT_EQ(size.Text.toStdString(), text) << bytes;
        EXPECT_EQ(size.SortText.toStdString(), sortText) << bytes;
    }
}

TEST(AppRules, DateTexts) {
    QLocale c(QLocale::C);
    // Date zero is 30 December 1899, and at that value only the date part is shown.
    EXPECT_EQ(DateTimeText(0, c).toStdString(),
              c.toString(QDate(1899, 12, 30), QLocale::ShortFormat).toStdString())
        << "the zero date shows as a date alone";
    // A leap day at the last second of the day; only the time part is checked, because it does not
    // depend on the locale's date format.
    const TDateTime noon = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 0);
    const QString text = DateTimeText(noon, c);
    EXPECT_TRUE(text.contains("23:59:59")) << text.toStdString();
    // The remote list: no date shown where the server gave none, compared as it always was.
    EXPECT_EQ(RemoteDateText(0, c).Text, QString());
    EXPECT_EQ(RemoteDateText(0, c).SortText, DateTimeText(0, c));
    EXPECT_EQ(RemoteDateText(noon, c).Text, text);
    EXPECT_EQ(RemoteDateText(noon, c).SortText, text);
}

TEST(AppRules, ColumnCompareEnablingAndTexts) {
    // '1' sorts before '9', so "10 KB" comes first; a numeric comparison would put it after.
    EXPECT_LT(CompareColumnTexts("10 KB", "9 KB"), 0) << "sizes compare as text";
    EXPECT_LT(CompareColumnTexts("", "a"), 0) << "empty first";
    EXPECT_EQ(CompareColumnTexts("abc", "ABC"), 0);
    const auto on = ControlStatesFor(true), off = ControlStatesFor(false);
    EXPECT_TRUE(on.Disconnect && on.TransferButtons && on.SendCommand && on.RemoteMenu);
    EXPECT_FALSE(on.Connect || on.Fields || on.Spin);
    EXPECT_TRUE(off.Connect && off.Fields && off.Spin);
    EXPECT_FALSE(off.Disconnect || off.TransferQueue);
    EXPECT_EQ(DecodeName("r\xC3\xA9sum\xC3\xA9").toStdString(), "r\xC3\xA9sum\xC3\xA9");
    // A lone 0xE9 is not valid UTF-8, so the text falls back to Latin-1 and comes out as the UTF-8
    // pair C3 A9.
    EXPECT_EQ(DecodeName("caf\xE9"), QString::fromUtf8("caf\xC3\xA9")) << "Latin-1 when not UTF-8";
    EXPECT_EQ(WithTrailingSlash(""), "");
    EXPECT_EQ(WithTrailingSlash("/pub"), "/pub/");
    EXPECT_EQ(WithTrailingSlash("/"), "/");
    EXPECT_EQ(WithTrailingBackslash("C:"), "C:\\");
}

TEST(AppRules, ErrorBoxAndPreferenceTexts) {
    const std::pair<const char*, const char*> boxes[] = {
        {"Disk full", "Disk full."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"(x)", "(x)"},
        {"", ""},
        {"550 No such file\r\n", "550 No such file."},
        {"550 No such file.\r\n", "550 No such file."},
        {"550-Two\r\n550 lines\r\n", "550-Two\r\n550 lines."},
        {"\r\n", ""},
    };
    // A trailing CR LF is dropped, and a full stop is added unless the text already ends in '.',
    // '!' or ')'. Line breaks inside a multi-line reply stay.
    for (const auto& [message, shown] : boxes)
        EXPECT_EQ(ErrorBoxText(message), shown) << message;
    const std::pair<const char*, const char*> strip[] = {
        {"*.TXT ", "TXT"}, {" .txt", "txt"}, {"tar.gz", "tar.gz"}, {"   ", ""}};
    for (const auto& [typed, entry] : strip)
        EXPECT_EQ(StripExtension(typed), entry) << typed;
    EXPECT_EQ(SecondsToMilliseconds(30), 30000);
    // 3,000,000 seconds is 3,000,000,000 ms, which is above the int maximum of 2,147,483,647.
    EXPECT_EQ(SecondsToMilliseconds(3000000), 2147483647) << "clamped, not wrapped";
    EXPECT_THROW(FieldInteger(""), std::exception);
}
