#pragma once
// The one hop from a worker's thread to the window's: a call posted to the window thread, or a
// question put there whose answer the worker waits for. A new call to the window is a member of
// the window's interface and nothing more; the hop carries any of them.

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace lumatrove {

template <class Window> class TWindowRelay {
public:
    virtual ~TWindowRelay() = default;

    // Runs `call` on the window thread, after every call posted before it.
    virtual void Post(std::function<void(Window&)> call) = 0;

    // Runs `question` on the window thread and waits for its answer; `ifCut` when the worker is
    // cut short (or the window goes, or the question fails) before the answer has come.
    template <class T> T Ask(std::function<T(Window&)> question, T ifCut) {
        // The window writes the answer before Await learns the call has run; a cut-short wait
        // never reads it.
        auto answer = std::make_shared<std::optional<T>>();
        const bool answered =
            Await([answer, question = std::move(question)](Window& w) { *answer = question(w); });
        return answered && *answer ? std::move(**answer) : ifCut;
    }

protected:
    // Posts `call` and waits until it has run to its end: false when the wait was cut short
    // first or the call threw.
    virtual bool Await(std::function<void(Window&)> call) = 0;
};

} // namespace lumatrove
