/*
 * Draws every fault from one seeded generator, so the same seed and the same order of calls give
 * the same drops, flipped bits and silence.
 */
#include "fault_injector.h"

FaultInjector::FaultInjector(double dropRate, double corruptRate, int muteAfter, quint32 seed)
    : dropRate_(dropRate), corruptRate_(corruptRate), muteAfter_(muteAfter), random_(seed)
{
}

bool FaultInjector::chance(double rate)
{
    return rate > 0 && std::uniform_real_distribution<double>(0, 1)(random_) < rate;
}

bool FaultInjector::pass(QByteArray *chunk)
{
    // An empty chunk uses no random draw and passes untouched.
    if (chunk->isEmpty())
        return true;
    if (chance(dropRate_))
        return false;
    if (chance(corruptRate_)) {
        const int at = std::uniform_int_distribution<int>(0, int(chunk->size()) - 1)(random_);
        const int bit = std::uniform_int_distribution<int>(0, 7)(random_);
        (*chunk)[at] = static_cast<char>((*chunk)[at] ^ (1 << bit));
    }
    return true;
}

bool FaultInjector::answerRequest()
{
    ++requests_;
    // A negative muteAfter never mutes; with muteAfter 3 the fourth request and all later ones go
    // unanswered.
    return muteAfter_ < 0 || requests_ <= muteAfter_;
}
