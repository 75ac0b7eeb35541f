/*
 * Converts between program text, whose lines end in CR LF, and the editor's text, where each line
 * break is one LF and a lone LF shows as kLoneLineFeed. It also maps caret offsets and line
 * numbers between the two.
 */
#include "widgets/text_positions.h"

#include <algorithm>

namespace
{
const QChar kCR = QLatin1Char('\r');
const QChar kLF = QLatin1Char('\n');
} // namespace

RowColumn CaretRowColumn(const QString &text, int offset)
{
    RowColumn at;
    const int end = std::clamp(offset, 0, int(text.size()));
    // Example: in a, b, CR, LF, c, d at offset 5, the steps pass a and b (column 3), then CR (row
    // 2, column 0), then LF and c, giving row 2, column 2.
    for (int i = 0; i < end; ++i) {
        ++at.column;
        if (text[i] == kCR) {
            ++at.row;
            at.column = 0;
        }
    }
    return at;
}

int LineStartOffset(const QString &text, int line)
{
    if (line <= 1)
        return 0;
    int count = 1;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == kCR && ++count == line)
            return i + 2; // past the CR and the LF that follows it
    }
    return 0;
}

QString EditorTextFromProgram(const QString &programText)
{
    QString text;
    text.reserve(programText.size());
    for (qsizetype i = 0; i < programText.size(); ++i) {
        const QChar c = programText[i];
        if (c == kCR) {
            text += kLF;
            // A CR swallows the LF after it, so CR LF and a lone CR both become a single LF.
            if (i + 1 < programText.size() && programText[i + 1] == kLF)
                ++i;
        } else {
            text += c == kLF ? kLoneLineFeed : c;
        }
    }
    return text;
}

QString ProgramTextFromEditor(const QString &editorText)
{
    QString text;
    text.reserve(editorText.size() + editorText.size() / 8);
    for (const QChar c : editorText) {
        if (c == kLF || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            text += QLatin1String("\r\n");
        else
            text += c == kLoneLineFeed ? kLF : c;
    }
    return text;
}

int EditorPositionFromOffset(const QString &programText, int offset)
{
    const int end = std::clamp(offset, 0, int(programText.size()));
    int position = 0;
    for (int i = 0; i < end; ++i) {
        // CR LF is one character in the editor: the LF of a pair takes no place of its own.
        if (programText[i] == kLF && i > 0 && programText[i - 1] == kCR)
            continue;
        ++position;
    }
    return position;
}

int OffsetFromEditorPosition(const QString &editorText, int position)
{
    const int end = std::clamp(position, 0, int(editorText.size()));
    // Each LF in the editor stood for CR LF, so each one before the position adds one offset: a,
    // LF, b at position 2 gives offset 3.
    return end + int(QStringView(editorText).left(end).count(kLF));
}
