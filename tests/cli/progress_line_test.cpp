// obri's download progress: in place on a terminal, a plain line per tenth otherwise.
#include "progress_line.h"

#include <gtest/gtest.h>

namespace
{

struct Step {
    qint64 done, total, secondsLeft;
    const char *expected;
};

// Feed runs one ProgressLine through the steps and checks each update's text against that step's
// expected text. It returns the texts joined together, and when ended is given it also stores what
// end() returns.
QString Feed(bool terminal, const std::vector<Step> &steps, QString *ended = nullptr)
{
    ProgressLine line(terminal);
    QString out;
    for (const Step &s : steps) {
        const QString text = line.update(s.done, s.total, s.secondsLeft);
        EXPECT_EQ(text.toStdString(), s.expected) << s.done << " of " << s.total;
        out += text;
    }
    if (ended)
        *ended = line.end();
    return out;
}

TEST(ProgressLine, PlainLinesOncePerTenthEvenWhenATaskStartsOver)
{
    // Worked example: 20 of 200 is 10%, the first tenth, so it prints, and 90 of 200 prints 40%.
    // After the restart, 30 and 99 stay at or below the 40% tenth already printed, so nothing
    // prints. A total of 0 prints nothing.
    Feed(false, {{0, 200, 9, ""},
                 {19, 200, 8, ""},
                 {20, 200, 8, "Sent 20 of 200 bytes (10%)\n"},
                 {90, 200, 5, "Sent 90 of 200 bytes (40%)\n"},
                 {30, 200, 7, ""}, // a task restarted
                 {99, 200, 4, ""},
                 {200, 200, 0, "Sent 200 of 200 bytes (100%)\n"},
                 {200, 0, 0, ""}});
}

TEST(ProgressLine, OneLineUpdatedInPlaceOnATerminal)
{
    QString ended;
    // 100 of 400 fills 6 of the 24 bar cells (24 × 25%). Each update returns to the line start
    // with \r and clears the old tail with ESC[K.
    Feed(true,
         {{0, 400, 12,
           "\r[........................]   0%  0 of 400 bytes, 12 seconds remaining\x1b[K"},
          {100, 400, 9,
           "\r[######..................]  25%  100 of 400 bytes, 9 seconds remaining\x1b[K"}},
         &ended);
    EXPECT_EQ(ended, QStringLiteral("\n")); // an error must not print over the bar
    // At 100% the text carries its own newline, so end() then has nothing left to add.
    Feed(true, {{400, 400, 0, "\r[########################] 100%  400 of 400 bytes\x1b[K\n"}},
         &ended);
    EXPECT_EQ(ended, QString());
}

} // namespace
