// The log: coloured lines, the newest selected, mirrored into the session log file.

#include "AppRules.h"
#include "ItemRoles.h"
#include "LogList.h"
#include "MainFrm.h"
#include "prefs/Prompts.h"
#include "prefs/SettingsKeys.h"

#include <QListWidget>
#include <QMetaObject>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QThread>

namespace lumatrove {

namespace {

// Each line in its own colour, also when selected, 2 pixels from the left.
class TLogDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect,
                          selected ? option.palette.highlight() : option.palette.base());
        painter->setPen(index.data(roles::Colour).value<QColor>());
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          index.data(Qt::DisplayRole).toString());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(),
                std::max(13, option.fontMetrics.height())};
    }
};

} // namespace

void TMainForm::InstallLogDelegate() {
    lbStatus->setItemDelegate(new TLogDelegate(lbStatus));
    lbStatus->setUniformItemSizes(true);
}

void TMainForm::AddLogLine(const std::string& text, const QColor& color) {
    // Lines from another thread are handed to the window thread in the order produced.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, text, color] { Guarded([&] { AddLogLine(text, color); }); },
            Qt::QueuedConnection);
        return;
    }
    // Every line of a multi-line entry is a row of its own in the entry's colour, and a line
    // of the file: a server's text arrives with its line ends, which are shown and written
    // once.
    for (auto& line : LogTextLines(text)) {
        AppendLogLine(DecodeName(line), color);
        LogLines.push_back(std::move(line));
    }
    TSettings settings(ProgramPaths.SettingsFile());
    const bool toFile = settings.ReadBool(keys::LogEventsToFile, TSettingsReader::LogRoutine);
    const std::string file =
        toFile ? settings.ReadString(keys::LogFile, TSettingsReader::LogRoutine) : std::string();
    LogFile.LineAdded(LogLines, toFile, file);
}

void TMainForm::AppendLogLine(const QString& text, const QColor& color) {
    auto* item = new QListWidgetItem(text, lbStatus);
    item->setData(roles::Colour, color);
    static_cast<TLogList*>(lbStatus)->SelectNewest(item);
}

} // namespace lumatrove
