/*
 * Tests the text helpers the language code uses: splitting program text into lines, reading
 * numeric parameters, progress figures and upper-casing. Each test runs a table of inputs against
 * the expected results. In the line test, CountLines and LineReader must agree, so the count of
 * lines is checked before the reader is walked through them.
 */
#include "language/program_text.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ProgramText, LinesEndAtCrAndSkipTheNextCharacter)
{
    // Empty text still counts as one empty line. A text ending in CR LF gives a last empty line,
    // so "A\r\n" is two lines.
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        {u""_s, {u""_s}},
        {u"A\r\nB"_s, {u"A"_s, u"B"_s}},
        {u"A\r\n"_s, {u"A"_s, u""_s}},
        {u"A\rXB"_s, {u"A"_s, u"B"_s}},       // the character after CR is skipped
        {u"A\r\r"_s, {u"A"_s, u""_s, u""_s}}, // even when it is a CR
        {u"A\nB"_s, {u"A\nB"_s}},             // a lone LF ends nothing
        {u"\r\n\r\n"_s, {u""_s, u""_s, u""_s}},
        {QStringView(u"A\0B\r\nC", 6).toString(), {QStringView(u"A\0B", 3).toString(), u"C"_s}},
    };
    // An assert, not an expect: a wrong count ends the test before the reader is walked through a
    // list of the wrong length.
    for (const auto &c : cases) {
        ASSERT_EQ(CountLines(c.text), c.lines.size()) << c.text.toStdString();
        LineReader reader(c.text);
        for (const QString &expected : c.lines)
            EXPECT_EQ(reader.next().toString(), expected) << c.text.toStdString();
    }
}

// Only the plain decimal spelling of a signed 16-bit value is read; an empty optional means the
// text is refused.
TEST(ProgramText, ParametersMustSurviveASixteenBitRoundTrip)
{
    const struct {
        QString text;
        std::optional<int> value;
    } cases[] = {
        {u"0"_s, 0},       {u"7"_s, 7},       {u"32767"_s, 32767}, {u"-32768"_s, -32768},
        {u"-1"_s, -1},     {u"32768"_s, {}},  {u"-32769"_s, {}},   {u"-0"_s, {}},
        {u"0100"_s, {}},   {u"+5"_s, {}},     {u" 5"_s, {}},       {u"5 "_s, {}},
        {u"5;6"_s, {}},    {u"5.0"_s, {}},    {u""_s, {}},         {u"-"_s, {}},
        {u"100000"_s, {}}, {u"\uff15"_s, {}}, // full-width 5
        {u"00"_s, {}},     {u"1e3"_s, {}},
    };
    // Leading zeros, a plus sign, "-0", spaces, full-width digits and exponents are all refused,
    // as are values just outside -32768 to 32767.
    for (const auto &c : cases)
        EXPECT_EQ(ReadParameter(c.text), c.value) << c.text.toStdString();
}

TEST(ProgramText, ProgressRoundsHalvesToEven)
{
    const struct {
        int k, n, percent;
    } cases[] = {
        {1, 40, 2}, // 2.5
        {3, 8, 38}, // 37.5
        {5, 8, 62}, // 62.5
        {1, 3, 33},    {2, 3, 67},   {1, 1, 100},
        {1, 32767, 0}, {23, 40, 57}, // k / n * 100 in floating point is 57.4999...
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProgressPercent(c.k, c.n), c.percent) << c.k << "/" << c.n;
    // The progress text holds the line number, the line count, the percent from the same rounding
    // and the task number.
    EXPECT_EQ(ProgressText(u"Checking"_s, 1, 40, 1), u"Checking line 1 of 40 (2% done) of task 1");
}

TEST(ProgramText, UpperCaseKeepsEveryPosition)
{
    const struct {
        QString text, upper;
    } cases[] = {
        {u"arm;u;100\r\nbeep"_s, u"ARM;U;100\r\nBEEP"_s},
        {u"stra\u00dfe"_s, u"STRA\u00dfE"_s}, // ß has no single upper-case letter
        {u"\ufb01x"_s, u"\ufb01X"_s},         // nor the ligature fi
        {u"\u00e9t\u00e9 \u01c6"_s, u"\u00c9T\u00c9 \u01c4"_s},
        {u"\U00010428"_s, u"\U00010400"_s}, // outside the BMP: a surrogate pair
        {QStringView(u"a\0b", 3).toString(), QStringView(u"A\0B", 3).toString()},
        {u"ALREADY UPPER 123"_s, u"ALREADY UPPER 123"_s},
    };
    // A letter is upper-cased only when its upper form keeps the length, so ß and the fi ligature
    // stay as they are. A surrogate pair maps to another pair, and NUL passes through.
    for (const auto &c : cases) {
        const QString upper = UpperCaseProgramText(c.text);
        EXPECT_EQ(upper, c.upper) << c.text.toStdString();
        // The equal size keeps every offset into the text pointing at the same character after
        // upper-casing.
        EXPECT_EQ(upper.size(), c.text.size());
    }
}
