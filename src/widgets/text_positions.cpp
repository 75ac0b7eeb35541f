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
    QString text = programText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(kCR, kLF);
    return text;
}

QString ProgramTextFromEditor(const QString &editorText)
{
    QString text = editorText;
    text.replace(kLF, QLatin1String("\r\n"));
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
    return end + int(QStringView(editorText).left(end).count(kLF));
}
