// Seeded faults on the virtual tower's output for reliability tests: whole chunks lost,
// single bytes corrupted, and a brick that falls silent after a number of requests.
#pragma once

#include <QByteArray>

#include <random>

class FaultInjector
{
  public:
    FaultInjector(double dropRate, double corruptRate, int muteAfter, quint32 seed);

    // Applies drop/corrupt to one chunk (an echo or a reply); false when it is lost.
    bool pass(QByteArray *chunk);
    // Counts one received request; true when the brick should still answer it.
    bool answerRequest();

  private:
    bool chance(double rate);

    double dropRate_, corruptRate_;
    int muteAfter_;
    int requests_ = 0;
    std::mt19937 random_;
};
