#include "LocalRefresh.h"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace lumatrove {

using std::chrono::milliseconds;

TLocalRefresh::TLocalRefresh(QFileSystemModel* model, QObject* parent)
    : QObject(parent), Model(model), Pause(new QTimer(this)) {
    Pause->setSingleShot(true);
    connect(Pause, &QTimer::timeout, this, [this] {
        if (Held() && Dirty)
            Read();
    });
    connect(Model, &QFileSystemModel::directoryLoaded, this, &TLocalRefresh::Loaded);
    connect(Model, &QFileSystemModel::rootPathChanged, this, &TLocalRefresh::Follow);
}

void TLocalRefresh::Hold() {
    if (Held())
        return;
    Model->setOption(QFileSystemModel::DontWatchForChanges, true);
    Watcher = new QFileSystemWatcher(this);
    connect(Watcher, &QFileSystemWatcher::directoryChanged, this, &TLocalRefresh::Changed);
    Follow(Model->rootPath());
}

void TLocalRefresh::Release() {
    if (!Held())
        return;
    delete std::exchange(Watcher, nullptr);
    Pause->stop();
    Dirty = false;
    Model->setOption(QFileSystemModel::DontWatchForChanges, false);
    // Takes in what came since the last reading; reading the folder also has the model
    // watch it again.
    Read();
}

void TLocalRefresh::Follow(const QString& folder) {
    if (Switching || !Watcher)
        return;
    if (!Watcher->directories().isEmpty())
        Watcher->removePaths(Watcher->directories());
    if (!folder.isEmpty())
        Watcher->addPath(folder);
}

void TLocalRefresh::Changed() {
    Dirty = true;
    if (!Reading)
        WaitThenRead();
}

void TLocalRefresh::WaitThenRead() {
    if (!Pause->isActive())
        Pause->start(std::max(MinimumPause, 4 * LastReading));
}

void TLocalRefresh::Read() {
    const QString folder = Model->rootPath();
    // A folder that has gone would not be taken back as the root: the list keeps it as it is.
    if (folder.isEmpty() || folder == "." || !QFileInfo(folder).isDir())
        return;
    Dirty = false;
    Reading = true;
    ReadingSince = std::chrono::steady_clock::now();
    // The model reads its root folder again only when it becomes the root anew. Leaving it
    // for the list of drives, which is read once and then kept, marks it to be read on the way
    // back; the list keeps its root index, so nothing on screen moves but the new rows.
    Switching = true;
    Model->setRootPath(QString());
    Model->setRootPath(folder);
    Switching = false;
}

void TLocalRefresh::Loaded(const QString&) {
    // While held the model reads no folder on its own, so any folder loaded ends our reading
    // (or the user's change of folder, which read the new one).
    if (!Reading)
        return;
    Reading = false;
    LastReading =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - ReadingSince);
    if (Held() && Dirty)
        WaitThenRead();
}

} // namespace lumatrove
