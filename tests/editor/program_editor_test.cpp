/*
 * Tests the program editor's colouring, marks, line counting, gutter and command completion.
 * ClassifyProgramLine turns one program line into ColourSpans of start, length and class, and the
 * highlighter applies them line by line inside each paragraph. Colours are taken from the palette.
 * setAidsEnabled turns both colouring and completion on or off. Marks are set and cleared per
 * owner name, shown as extra selections, and never touch the text, cursor or modified flag.
 * CompletionsFor maps a typed prefix to command forms that a completer popup offers at the caret.
 */
#include "editor/command_completion.h"
#include "editor/program_editor.h"
#include "editor/program_highlighter.h"
#include "language/program_text.h"
#include "widgets/text_positions.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace
{

using C = ColourClass;

TEST(ProgramHighlighter, LinesGetTheirColourClasses)
{
    struct Case {
        const char *line;
        QList<ColourSpan> spans;
    };
    // Spans cover only coloured characters, and plain text gets no span. In "BASE;P;-3" the sign
    // belongs to the number, giving one span of length 2. In "CLAW;U;X1" only the command and both
    // separators are coloured. A leading space or an unknown word marks the whole line NotCommand.
    const Case cases[] = {
        {"", {}},
        {"'move up", {{0, 8, C::Remark}}},
        {"STARTPROG", {{0, 9, C::Command}}},
        {"arm;u;10",
         {{0, 3, C::Command}, {3, 1, C::Separator}, {4, 1, C::Command}, {5, 1, C::Separator},
          {6, 2, C::Number}}},
        {"BASE;P;-3",
         {{0, 4, C::Command}, {4, 1, C::Separator}, {5, 1, C::Command}, {6, 1, C::Separator},
          {7, 2, C::Number}}},
        {"CLAW;S", {{0, 4, C::Command}, {4, 1, C::Separator}, {5, 1, C::Command}}},
        // U is no claw letter; a field that is no number stays plain.
        {"CLAW;U;X1", {{0, 4, C::Command}, {4, 1, C::Separator}, {6, 1, C::Separator}}},
        {"LOOP;3", {{0, 4, C::Command}, {4, 1, C::Separator}, {5, 1, C::Number}}},
        {"ENDLOOP", {{0, 7, C::Command}}},
        {"GOTO;2", {{0, 4, C::Command}, {4, 1, C::Separator}, {5, 1, C::Number}}},
        // Read as the checker reads it: LOOP begins the line, so it is a command badly formed.
        {"LOOP 3", {{0, 4, C::Command}}},
        {"HELLO;1", {{0, 7, C::NotCommand}}},
        {" ARM;S", {{0, 6, C::NotCommand}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClassifyProgramLine(QString::fromLatin1(c.line)), c.spans) << c.line;
}

TEST(ProgramHighlighter, ColoursComeFromThePaletteAndSwitchOffQuietly)
{
    ProgramEditor editor;
    editor.replaceText(u"ARM;U;5\n'note"_s);
    QSignalSpy changed(&editor, &QPlainTextEdit::textChanged);
    // Two palettes are tried in turn, to show that the colour of the first span tracks
    // QPalette::Link each time rather than being fixed once.
    for (const QColor &link : {QColor(Qt::blue), QColor(Qt::cyan)}) {
        QPalette palette = editor.palette();
        palette.setColor(QPalette::Link, link);
        editor.setPalette(palette);
        const QList<QTextLayout::FormatRange> formats = editor.document()->begin().layout()->formats();
        ASSERT_FALSE(formats.isEmpty());
        EXPECT_EQ(formats.first().format.foreground().color(), link);
    }
    editor.setAidsEnabled(false);
    EXPECT_TRUE(editor.document()->begin().layout()->formats().isEmpty());
    editor.setAidsEnabled(true);
    EXPECT_FALSE(editor.document()->begin().layout()->formats().isEmpty());
    // Colouring changes only layout formats, so textChanged never fires and the document stays
    // unmodified.
    EXPECT_EQ(changed.count(), 0) << "colouring never reports a change of the text";
    EXPECT_FALSE(editor.document()->isModified());
}

// Several program lines in one paragraph (split by Shift+Return): each line is coloured
// as a line of its own, at its own place in the paragraph.
TEST(ProgramHighlighter, EveryLineOfAParagraphGetsItsOwnColoursAtItsOwnPlace)
{
    // The three lines go into one paragraph, joined by line separators. Each line starts at the
    // running sum of earlier lengths plus one per separator: "BEEP" at 0, "'note" at 5 and
    // "ARM;U;10" at 11.
    ProgramEditor editor;
    editor.replaceText(u"x"_s);
    const QString lines[] = {u"BEEP"_s, u"'note"_s, u"ARM;U;10"_s};
    QTextCursor cursor(editor.document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(QStringList(std::begin(lines), std::end(lines)).join(QChar::LineSeparator));
    ASSERT_EQ(editor.document()->blockCount(), 1);
    const QList<QTextLayout::FormatRange> formats = editor.document()->begin().layout()->formats();
    // Each line's own spans, moved to where the line starts in the paragraph.
    QList<std::pair<int, int>> expected;
    int start = 0;
    for (const QString &line : lines) {
        for (const ColourSpan &span : ClassifyProgramLine(line))
            expected.append({start + span.start, span.length});
        start += int(line.size()) + 1;
    }
    QList<std::pair<int, int>> shown;
    for (const QTextLayout::FormatRange &range : formats)
        shown.append({range.start, range.length});
    EXPECT_EQ(shown, expected);
    // The remark on the second line has the remark's colour.
    const auto remark = std::find_if(formats.begin(), formats.end(),
                                     [](const auto &range) { return range.start == 5; });
    ASSERT_NE(remark, formats.end());
    EXPECT_EQ(remark->length, 5);
    EXPECT_NE(remark->format.foreground(), formats.first().format.foreground());
}

// An error's wavy underline covers its line only, and stays so while lines are typed after
// it, until the next check lays the marks again.
TEST(ProgramEditor, AnErrorUnderlinesItsLineOnly)
{
    ProgramEditor editor;
    editor.replaceText(u"STARTPROG\nBEEP"_s);
    const QList<EditorMark> missingEnd = {{1, MarkKind::Error, u"Error 102"_s, 10}};
    editor.setMarks(u"live-check"_s, missingEnd);
    const auto underlined = [&editor] {
        QList<std::pair<int, int>> spans;
        for (const QTextEdit::ExtraSelection &s : editor.extraSelections())
            if (s.format.underlineStyle() == QTextCharFormat::WaveUnderline)
                spans.append({s.cursor.selectionStart(), s.cursor.selectionEnd()});
        return spans;
    };
    EXPECT_EQ(underlined(), (QList<std::pair<int, int>>{{0, 9}}));
    // Lines typed at the end of the marked line are not underlined.
    QTextCursor end(editor.document()->begin());
    end.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(end);
    // Return and typing at the end of the marked line add a new line, but the underline keeps its
    // old range.
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, "ARM;U;1");
    EXPECT_EQ(underlined(), (QList<std::pair<int, int>>{{0, 9}}));
    // The same marks after an edit are laid again on their lines as they are now.
    editor.setMarks(u"live-check"_s, missingEnd);
    EXPECT_EQ(underlined(), (QList<std::pair<int, int>>{{0, 9}}));
    QTextCursor split(editor.document()->begin());
    split.setPosition(5);
    editor.setTextCursor(split);
    QTest::keyClick(&editor, Qt::Key_Return);
    editor.setMarks(u"live-check"_s, missingEnd);
    EXPECT_EQ(underlined(), (QList<std::pair<int, int>>{{0, 5}}));
}

TEST(ProgramEditor, LinesAreCountedAsTheCheckerCountsThem)
{
    // Editor text (a line separator breaks a program line inside one paragraph), the line
    // of each probed position.
    struct Case {
        QString text;
        QList<std::pair<int, int>> positionLines;
    };
    const QChar sep = QChar::LineSeparator;
    const Case cases[] = {
        {u"A"_s, {{0, 1}, {1, 1}}},
        {u"A\nBC\n"_s, {{0, 1}, {2, 2}, {4, 2}, {5, 3}}},
        {u"A"_s + sep + u"B\nC"_s, {{0, 1}, {2, 2}, {4, 3}}},
        {u"X\nA"_s + sep + sep + u"B\nC"_s, {{2, 2}, {4, 3}, {5, 4}, {7, 5}}},
    };
    for (const Case &c : cases) {
        ProgramEditor editor;
        editor.replaceText(u"x"_s);
        // A separator counts only when typed or pasted, as the window puts text in.
        QTextCursor cursor(editor.document());
        cursor.select(QTextCursor::Document);
        cursor.insertText(c.text);
        // The editor's count must equal the count of the program text it hands to the checker.
        const QString program = ProgramTextFromEditor(editor.toPlainText());
        EXPECT_EQ(editor.lineCount(), CountLines(program)) << c.text.toStdString();
        for (const auto &[position, line] : c.positionLines) {
            EXPECT_EQ(editor.lineAtPosition(position), line) << c.text.toStdString() << " @" << position;
            const auto [start, end] = editor.lineRange(line);
            EXPECT_LE(start, position);
            EXPECT_GE(end, position);
        }
        // A line past the end has no range and reports -1 as its start.
        EXPECT_EQ(editor.lineRange(editor.lineCount() + 1).first, -1);
    }
}

// An error mark and a run mark come from different owners. Setting an empty list for one owner
// removes only that owner's marks, and clearMarks removes the rest. The selection from 2 to 12
// must come through it all untouched, with no text or cursor signal.
TEST(ProgramEditor, MarksBelongToTheirOwnersAndLeaveTheTextAlone)
{
    ProgramEditor editor;
    editor.replaceText(u"STARTPROG\nARM;U;1O0\nENDPROG"_s);
    QTextCursor selection = editor.textCursor();
    selection.setPosition(2);
    selection.setPosition(12, QTextCursor::KeepAnchor);
    editor.setTextCursor(selection);
    editor.document()->setModified(false);
    QSignalSpy changed(&editor, &QPlainTextEdit::textChanged);
    QSignalSpy moved(&editor, &QPlainTextEdit::cursorPositionChanged);

    const EditorMark error{2, MarkKind::Error, u"Error 303, Line 2, Task 0: Parameter not accepted"_s, 10};
    const EditorMark run{3, MarkKind::RunLine, u"Running"_s, 5};
    editor.setMarks(u"live-check"_s, {error});
    editor.setMarks(u"run-view"_s, {run});
    // marks() returns the marks in the order their owners set them.
    EXPECT_EQ(editor.marks(), (QList<EditorMark>{error, run}));
    EXPECT_EQ(editor.markText(2), error.tooltip);
    EXPECT_EQ(editor.extraSelections().size(), 2);
    editor.setMarks(u"live-check"_s, {});
    EXPECT_EQ(editor.marks(), QList<EditorMark>{run});
    editor.clearMarks(u"run-view"_s);
    EXPECT_TRUE(editor.marks().isEmpty());
    EXPECT_TRUE(editor.extraSelections().isEmpty());

    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(editor.textCursor().anchor(), 2);
    EXPECT_EQ(editor.textCursor().position(), 12);
    EXPECT_FALSE(editor.document()->isModified());
}

TEST(ProgramEditor, GutterShowsEveryLineNumberAndReportsClicks)
{
    ProgramEditor editor;
    editor.resize(400, 300);
    editor.replaceText(u"A\nB\nC"_s);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QWidget *gutter = editor.findChild<QWidget *>(u"txtProgramGutter"_s);
    ASSERT_NE(gutter, nullptr);
    EXPECT_GE(gutter->width(), editor.fontMetrics().horizontalAdvance(u"99"_s));
    QSignalSpy clicked(&editor, &ProgramEditor::gutterClicked);
    const QTextBlock second = editor.document()->findBlockByNumber(1);
    const int y = int(editor.cursorRect(QTextCursor(second)).center().y());
    QTest::mouseClick(gutter, Qt::LeftButton, {}, QPoint(4, y));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().first().toInt(), 2);
}

TEST(CommandCompletion, OffersTheFormsThatFit)
{
    struct Case {
        const char *typed;
        QStringList offered;
    };
    // Matching ignores case, and the offered forms are upper-case. An empty prefix, a finished
    // form such as "GOTO;" or "LOOP;3", and a word no command starts with all offer nothing.
    const Case cases[] = {
        {"", {}},
        {"AR", {u"ARM;U;"_s, u"ARM;D;"_s, u"ARM;P;"_s, u"ARM;S"_s}},
        {"arm;p", {u"ARM;P;"_s}},
        {"END", {u"ENDPROG"_s, u"ENDLOOP"_s}},
        {"G", {u"GOTO;"_s}},
        {"GOTO;", {}},
        {"LOOP;3", {}},
        {"X", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CompletionsFor(QString::fromLatin1(c.typed)), c.offered) << c.typed;
    // Forms that no prefix case reaches are still in the full list.
    EXPECT_TRUE(CompletionCommands().contains(u"BASE;L;"_s));
    EXPECT_TRUE(CompletionCommands().contains(u"CLAW;C;"_s));
}

TEST(CommandCompletion, ListIsOfferedNeverInsertsAndEscDismissesIt)
{
    ProgramEditor editor;
    editor.replaceText(u"STARTPROG\n"_s);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.activateWindow();
    editor.moveCursor(QTextCursor::End);
    QAbstractItemView *list = editor.completer()->popup();
    const auto offered = [&] {
        QStringList rows;
        for (int i = 0; i < editor.completer()->completionModel()->rowCount(); ++i)
            rows << editor.completer()->completionModel()->index(i, 0).data().toString();
        return rows;
    };

    QTest::keyClicks(&editor, "LO");
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(offered(), QStringList{u"LOOP;"_s});
    // At the caret, never over the line numbers left of the text.
    const QPoint caret = editor.viewport()->mapToGlobal(editor.cursorRect().bottomLeft());
    // The popup's left edge lines up with the caret, so it never covers the line numbers, and its
    // top is at or below the caret's bottom.
    EXPECT_EQ(list->mapToGlobal(QPoint(0, 0)).x(), caret.x());
    EXPECT_GE(list->mapToGlobal(QPoint(0, 0)).y(), caret.y());
    EXPECT_EQ(editor.toPlainText(), u"STARTPROG\nLO"_s) << "offering inserts nothing";
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(editor.toPlainText(), u"STARTPROG\nLO"_s);

    // Enter with nothing chosen ends the line; Ctrl+Space on the new line offers all.
    QTest::keyClicks(&editor, "O");
    ASSERT_TRUE(list->isVisible());
    // With no row chosen, Return ends the line as usual instead of taking a completion.
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.toPlainText(), u"STARTPROG\nLOO\n"_s);
    QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(list->isVisible());
    // Ctrl+Space on an empty line offers every command form.
    EXPECT_EQ(offered(), CompletionCommands());
    EXPECT_EQ(editor.toPlainText(), u"STARTPROG\nLOO\n"_s);

    // Choosing one puts it in place of what was typed.
    QTest::keyClick(&editor, Qt::Key_Escape);
    QTest::keyClicks(&editor, "wa");
    ASSERT_TRUE(list->isVisible());
    // Choosing the first row for "wa" replaces the typed letters with "WAIT;".
    list->setCurrentIndex(editor.completer()->completionModel()->index(0, 0));
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.toPlainText(), u"STARTPROG\nLOO\nWAIT;"_s);

    // Off: typing offers nothing.
    editor.setAidsEnabled(false);
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, "AR");
    EXPECT_FALSE(list->isVisible());
    QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(list->isVisible());
}

} // namespace
