#pragma once
// Waiting in window tests: for a modal window to show, for a condition to hold.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace lumatrove::test {

// Runs `act` on the modal window of type T once it shows (within five seconds).
template <class T> void WhenModal(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(timer, &QTimer::timeout, [timer, waited, act] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!modal && waited->elapsed() < 5000)
            return;
        timer->stop();
        timer->deleteLater();
        delete waited;
        if (modal)
            act(modal);
    });
    timer->start(10);
}

// Turns the event loop until `done` holds; false when it still does not after the deadline.
template <class Condition> bool WaitFor(Condition done, int milliseconds = 20000) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace lumatrove::test
