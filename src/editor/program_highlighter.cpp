#include "editor/program_highlighter.h"

#include "language/program_text.h"

#include <QPalette>
#include <QSignalBlocker>
#include <QTextDocument>

namespace
{
// Longest first, so ENDLOOP is not read as a shorter word.
constexpr QStringView kCommandWords[] = {u"STARTPROG", u"ENDLOOP", u"ENDPROG", u"BASE", u"CLAW",
                                         u"GOTO",      u"BEEP",    u"LOOP",    u"WAIT", u"ARM",
                                         u"OFF"};

bool StartsWithUpper(QStringView line, QStringView word)
{
    return line.startsWith(word, Qt::CaseInsensitive);
}

bool IsNumber(QStringView field)
{
    if (field.startsWith(u'-'))
        field = field.sliced(1);
    return !field.isEmpty() &&
           std::all_of(field.begin(), field.end(), [](QChar c) { return c.isDigit(); });
}

// A motor's direction, power or stop letter after its word ("U" in ARM;U;5).
bool IsMotorLetter(QStringView word, QStringView field)
{
    for (const MotorForms &forms : kMotorForms) {
        if (word != forms.keyword)
            continue;
        for (QStringView form : {forms.forwardMove, forms.reverseMove, forms.power, forms.stop})
            if (form.sliced(word.size() + 1, 1).compare(field, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

// Colour alone (and an underline) marks a class: a bold or italic face could change the
// width of a line, and the editor would then measure every line again.
struct Look {
    QPalette::ColorRole role;
    bool underline;
};
// In ColourClass order.
constexpr Look kLooks[] = {
    {QPalette::Link, false},            // Command
    {QPalette::Highlight, false},       // Separator
    {QPalette::LinkVisited, false},     // Number
    {QPalette::PlaceholderText, false}, // Remark
    {QPalette::Text, true},             // NotCommand
};
} // namespace

QList<ColourSpan> ClassifyProgramLine(QStringView line)
{
    if (line.isEmpty())
        return {};
    const int size = int(line.size());
    if (line.startsWith(u'\''))
        return {{0, size, ColourClass::Remark}};
    QStringView word;
    for (QStringView candidate : kCommandWords)
        if (StartsWithUpper(line, candidate)) {
            word = candidate;
            break;
        }
    if (word.isEmpty())
        return {{0, size, ColourClass::NotCommand}};
    QList<ColourSpan> spans{{0, int(word.size()), ColourClass::Command}};
    for (int at = int(word.size()); at < size;) {
        if (line[at] != u';') {
            ++at;
            continue;
        }
        spans.append({at, 1, ColourClass::Separator});
        const int start = at + 1;
        int end = start;
        while (end < size && line[end] != u';')
            ++end;
        const QStringView field = line.sliced(start, end - start);
        if (IsNumber(field))
            spans.append({start, end - start, ColourClass::Number});
        else if (IsMotorLetter(word, field))
            spans.append({start, end - start, ColourClass::Command});
        at = end;
    }
    return spans;
}

ProgramHighlighter::ProgramHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
    setPalette(QPalette());
}

void ProgramHighlighter::setPalette(const QPalette &palette)
{
    for (size_t i = 0; i < std::size(kLooks); ++i) {
        const Look &look = kLooks[i];
        QTextCharFormat &format = m_formats[i];
        format = QTextCharFormat();
        format.setForeground(palette.color(look.role));
        if (look.underline) {
            format.setUnderlineStyle(QTextCharFormat::DashUnderline);
            format.setUnderlineColor(palette.color(QPalette::PlaceholderText));
        }
    }
    quietRehighlight();
}

void ProgramHighlighter::setColouring(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    quietRehighlight();
}

// A whole rehighlight tells the document its contents changed although no character did;
// the editor would take that for typing and mark the program changed.
void ProgramHighlighter::quietRehighlight()
{
    if (!document())
        return;
    const QSignalBlocker quiet(document());
    rehighlight();
}

void ProgramHighlighter::highlightUnseen(QTextBlock block, int count)
{
    if (!m_on || !document())
        return;
    const QSignalBlocker quiet(document());
    for (; block.isValid() && count > 0; block = block.next(), --count)
        if (!block.userData())
            rehighlightBlock(block);
}

void ProgramHighlighter::highlightBlock(const QString &text)
{
    if (!m_on || m_deferred)
        return;
    // Marks the paragraph as coloured (its state stays, so no later paragraph is redone).
    if (!currentBlockUserData())
        setCurrentBlockUserData(new QTextBlockUserData);
    // A paragraph may hold several program lines, split by line separators.
    int start = 0;
    while (start <= text.size()) {
        int end = int(text.indexOf(QChar::LineSeparator, start));
        if (end < 0)
            end = int(text.size());
        for (const ColourSpan &span : ClassifyProgramLine(QStringView(text).sliced(start, end - start)))
            setFormat(start + span.start, span.length, m_formats[int(span.colour)]);
        start = end + 1;
    }
}
