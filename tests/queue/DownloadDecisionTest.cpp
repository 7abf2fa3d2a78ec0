/*
 * Checks DownloadActionFor over all sixteen combinations of its four flags. Overwrite always leads
 * to Replace. A missing local file resumes only when resume is chosen and the server supports
 * restart, and is otherwise replaced. An existing file with neither preference is asked about, and
 * resume without restart support replaces.
 */
#include "queue/DownloadDecision.h"

#include <gtest/gtest.h>

using namespace lumatrove;

// Every case of (the local file exists, "Overwrite", "Resume", the server restarts).
TEST(DownloadDecision, EveryCase) {
    using A = TDownloadAction;
    const struct {
        TDownloadCase Case;
        TDownloadAction Action;
    } table[] = {
        // exists overwrite resume restart
        {{false, false, false, false}, A::Replace}, {{false, false, false, true}, A::Replace},
        {{false, false, true, false}, A::Replace},  {{false, false, true, true}, A::Resume},
        {{false, true, false, false}, A::Replace},  {{false, true, false, true}, A::Replace},
        {{false, true, true, false}, A::Replace},   {{false, true, true, true}, A::Replace},
        {{true, false, false, false}, A::Ask},      {{true, false, false, true}, A::Ask},
        {{true, false, true, false}, A::Replace},   {{true, false, true, true}, A::Resume},
        {{true, true, false, false}, A::Replace},   {{true, true, false, true}, A::Replace},
        {{true, true, true, false}, A::Replace},    {{true, true, true, true}, A::Replace},
    };
    for (const auto& row : table) {
        const auto& c = row.Case;
        EXPECT_EQ(DownloadActionFor(c), row.Action)
            << "exists " << c.Exists << ", overwrite " << c.OverwritePreference << ", resume "
            << c.ResumePreference << ", restart " << c.RestartSupported;
    }
}
