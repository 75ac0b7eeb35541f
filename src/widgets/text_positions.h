// Positions in program text (lines end in CR LF) as the editor's panels and the error
// console count them, and the mapping between that text and the editor's own, whose lines
// end in a single line break.
#pragma once

#include <QString>

struct RowColumn {
    int row = 1;
    int column = 1;
};

// Row and column of the caret after `offset` characters of `text`: only CR starts a row,
// and the LF after it counts as a character of the new row.
RowColumn CaretRowColumn(const QString &text, int offset);

// Offset of the first character of line `line` (counting from 1, a line per CR), or 0
// when `line` is 0 or 1 or the text has fewer lines.
int LineStartOffset(const QString &text, int line);

// What the editor shows for an LF that no CR precedes: the editor would make a paragraph of
// it, yet for the program it is a character of its line. The symbol for line feed cannot be
// stored in a program file, so it stands for nothing else.
inline constexpr QChar kLoneLineFeed = QChar(0x240A);

// The editor shows CR LF (and a lone CR) as one line break, a lone LF as kLoneLineFeed;
// the program keeps CR LF and the lone LF.
QString EditorTextFromProgram(const QString &programText);
// From the editor's text, plain or raw (paragraph and line separators), to program text:
// each line break becomes CR LF, kLoneLineFeed an LF; every other character stays as it is.
QString ProgramTextFromEditor(const QString &editorText);

// Offsets of the program text against positions in the editor's text.
int EditorPositionFromOffset(const QString &programText, int offset);
int OffsetFromEditorPosition(const QString &editorText, int position);
