// Debian programs that some tests talk to as independent peers (nqc, firmdl3, brickOS).
// Without them those tests skip on a developer's machine; in CI (CI set) a missing peer
// fails instead, as those tests are the only ones that see some faults.
#pragma once

#include <QtGlobal>
#include <gtest/gtest.h>

inline bool PeersRequired()
{
    return !qEnvironmentVariableIsEmpty("CI");
}

// Ends the test: skipped, or failed in CI. `what` names the missing peer.
#define SKIP_WITHOUT_PEER(what)                                                                    \
    do {                                                                                           \
        if (!PeersRequired())                                                                      \
            GTEST_SKIP() << what << " is not installed";                                           \
        GTEST_FAIL() << what << " is not installed; CI needs it (scripts/install-deps)";           \
    } while (0)
