/*
 * Turns server values into the main window's texts and holds the window's small rules: sizes,
 * dates and times, the header-sort comparison, the enabling table, name decoding and trailing
 * separators. The functions share no state; ClockText and DateTimeText both take their time format
 * from LongTimeFormat.
 */
#include "AppRules.h"

#include "queue/SizeText.h"

#include <QDateTime>
#include <QStringDecoder>
#include <climits>

namespace lumatrove {

TRemoteSize RemoteSizeText(int64_t bytes, const QLocale& locale) {
    const QString text =
        QString::fromStdString(ListSizeText(bytes, locale.groupSeparator().toStdString()));
    // Any negative count makes a folder. SortText is "0" for every count not above zero.
    return {bytes >= 0, text, bytes > 0 ? text : QString("0")};
}

QString LongTimeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Drops each 't' and collapses the double blanks this leaves, so "HH:mm:ss t" becomes
    // "HH:mm:ss" after trimming.
    format.remove(QLatin1Char('t')).replace("  ", " ");
    return format.trimmed();
}

QString ClockText(QTime time, const QLocale& locale) {
    return locale.toString(time, LongTimeFormat(locale));
}

QString DateTimeText(TDateTime value, const QLocale& locale) {
    // Whole days count from this date and the fraction is the time of day. For example, 2.5 gives
    // 1 January 1900, 12:00:00, and -0.25 floors to -1 day plus 0.75, giving 29 December 1899,
    // 18:00:00.
    const QDate epoch(1899, 12, 30);
    const auto days = static_cast<qint64>(std::floor(value));
    const auto ms =
        static_cast<int>(std::llround((value - static_cast<double>(days)) * 86400000.0));
    const QDate date = epoch.addDays(days);
    QString text = locale.toString(date, QLocale::ShortFormat);
    // Midnight, and a fraction that rounds up to a full day, show the date alone.
    if (ms > 0 && ms < 86400000)
        text += " " + locale.toString(QTime::fromMSecsSinceStartOfDay(ms), LongTimeFormat(locale));
    return text;
}

TRemoteDate RemoteDateText(TDateTime value, const QLocale& locale) {
    const QString text = DateTimeText(value, locale);
    return {value == 0 ? QString() : text, text};
}

int CompareColumnTexts(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? -1 : 1);
    const QString x = a.toUpper(), y = b.toUpper();
    const int n = static_cast<int>(std::min(x.size(), y.size()));
    // Compares UTF-16 units by value, not by locale, so "abc" against "ABD" gives -1 at the third
    // unit; when one text is a prefix of the other, the shorter comes first.
    for (int i = 0; i < n; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

TControlStates ControlStatesFor(bool connected) {
    return {connected,  !connected, !connected, connected,
            !connected, connected,  connected,  connected};
}

QString DecodeName(const std::string& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArray::fromStdString(bytes));
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string HelpNotOpenedText(const std::string& page) {
    return "No web browser could be started to show the help.\r\nThe help page is " + page +
           "; open it with a browser of your choice.";
}

static std::string WithTrailing(const std::string& path, char separator) {
    if (path.empty() || path.back() == separator)
        return path;
    return path + separator;
}

std::string WithTrailingSlash(const std::string& path) {
    return WithTrailing(path, '/');
}
std::string WithTrailingBackslash(const std::string& path) {
    return WithTrailing(path, '\\');
}

} // namespace lumatrove
