/*
 * A plain-text editor for one task, with a line-number gutter, marks kept per owner, deferred
 * syntax colouring and a command completion popup. Once any line separator is typed or pasted,
 * program lines are counted per separator as well as per block, through a lazily rebuilt table of
 * each block's first line. lineRange, lineAtPosition and lineCount all use that count, so mark and
 * checker line numbers agree. rebuildDecorations turns the marks into extra selections, plus a
 * per-line top mark that paintGutter draws. Each content change invalidates the line table and
 * marks decorations stale.
 */
#include "editor/program_editor.h"

#include "editor/command_completion.h"
#include "editor/mark_style.h"
#include "editor/program_highlighter.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace
{
// U+2028, which QPlainTextEdit keeps inside a block instead of starting a new one.
constexpr QChar kLineSeparator = QChar::LineSeparator;
} // namespace

// The gutter only forwards its work: painting, mouse presses and tooltips go to the editor, which
// knows the lines.
class LineGutter : public QWidget
{
  public:
    explicit LineGutter(ProgramEditor *editor) : QWidget(editor), m_editor(editor)
    {
        setObjectName(QStringLiteral("txtProgramGutter"));
        // Opaque painting is set because paintGutter fills every exposed rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QSize sizeHint() const override { return {m_editor->gutterWidth(), 0}; }

  protected:
    void paintEvent(QPaintEvent *event) override { m_editor->paintGutter(event); }
    // gutterEvent accepts only what it handled. An accepted tooltip or press ends here; anything
    // else goes on to QWidget.
    bool event(QEvent *event) override
    {
        m_editor->gutterEvent(event);
        return event->isAccepted() && (event->type() == QEvent::ToolTip ||
                                       event->type() == QEvent::MouseButtonPress)
                   ? true
                   : QWidget::event(event);
    }

  private:
    ProgramEditor *m_editor;
};

ProgramEditor::ProgramEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    m_gutter = new LineGutter(this);
    // A new line can need another gutter digit.
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateGutterWidth(); });
    // updateRequest comes both with a scroll distance and with a repainted band. The gutter
    // follows by scrolling its pixels or by repainting the same band.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        // Not inside the document's change that asked for the repaint: afterwards.
        if (m_highlighter && !m_highlightQueued) {
            m_highlightQueued = true;
            // The flag keeps a burst of repaint requests to a single queued colouring call.
            QMetaObject::invokeMethod(this, &ProgramEditor::highlightShown, Qt::QueuedConnection);
        }
        if (dy)
            m_gutter->scroll(0, dy);
        else
            m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    });
    // contentsChange gives position, removed and added counts. Only added characters can bring in
    // a line separator.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { noteChange(position, added); });
    updateGutterWidth();

    m_highlighter = new ProgramHighlighter(document());
    m_highlighter->setPalette(palette());
    m_offered = new QStringListModel(this);
    m_completer = new QCompleter(m_offered, this);
    m_completer->setObjectName(QStringLiteral("txtProgramCompletion"));
    m_completer->setWidget(this);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    // The completer's own prefix is cleared in offerCompletions, so the list shows what
    // CompletionsFor chose.
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->popup()->setObjectName(QStringLiteral("lstCompletions"));
    m_completer->popup()->setAccessibleName(QStringLiteral("Commands"));
    // A chosen form replaces the whole caret line.
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &command) { insertCompletion(command); });
}

ProgramEditor::~ProgramEditor() = default;

void ProgramEditor::setAidsEnabled(bool on)
{
    // With aids off, colouring stops and the open list closes. Typing and Ctrl+Space then offer
    // nothing.
    m_aids = on;
    m_highlighter->setColouring(on);
    if (!on)
        m_completer->popup()->hide();
}

// The line from its start up to the caret, when the caret ends the line and selects nothing.
std::optional<QString> ProgramEditor::typedCommand() const
{
    const QTextCursor caret = textCursor();
    const auto [start, end] = lineRange(caretLine());
    // The caret must sit at the end of its line with nothing selected. For example, a caret in the
    // middle of "LOOP;" gives nullopt, so no list opens.
    if (caret.hasSelection() || caret.position() != end)
        return std::nullopt;
    QTextCursor typed(document());
    typed.setPosition(start);
    typed.setPosition(end, QTextCursor::KeepAnchor);
    return typed.selectedText();
}

void ProgramEditor::offerCompletions(bool all)
{
    const std::optional<QString> typed = typedCommand();
    QStringList fitting;
    if (typed)
        fitting = all && typed->isEmpty() ? CompletionCommands() : CompletionsFor(*typed);
    if (fitting.isEmpty()) {
        m_completer->popup()->hide();
        return;
    }
    m_offered->setStringList(fitting);
    // An empty prefix keeps the completer from narrowing the list again.
    m_completer->setCompletionPrefix(QString());
    // The caret's place is the viewport's; the list belongs to the editor, whose gutter lies
    // left of the viewport.
    QRect place = cursorRect().translated(viewport()->pos());
    // The width fits the widest form plus a scroll bar and 8 pixels of margin.
    place.setWidth(m_completer->popup()->sizeHintForColumn(0) +
                   m_completer->popup()->verticalScrollBar()->sizeHint().width() + 8);
    m_completer->complete(place);
    // Nothing is chosen until the user chooses: Enter still ends the line.
    m_completer->popup()->setCurrentIndex(QModelIndex());
}

void ProgramEditor::insertCompletion(const QString &command)
{
    const auto [start, end] = lineRange(caretLine());
    // start is -1 when the caret line is out of range, and then nothing is inserted.
    if (start < 0)
        return;
    QTextCursor cursor = textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(command);
    setTextCursor(cursor);
}

void ProgramEditor::keyPressEvent(QKeyEvent *event)
{
    QAbstractItemView *popup = m_completer->popup();
    if (popup->isVisible()) {
        const QModelIndex chosen = popup->currentIndex();
        switch (event->key()) {
        // With a row chosen, Enter, Return and Tab insert it. With none chosen, the list closes
        // and the key goes on to the base editor.
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Tab:
            popup->hide();
            // Nothing chosen: the key does what it does without the list.
            if (!chosen.isValid())
                break;
            insertCompletion(chosen.data().toString());
            return;
        case Qt::Key_Escape:
            popup->hide();
            return;
        default:
            break;
        }
    }
    // Only Ctrl+Space opens the full list; the keypad flag is ignored. Adding Shift or Alt makes
    // the combination not match.
    const bool askAll = event->key() == Qt::Key_Space &&
                        (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    if (askAll) {
        if (m_aids)
            offerCompletions(true);
        return;
    }
    // The key is applied first, so the list is refiltered against the text that follows it.
    QPlainTextEdit::keyPressEvent(event);
    if (!m_aids)
        return;
    const QString text = event->text();
    // Printable text without Ctrl or Alt counts as typing. Backspace refilters only while the list
    // is open, and any other key except Shift closes it.
    const bool typing = !text.isEmpty() && text.at(0).isPrint() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (typing || (popup->isVisible() && event->key() == Qt::Key_Backspace))
        offerCompletions(false);
    else if (popup->isVisible() && event->key() != Qt::Key_Shift)
        popup->hide();
}

void ProgramEditor::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // Mark colours come from the palette, so the marks are laid again with the new colours.
    if (event->type() == QEvent::PaletteChange && m_highlighter) {
        m_highlighter->setPalette(palette());
        rebuildDecorations();
    }
}

void ProgramEditor::replaceText(const QString &editorText)
{
    // setPlainText passes through noteChange, which sets the separator flag again if the new text
    // holds one.
    m_lineSeparators = false;
    m_lineTableValid = false;
    // The highlighter would walk every new block only to defer it (a third of a 3 MB load);
    // while detached, the new blocks stay uncoloured until shown, exactly as deferred ones.
    m_highlighter->setDeferred(true);
    const char *const change = SIGNAL(contentsChange(int, int, int));
    const char *const reformat = SLOT(_q_reformatBlocks(int, int, int));
    // disconnect returns false when no such connection exists, and then none is restored.
    const bool detached = disconnect(document(), change, m_highlighter, reformat);
    setPlainText(editorText);
    if (detached)
        connect(document(), change, m_highlighter, reformat);
    m_highlighter->setDeferred(false);
    // Deferred blocks stay uncoloured, so the visible part is coloured now.
    highlightShown();
}

void ProgramEditor::highlightShown()
{
    m_highlightQueued = false;
    // Rows visible plus 2, and never fewer than 100. For example, a 400-pixel viewport with
    // 16-pixel spacing gives 27 rows, raised to 100.
    const int rows = viewport()->height() / std::max(1, fontMetrics().lineSpacing()) + 2;
    m_highlighter->highlightUnseen(firstVisibleBlock(), std::max(rows, 100));
}

// A line separator (Shift+Return, or pasted) is a line break of the program text without
// being a paragraph of the editor; once the editor holds one, lines are counted per piece.
void ProgramEditor::noteChange(int position, int added)
{
    m_lineTableValid = false;
    m_decorationsStale = true;
    // Once a separator has been seen, the flag stays set until replaceText resets it.
    if (m_lineSeparators || added <= 0)
        return;
    QTextCursor inserted(document());
    inserted.setPosition(position);
    // characterCount includes the final paragraph separator, so the last selectable position is
    // one less.
    inserted.setPosition(std::min(position + added, document()->characterCount() - 1),
                         QTextCursor::KeepAnchor);
    // selectedText turns block breaks into U+2029 but keeps U+2028, so only true line separators
    // match.
    m_lineSeparators = inserted.selectedText().contains(kLineSeparator);
    if (m_lineSeparators)
        updateGutterWidth();
}

void ProgramEditor::ensureLineTable() const
{
    if (m_lineTableValid)
        return;
    // Each block's entry is the program line of its first piece. For example, blocks "A",
    // "B⟨LS⟩C", "D" give 1, 2, 4.
    m_blockFirstLine.resize(document()->blockCount());
    int line = 1;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        m_blockFirstLine[b.blockNumber()] = line;
        line += 1 + int(b.text().count(kLineSeparator));
    }
    m_lineTableValid = true;
}

int ProgramEditor::firstLineOf(const QTextBlock &block) const
{
    // Without separators, a block is one line, and the table is not built.
    if (!m_lineSeparators)
        return block.blockNumber() + 1;
    ensureLineTable();
    // A block number past the table falls back to the block-based line.
    return m_blockFirstLine.value(block.blockNumber(), block.blockNumber() + 1);
}

int ProgramEditor::lineCount() const
{
    const QTextBlock last = document()->lastBlock();
    return firstLineOf(last) + (m_lineSeparators ? int(last.text().count(kLineSeparator)) : 0);
}

int ProgramEditor::lineAtPosition(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    if (!m_lineSeparators)
        return block.blockNumber() + 1;
    // Counts the separators before the position within its block. Right after the separator in
    // "B⟨LS⟩C", that gives 2 + 1 = 3.
    const QString text = block.text().left(position - block.position());
    return firstLineOf(block) + int(text.count(kLineSeparator));
}

int ProgramEditor::caretLine() const
{
    return lineAtPosition(textCursor().position());
}

std::pair<int, int> ProgramEditor::lineRange(int line) const
{
    // Callers test start < 0 for a line out of range.
    if (line < 1 || line > lineCount())
        return {-1, -1};
    QTextBlock block;
    if (!m_lineSeparators) {
        block = document()->findBlockByNumber(line - 1);
    } else {
        ensureLineTable();
        const auto after = std::upper_bound(m_blockFirstLine.cbegin(), m_blockFirstLine.cend(), line);
        block = document()->findBlockByNumber(int(after - m_blockFirstLine.cbegin()) - 1);
    }
    const QString text = block.text();
    qsizetype start = 0;
    for (int piece = firstLineOf(block); piece < line; ++piece)
        start = text.indexOf(kLineSeparator, start) + 1;
    qsizetype end = text.indexOf(kLineSeparator, start);
    if (end < 0)
        end = text.size();
    // The range excludes the separator that ends the piece.
    return {block.position() + int(start), block.position() + int(end)};
}

int ProgramEditor::lineAtY(int y) const
{
    const QTextCursor at = cursorForPosition(QPoint(0, y));
    const QRect shown = cursorRect(at);
    // cursorForPosition snaps to the nearest text, so a point below the last line still lands at
    // the end. That case returns 0, for no line.
    if (y > shown.bottom() && at.atEnd())
        return 0;
    return lineAtPosition(at.position());
}

void ProgramEditor::setMarks(const QString &owner, const QList<EditorMark> &marks)
{
    if (marks.isEmpty()) {
        // When the owner had no marks, nothing is redrawn.
        if (m_marks.remove(owner) == 0)
            return;
    } else {
        // The same marks after an edit are laid again: their underlines were stretched or
        // split by the typing since.
        if (m_marks.value(owner) == marks && !m_decorationsStale)
            return;
        m_marks.insert(owner, marks);
    }
    rebuildDecorations();
}

void ProgramEditor::clearMarks(const QString &owner)
{
    setMarks(owner, {});
}

QList<EditorMark> ProgramEditor::marks() const
{
    QList<EditorMark> all;
    for (const QList<EditorMark> &owned : m_marks)
        all += owned;
    return all;
}

QString ProgramEditor::markText(int line) const
{
    // Joins the tooltips of every owner's marks on the line, one per row.
    QStringList texts;
    for (const QList<EditorMark> &owned : m_marks)
        for (const EditorMark &mark : owned)
            if (mark.line == line && !mark.tooltip.isEmpty())
                texts << mark.tooltip;
    return texts.join(QLatin1Char('\n'));
}

void ProgramEditor::rebuildDecorations()
{
    m_decorationsStale = false;
    // Keeps the highest-priority mark per line; among equal priorities, the first one met stays.
    m_topMark.clear();
    QList<QTextEdit::ExtraSelection> selections;
    for (const QList<EditorMark> &owned : m_marks) {
        for (const EditorMark &mark : owned) {
            const auto [start, end] = lineRange(mark.line);
            if (start < 0)
                continue;
            const auto top = m_topMark.constFind(mark.line);
            if (top == m_topMark.cend() || top->priority < mark.priority)
                m_topMark.insert(mark.line, mark);
            const QTextCharFormat format = MarkFormat(mark.kind, palette());
            // Kinds with an empty format, such as breakpoints, only take part in the gutter.
            if (format.properties().isEmpty())
                continue;
            QTextEdit::ExtraSelection selection;
            selection.cursor = QTextCursor(document());
            selection.cursor.setPosition(start);
            // A full-width mark keeps an empty cursor at the line start. The others span the
            // line's text.
            if (!MarkFillsLine(mark.kind))
                selection.cursor.setPosition(end, QTextCursor::KeepAnchor);
            // Lines typed after the marked one until the next check stay unmarked.
            selection.cursor.setKeepPositionOnInsert(true);
            selection.format = format;
            selections << selection;
        }
    }
    // Backgrounds first, so an underline is drawn over them.
    std::stable_partition(selections.begin(), selections.end(), [](const auto &s) {
        return s.format.hasProperty(QTextFormat::FullWidthSelection);
    });
    setExtraSelections(selections);
    m_gutter->update();
}

int ProgramEditor::gutterWidth() const
{
    const QFontMetrics metrics(font());
    // An icon square as wide as the font height, the digits, then 8 pixels. For example, a height
    // of 16, a digit width of 8 and 3 digits give 16 + 24 + 8 = 48.
    return metrics.height() + metrics.horizontalAdvance(QLatin1Char('9')) * m_gutterDigits + 8;
}

void ProgramEditor::updateGutterWidth()
{
    // Raising the count to at least 99 keeps the gutter at two digits or more. The margins change
    // only when the digit count does, as when going from 999 to 1000 lines.
    const int digits = int(QString::number(std::max(lineCount(), 99)).size());
    if (digits == m_gutterDigits)
        return;
    m_gutterDigits = digits;
    setViewportMargins(gutterWidth(), 0, 0, 0);
}

void ProgramEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    // The gutter sits in the left margin reserved by setViewportMargins and spans the viewport's
    // height.
    m_gutter->setGeometry(area.left(), area.top(), gutterWidth(), viewport()->height());
}

void ProgramEditor::paintGutter(QPaintEvent *event)
{
    QPainter painter(m_gutter);
    const QPalette &colours = palette();
    painter.fillRect(event->rect(), colours.color(QPalette::Window));
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int icon = metrics.height();
    const int numberRight = m_gutter->width() - 4;
    painter.setPen(colours.color(QPalette::PlaceholderText));

    QTextBlock block = firstVisibleBlock();
    // Starts at the first visible block's top in viewport coordinates, then walks down until it
    // passes the exposed band.
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= event->rect().bottom()) {
        const qreal bottom = top + blockBoundingRect(block).height();
        if (block.isVisible() && bottom >= event->rect().top()) {
            const QTextLayout *layout = block.layout();
            const int first = firstLineOf(block);
            // The rows of a block's layout are numbered on from its first program line; a line
            // separator starts a new row.
            for (int j = 0; j < layout->lineCount(); ++j) {
                const QTextLine row = layout->lineAt(j);
                const int y = int(top + row.y());
                const int height = int(row.height());
                painter.drawText(icon, y, numberRight - icon, height,
                                 Qt::AlignRight | Qt::AlignVCenter, QString::number(first + j));
                const auto mark = m_topMark.constFind(first + j);
                if (mark != m_topMark.cend())
                    PaintMarkIcon(painter, mark->kind,
                                  QRect(2, y + (height - icon) / 2, icon - 2, icon - 2), colours);
            }
        }
        block = block.next();
        top = bottom;
    }
}

void ProgramEditor::gutterEvent(QEvent *event)
{
    // The event stays ignored unless handled here, so LineGutter passes it on.
    event->ignore();
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *click = static_cast<QMouseEvent *>(event);
        if (click->button() != Qt::LeftButton)
            return;
        if (const int line = lineAtY(int(click->position().y())); line > 0) {
            emit gutterClicked(line);
            event->accept();
        }
    } else if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString text = markText(lineAtY(help->pos().y()));
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, m_gutter);
        // Tooltip events are always accepted, and with no mark text any shown tooltip is hidden.
        event->accept();
    }
}

bool ProgramEditor::viewportEvent(QEvent *event)
{
    // The text area shows the same mark tooltips as the gutter, in place of the base tooltip
    // handling.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString text = markText(lineAtY(help->pos().y()));
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QPlainTextEdit::viewportEvent(event);
}
