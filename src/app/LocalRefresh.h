#pragma once
// How the local list takes in changes of its folder while a queue run writes into it.
//
// The list's model answers every change of the folder it watches by reading the whole folder
// again: each file's information is compared and its type looked up, and the folder is sorted.
// With one change per downloaded file, the work per file grows with the folder. While held, the
// model does not watch: a watcher of our own notes that the folder changed, and the model reads
// it again a few times a second at most (and never more often than four times what a reading
// took, so a large folder costs the run a bounded share). On release the model reads the folder
// once more and watches it again.

#include <QObject>
#include <QString>
#include <chrono>

class QFileSystemModel;
class QFileSystemWatcher;
class QTimer;

namespace lumatrove {

class TLocalRefresh : public QObject {
    Q_OBJECT
public:
    TLocalRefresh(QFileSystemModel* model, QObject* parent);

    void Hold();
    void Release();
    bool Held() const { return Watcher != nullptr; }
    // The shortest time between two readings while held.
    void SetMinimumPause(std::chrono::milliseconds pause) { MinimumPause = pause; }

private:
    void Changed();
    void Read();
    void Loaded(const QString& folder);
    void Follow(const QString& folder);
    void WaitThenRead();

    QFileSystemModel* Model;
    QFileSystemWatcher* Watcher = nullptr; // only while held
    QTimer* Pause;
    std::chrono::milliseconds MinimumPause{300};
    std::chrono::milliseconds LastReading{0};
    std::chrono::steady_clock::time_point ReadingSince;
    bool Reading = false;   // a reading asked for has not been loaded yet
    bool Dirty = false;     // the folder changed after the last reading was asked for
    bool Switching = false; // our own switch of the model's root, not the user's
};

} // namespace lumatrove
