#pragma once
// Rules of the main window that need no widget: the error box's text, the remote list's size
// and date texts, the header-sort comparison, the enabling table and the byte-to-text rule
// for names from the server.

#include "ftp/DateTime.h"

#include <QLocale>
#include <QString>
#include <QTime>
#include <cstdint>
#include <string>

namespace lumatrove {

// A remote row's size. Any size the server gave, 0 as well, makes a file; only a refused SIZE
// (-1) makes a folder. The text follows the lists' size rule and is empty for a folder. Header
// sorting compares "0" for an empty file and a folder alike, the text both once showed, so the
// rows keep the order they always had.
struct TRemoteSize {
    bool IsFile;
    QString Text;
    QString SortText;
};
TRemoteSize RemoteSizeText(int64_t bytes, const QLocale& locale);

// A remote row's date: empty where the server gave none (the zero date-time); header sorting
// compares the date text even then, which keeps the order the rows always had.
struct TRemoteDate {
    QString Text;
    QString SortText;
};
TRemoteDate RemoteDateText(TDateTime value, const QLocale& locale);

// The locale's long time format without a time zone: hours, minutes and seconds.
QString LongTimeFormat(const QLocale& locale);

// The clock's text: the time in the long time format.
QString ClockText(QTime time, const QLocale& locale);

// The short date, then a blank and the long time (without zone) unless it is midnight.
QString DateTimeText(TDateTime value, const QLocale& locale);

// Header sorting: texts compared in upper case, character by character; empty texts first.
int CompareColumnTexts(const QString& a, const QString& b);

// What SetControls switches, for one connection state.
struct TControlStates {
    bool RemoteMenu, Connect, Spin, Disconnect, Fields, TransferButtons, TransferQueue, SendCommand;
};
TControlStates ControlStatesFor(bool connected);

// Bytes as the windows show them (names, paths, server texts): UTF-8 when valid, else Latin-1.
// The bytes themselves stay with the row for every later use.
QString DecodeName(const std::string& bytes);

// What the user is told when no program on the desktop could show the help page.
std::string HelpNotOpenedText(const std::string& page);

// "\" or "/" appended unless already there; an empty path stays empty.
std::string WithTrailingSlash(const std::string& path);
std::string WithTrailingBackslash(const std::string& path);

} // namespace lumatrove
