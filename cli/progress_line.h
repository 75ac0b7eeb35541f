// A download's progress as obri prints it: on a terminal one line that updates in place (a
// bar, bytes sent of all, seconds still to go); otherwise a plain line at every tenth, so a
// log shows steady progress without a carriage return in it.
#pragma once

#include <QString>

class ProgressLine
{
  public:
    explicit ProgressLine(bool terminal) : m_terminal(terminal) {}

    // The text to print for `done` of `total` bytes; empty when nothing changes on the output.
    QString update(qint64 done, qint64 total, qint64 secondsLeft);
    // Ends a line left open on the terminal, so other output starts on a fresh line.
    QString end();

  private:
    bool m_terminal;
    bool m_open = false;
    int m_tenths = 0; // tenths already printed as plain lines
};
