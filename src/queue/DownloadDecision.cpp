#include "DownloadDecision.h"

#include <array>
#include <optional>

namespace lumatrove {

namespace {

// A condition of a rule: the case's value must be this one, or any (empty).
using TMatch = std::optional<bool>;
constexpr TMatch Any;

struct TDownloadRule {
    TMatch Exists, Overwrite, Resume, RestartSupported;
    TDownloadAction Action;
};

// The first rule that matches decides.
constexpr std::array<TDownloadRule, 4> DownloadRules{{
    // exists  overwrite  resume  restart
    {true, false, false, Any, TDownloadAction::Ask},
    {Any, true, Any, Any, TDownloadAction::Replace},
    {Any, Any, true, true, TDownloadAction::Resume},
    {Any, Any, Any, Any, TDownloadAction::Replace},
}};

bool Matches(TMatch match, bool value) {
    return !match || *match == value;
}

} // namespace

TDownloadAction DownloadActionFor(const TDownloadCase& c) {
    for (const auto& rule : DownloadRules)
        if (Matches(rule.Exists, c.Exists) && Matches(rule.Overwrite, c.OverwritePreference) &&
            Matches(rule.Resume, c.ResumePreference) &&
            Matches(rule.RestartSupported, c.RestartSupported))
            return rule.Action;
    return TDownloadAction::Replace;
}

} // namespace lumatrove
