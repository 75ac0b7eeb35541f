// The virtual RCX served on a pseudo-terminal: a tower and brick that any RCX host (our link,
// nqc, firmdl3) talks to as to real hardware. rcxsim and ximora2's built-in virtual RCX both
// run it; it serves the pty from its own thread until stop() or destruction.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

struct SimOptions {
    bool usb = false;             // no tower echo
    bool romOnly = false;         // start without firmware (FW 0.0)
    bool fastClock = false;       // answer at once, run programs in virtual time
    bool silentOnRepeats = false; // a repeated request gets silence, not the previous reply
    QString tracePath;            // one line per observable change; empty = no trace
    double dropRate = 0, corruptRate = 0;
    int muteAfter = -1; // stop answering after this many packets; -1 = never
    quint32 seed = 1;
    int batteryMillivolts = 9000; // what Get battery reports
    // Milliseconds on a steady clock, read on the serving thread; empty: the real one. A test
    // puts the brick and the window on one clock it moves by hand.
    std::function<double()> clock;
};

class VirtualRcxHost
{
  public:
    explicit VirtualRcxHost(const SimOptions &o);
    ~VirtualRcxHost();
    VirtualRcxHost(const VirtualRcxHost &) = delete;
    VirtualRcxHost &operator=(const VirtualRcxHost &) = delete;

    // Opens the pty and starts serving it; false with *error set when that fails.
    bool start(QString *error);
    // The slave side's path (e.g. /dev/pts/7), empty before start().
    QString devicePath() const;
    // Stops the thread and closes the pty; safe to call twice.
    void stop();

    // Both from any thread while the brick serves: the level Get battery reports, and the
    // On-Off button pressed on a brick that was switched off (a brick that is on stays on).
    void setBatteryMillivolts(int millivolts);
    void pressOnButton();
    // Requests that arrived whole so far, answered or not: how often a host tried.
    int requestsReceived() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
