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

struct TRemoteSize {
    bool IsFile;
    QString Text;
};
// A positive size is a file of at least "1 KB"; 0 or -1 (no size) is a folder showing "0".
TRemoteSize RemoteSizeText(int64_t bytes, const QLocale& locale);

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
