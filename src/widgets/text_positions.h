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

// The editor shows CR LF (and a lone CR) as one line break; the program keeps CR LF.
QString EditorTextFromProgram(const QString &programText);
QString ProgramTextFromEditor(const QString &editorText);

// Offsets of the program text against positions in the editor's text.
int EditorPositionFromOffset(const QString &programText, int offset);
int OffsetFromEditorPosition(const QString &editorText, int position);
