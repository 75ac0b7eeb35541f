/*
 * Checks the text-position helpers against hand-worked results. It covers the caret's row and
 * column in program text, the offset where a numbered line starts, and the mapping between program
 * text with CR LF breaks and editor text with single breaks. It also checks the splitting of a
 * §-separated error list into items that parse into line and task.
 */
#include "language/error_items.h"
#include "widgets/text_positions.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace
{

struct CaretCase {
    const char *text;
    int offset;
    int row;
    int column;
};

// Prints CR and LF as visible tags so that a failing case's text stays on one line in gtest
// output; an empty text prints as <empty>.
void PrintTo(const CaretCase &c, std::ostream *os)
{
    std::string text;
    for (const char *p = c.text; *p; ++p)
        text += *p == '\r' ? "<CR>" : *p == '\n' ? "<LF>" : std::string(1, *p);
    *os << (text.empty() ? "<empty>" : text) << " at " << c.offset;
}

class CaretDisplay : public ::testing::TestWithParam<CaretCase>
{
};

TEST_P(CaretDisplay, CountsOnlyCarriageReturnsAsLineEnds)
{
    const CaretCase &c = GetParam();
    const RowColumn at = CaretRowColumn(QString::fromLatin1(c.text), c.offset);
    EXPECT_EQ(at.row, c.row);
    EXPECT_EQ(at.column, c.column);
}

// A lone LF is not a line end, so "ab\ncd" at 4 is row 1, column 5. Offset 3 sits between CR and
// LF and gives row 2, column 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaretDisplay,
    ::testing::Values(CaretCase{"", 0, 1, 1}, CaretCase{"ab\r\ncd", 0, 1, 1},
                      CaretCase{"ab\r\ncd", 2, 1, 3}, CaretCase{"ab\r\ncd", 4, 2, 1},
                      CaretCase{"ab\r\ncd", 5, 2, 2}, CaretCase{"ab\r\ncd", 3, 2, 0},
                      CaretCase{"ab\ncd", 4, 1, 5}, CaretCase{"a\r\n\r\nb", 6, 3, 2}));

TEST(LineStart, FindsTheCharacterAfterTheLineBreak)
{
    const QString text = QStringLiteral("L1\r\nL2\r\nL3");
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 4}, {3, 8}, {4, 0}, {99, 0}};
    for (const auto &[line, offset] : cases)
        EXPECT_EQ(LineStartOffset(text, line), offset) << "line " << line;
}

TEST(EditorMapping, OffsetsSurviveTheEditorsSingleLineBreaks)
{
    const QString program = QStringLiteral("STARTPROG\r\n\r\nENDPROG");
    const QString editor = EditorTextFromProgram(program);
    EXPECT_EQ(editor, QStringLiteral("STARTPROG\n\nENDPROG"));
    EXPECT_EQ(ProgramTextFromEditor(editor), program);
    // Round trips over offsets before, inside and after the blank line. Offset 11 follows the
    // first CR LF, which the editor holds as one LF, so it maps to 10.
    for (int offset : {0, 9, 11, 13, 20}) {
        EXPECT_EQ(OffsetFromEditorPosition(editor, EditorPositionFromOffset(program, offset)),
                  offset);
    }
    EXPECT_EQ(EditorPositionFromOffset(program, 11), 10);
}

// Only line breaks are mapped: a non-breaking space stays, and an LF without a CR before it
// is a character of its line that comes back as it was.
TEST(EditorMapping, EveryOtherCharacterComesBackAsItWas)
{
    const QString program = QStringLiteral("A\u00a0B\r\nC\nD\r\n\nE\r\n");
    const QString editor = EditorTextFromProgram(program);
    // A lone LF becomes U+240A in the editor, an ordinary visible character, and turns back into
    // LF on the way out.
    EXPECT_EQ(editor, QStringLiteral("A\u00a0B\nC\u240aD\n\u240aE\n"));
    EXPECT_EQ(ProgramTextFromEditor(editor), program);
    // The editor's raw text: paragraph and line separators are line breaks.
    EXPECT_EQ(ProgramTextFromEditor(QStringLiteral("A\u2029B\u2028C\u240a\u00a0")),
              QStringLiteral("A\r\nB\r\nC\n\u00a0"));
    for (int offset = 0; offset <= program.size(); ++offset) {
        if (offset > 0 && program[offset - 1] == u'\r')
            continue; // between CR and LF: no place of its own in the editor
        EXPECT_EQ(OffsetFromEditorPosition(editor, EditorPositionFromOffset(program, offset)),
                  offset);
    }
}

TEST(ErrorList, EachMessageLosesItsSeparatorAndLastCharacter)
{
    // "Correct" with its separator yields the single item "No errors".
    EXPECT_EQ(ErrorListItems(QStringLiteral("Correct\u00a7")), QStringList{"No errors"});
    const QString list =
        QStringLiteral("Error 202, Line 2, Task 0: Command not formatted correctly.\u00a7"
                       "Error 303, Line 3, Task 0: Parameter not accepted.\u00a7");
    EXPECT_EQ(ErrorListItems(list),
              (QStringList{"Error 202, Line 2, Task 0: Command not formatted correctly",
                           "Error 303, Line 3, Task 0: Parameter not accepted"}));
    // A bare separator yields one empty item, not an empty list.
    EXPECT_EQ(ErrorListItems(QStringLiteral("\u00a7")), QStringList{QString()});
}

TEST(ErrorList, ItemsPointAtLineAndTask)
{
    const auto at =
        ParseErrorItem(QStringLiteral("Error 201, Line 12, Task 3: Unknown command: A,B:C"));
    // ASSERT stops the test here so that a failed parse is never dereferenced below.
    ASSERT_TRUE(at);
    EXPECT_EQ(at->line, 12);
    EXPECT_EQ(at->task, 3);
    EXPECT_FALSE(ParseErrorItem(QStringLiteral("No errors")));
}

} // namespace
