// The log: coloured lines, the newest selected, mirrored into the session log file.

#include "AppRules.h"
#include "ItemRoles.h"
#include "LogList.h"
#include "MainFrm.h"
#include "prefs/Prompts.h"
#include "prefs/SettingsKeys.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTime>
#include <QToolTip>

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
    // A line the list's width cuts off is shown whole in a tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        const int room =
            std::min(option.rect.right(), view->viewport()->width()) - option.rect.left() - 2;
        if (option.fontMetrics.horizontalAdvance(text) > room)
            QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
        else
            QToolTip::hideText();
        return true;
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
    TSettings settings(ProgramPaths.SettingsFile());
    // With time stamps each line starts with the local time the entry was added, in the
    // window and in the file alike.
    const std::string stamp = settings.ReadBool(keys::LogTimeStamps, TSettingsReader::LogRoutine)
                                  ? QTime::currentTime().toString("HH:mm:ss ").toStdString()
                                  : std::string();
    // Every line of a multi-line entry is a row of its own in the entry's colour, and a line
    // of the file: a server's text arrives with its line ends, which are shown and written
    // once.
    for (auto& line : LogTextLines(text)) {
        line.insert(0, stamp + LogPrefix);
        AppendLogLine(DecodeName(line), color);
        LogLines.push_back(std::move(line));
    }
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
