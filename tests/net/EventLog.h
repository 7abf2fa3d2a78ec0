/*
 * Turns a TNetComponent's four event callbacks into lines: a status by its text, and work as
 * "<mode> begin <max>", "<mode> <count>" and "<mode> end". The handlers capture this, so the log
 * must stay in place while the component can fire them.
 */
#pragma once
// Records a component's status and work events as short texts, in the order they fire.

#include "net/Component.h"

#include <string>
#include <vector>

namespace lumatrove::test {

struct EventLog {
    std::vector<std::string> Lines;

    void Watch(TNetComponent& component) {
        component.OnStatus = [this](TNetComponent*, TNetStatus, const std::string& text) {
            Lines.push_back(text);
        };
        component.OnWorkBegin = [this](TNetComponent*, TWorkMode mode, int64_t max) {
            Lines.push_back(Mode(mode) + " begin " + std::to_string(max));
        };
        component.OnWork = [this](TNetComponent*, TWorkMode mode, int64_t count) {
            Lines.push_back(Mode(mode) + " " + std::to_string(count));
        };
        component.OnWorkEnd = [this](TNetComponent*, TWorkMode mode) {
            Lines.push_back(Mode(mode) + " end");
        };
    }
    // Any mode but wmRead prints as "write", and tests parse counts after the five characters of
    // "read ".
    static std::string Mode(TWorkMode mode) { return mode == TWorkMode::wmRead ? "read" : "write"; }
};

} // namespace lumatrove::test
