// The main window's side of the program editor: the text in program form, the caret
// panels, the error console and Debug, and the live check's marks and status panels.
#include "shell/frm_main.h"
#include "widgets/window_metrics.h"

#include "document/frm_tasks.h"
#include "document/task_table.h"
#include "editor/live_check.h"
#include "editor/program_editor.h"
#include "language/checker.h"
#include "language/error_items.h"
#include "language/program_text.h"
#include "platform/app_settings.h"
#include "rcx/rcx_control.h"
#include "shell/app_state.h"
#include "shell/main_window_tables.h"
#include "widgets/elided_label.h"
#include "widgets/text_positions.h"

#include <QAbstractUndoItem>
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>

using namespace mainwindow;

namespace
{

// A change of the task table beside the editor's text, as an item of the editor's undo
// history: undo and redo put the table back as it was before and after.
class TableStep : public QAbstractUndoItem
{
  public:
    TableStep(std::function<void(const TaskTableState &)> apply, TaskTableState before,
              TaskTableState after)
        : m_apply(std::move(apply)), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    void undo() override { m_apply(m_before); }
    void redo() override { m_apply(m_after); }

  private:
    std::function<void(const TaskTableState &)> m_apply;
    TaskTableState m_before;
    TaskTableState m_after;
};

// Turns the editor's text into `target` (a raw text) by replacing only the part between
// what they share at the start and at the end.
void EditTo(QTextCursor &edit, const QString &current, QString target)
{
    target.replace(u'\n', QChar::ParagraphSeparator);
    qsizetype start = 0;
    const qsizetype shorter = qMin(current.size(), target.size());
    while (start < shorter && current[start] == target[start])
        ++start;
    qsizetype endCurrent = current.size(), endTarget = target.size();
    while (endCurrent > start && endTarget > start &&
           current[endCurrent - 1] == target[endTarget - 1]) {
        --endCurrent;
        --endTarget;
    }
    if (endCurrent == start && endTarget == start)
        return;
    edit.setPosition(int(start));
    edit.setPosition(int(endCurrent), QTextCursor::KeepAnchor);
    edit.insertText(target.mid(start, endTarget - start));
}

} // namespace

void FrmMain::bindEditor()
{
    m_lineError = new ElidedLabel(m_statusBar);
    AsStatusPanel(m_lineError, QStringLiteral("sbLineError"));
    m_lineError->setAccessibleName(QStringLiteral("Error on the caret line"));
    m_lineError->hide();
    m_statusBar->addWidget(m_lineError, 2);
    m_otherErrors = NewStatusPanel(m_statusBar, QStringLiteral("sbOtherTaskErrors"));
    m_otherErrors->setAccessibleName(QStringLiteral("Errors in other tasks"));
    m_otherErrors->hide();
    m_statusBar->addPermanentWidget(m_otherErrors);

    // The checker reads a copy of the program with the editor's newest text in it.
    m_liveCheck =
        new LiveCheck([this] { return LiveErrors(m_state.program, m_state.wiring); }, this);
    m_liveCheck->setObjectName(QStringLiteral("liveCheck"));
    connect(m_liveCheck, &LiveCheck::checked, this, [this] { applyLiveErrors(); });
    connect(m_editor, &QPlainTextEdit::textChanged, m_liveCheck, &LiveCheck::schedule);
    // Row and Column follow the caret however it moves: typing, the completion list, a task
    // shown, a program opened.
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        updateLineErrorPanel();
        updateCaretPanels();
    });

    const bool on = AppSettings(m_settings).editorAids();
    m_editor->setAidsEnabled(on);
    m_liveCheck->setEnabled(on);
    action(QStringLiteral("mnuViewEditorAids"))->setChecked(on);
}

void FrmMain::setEditorAids(bool on)
{
    m_editor->setAidsEnabled(on);
    m_liveCheck->setEnabled(on);
    action(QStringLiteral("mnuViewEditorAids"))->setChecked(on);
    AppSettings(m_settings).setEditorAids(on);
}

void FrmMain::applyLiveErrors()
{
    const int shown = m_state.program.CurrentTask;
    QList<EditorMark> marks;
    int others = 0;
    for (const LiveError &error : shownLiveErrors()) {
        if (error.slot == shown)
            marks.append({error.line, MarkKind::Error, error.text, 10});
        else
            ++others;
    }
    m_editor->setMarks(QStringLiteral("live-check"), marks);
    m_otherErrors->setText(CountedText(others, u"error", u"errors") +
                           QStringLiteral(" in other tasks"));
    m_otherErrors->setVisible(others > 0);
    updateLineErrorPanel();
}

QList<LiveError> FrmMain::shownLiveErrors() const
{
    // A new program the user has not typed into yet is not wrong: it is not written yet.
    const TaskTable &program = m_state.program;
    const bool fresh = program.FileName.isEmpty() && program.Tasks(2).Name.isEmpty() &&
                       m_editor->document()->characterCount() <= NewProgramText().size() + 2 &&
                       QStringList{NewProgramText(), StartupProgramText()}.contains(editorText());
    return fresh ? QList<LiveError>() : m_liveCheck->errors();
}

void FrmMain::updateLineErrorPanel()
{
    const int shown = m_state.program.CurrentTask;
    const int line = m_editor->caretLine();
    QString text;
    for (const LiveError &error : shownLiveErrors())
        if (error.slot == shown && error.line == line) {
            text = error.text;
            break;
        }
    if (text.isEmpty())
        for (const EditorMark &mark : m_editor->marks())
            if (mark.kind == MarkKind::Warning && mark.line == line) {
                text = mark.tooltip;
                break;
            }
    if (text == m_lineError->text())
        return;
    m_lineError->setText(text);
    m_lineError->setVisible(!text.isEmpty());
}

void FrmMain::editorChanged()
{
    m_state.program.entries.editorChanged(m_state.program.CurrentTask);
    // An input method that only resets its pre-edit reports a change of the same characters;
    // the document counts as modified only when characters were added or removed.
    if (!m_editor->document()->isModified())
        return;
    m_state.program.ProgramSaved = false;
    showSavedState();
}

void FrmMain::setProgramSaved(bool saved)
{
    m_state.program.ProgramSaved = saved;
    if (saved)
        m_editor->document()->setModified(false);
    showSavedState();
}

void FrmMain::showSavedState()
{
    const QString title = windowTitle();
    const QString bare = title.startsWith(u'*') ? title.mid(1) : title;
    const QString shown = m_state.program.ProgramSaved ? bare : u'*' + bare;
    if (shown != title)
        setWindowTitle(shown);
}

void FrmMain::replaceEditorText(const QString &editorText)
{
    // The task the editor showed keeps what was typed into it.
    m_state.program.entries.takeEditorText();
    m_editor->replaceText(editorText);
    updateCaretPanels();
    // The last check covered every task: the task now shown gets its marks at once.
    if (m_liveCheck)
        applyLiveErrors();
}

void FrmMain::loadEditor(const QString &text)
{
    replaceEditorText(EditorTextFromProgram(text));
}

void FrmMain::appendToEditor(const QString &text)
{
    QTextCursor cursor = m_editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(EditorTextFromProgram(text));
    m_editor->setTextCursor(cursor);
    m_editor->ensureCursorVisible();
}

QString FrmMain::editorText() const
{
    // The raw text: the plain one would turn a non-breaking space into a space.
    return ProgramTextFromEditor(m_editor->document()->toRawText());
}

void FrmMain::upperCaseEditor()
{
    // Every task at once, as one step of the undo history: one Ctrl+Z gives back the text
    // as typed, and the steps before it stay.
    const TaskTableState before = StateOf(m_state.program);
    for (TaskSlot &slot : m_state.program.entries)
        UpperCaseProgramTextInPlace(slot.Text);
    recordTableStep(before, UpperCaseProgramText(m_editor->document()->toRawText()));
}

void FrmMain::recordTableStep(const TaskTableState &before, const std::optional<QString> &editorRaw)
{
    TaskTable &program = m_state.program;
    const TaskTableState after = StateOf(program);
    if (after == before)
        return;
    // Keep the user's place: the caret and the scrolled view survive the edit.
    const int caret = m_editor->textCursor().position();
    const int top = m_editor->verticalScrollBar()->value();
    const int left = m_editor->horizontalScrollBar()->value();
    QTextCursor edit(m_editor->document());
    edit.beginEditBlock();
    const QString current = m_editor->document()->toRawText();
    if (editorRaw)
        EditTo(edit, current, *editorRaw);
    else if (ProgramTextFromEditor(current) != program.Tasks(program.CurrentTask).Text)
        EditTo(edit, current, EditorTextFromProgram(program.Tasks(program.CurrentTask).Text));
    m_editor->document()->appendUndoItem(new TableStep(
        [this](const TaskTableState &state) { applyTableState(state); }, before, after));
    edit.endEditBlock();
    QTextCursor cursor = m_editor->textCursor();
    cursor.setPosition(qMin(caret, m_editor->document()->characterCount() - 1));
    m_editor->setTextCursor(cursor);
    m_editor->verticalScrollBar()->setValue(top);
    m_editor->horizontalScrollBar()->setValue(left);
    program.ProgramSaved = false;
    showTableState(before.currentTask);
}

// Runs inside the editor's undo and redo: the table only, the document sees to its text.
void FrmMain::applyTableState(const TaskTableState &state)
{
    const int shown = m_state.program.CurrentTask;
    RestoreState(m_state.program, state);
    m_state.program.ProgramSaved = false;
    showTableState(shown);
}

void FrmMain::showTableState(int shownBefore)
{
    const TaskTable &program = m_state.program;
    if (program.CurrentTask != shownBefore)
        setTaskPanel(TaskPanelText(program, program.CurrentTask));
    applyNextTaskAvailability();
    if (m_liveCheck)
        m_liveCheck->schedule();
    showSavedState();
}

int FrmMain::caretOffset() const
{
    const int position = m_editor->textCursor().selectionStart();
    // Each block break is one LF in the editor and CR LF in the program text.
    if (!m_editor->hasLineSeparators())
        return position + m_editor->document()->findBlock(position).blockNumber();
    return OffsetFromEditorPosition(m_editor->toPlainText(), position);
}

void FrmMain::setCaretOffset(int offset)
{
    QTextCursor cursor = m_editor->textCursor();
    cursor.setPosition(EditorPositionFromOffset(editorText(), offset));
    m_editor->setTextCursor(cursor);
}

void FrmMain::updateCaretPanels()
{
    // Counted from the editor's blocks, so a key costs the same in a long task as in a
    // short one; the same rows and columns as counting CRs from the start of the text.
    RowColumn at;
    if (!m_editor->hasLineSeparators()) {
        const int position = m_editor->textCursor().selectionStart();
        const QTextBlock block = m_editor->document()->findBlock(position);
        at = {block.blockNumber() + 1, position - block.position() + 1};
    } else {
        at = CaretRowColumn(editorText(), caretOffset());
    }
    m_panels[RowPanel]->setText(QStringLiteral("Row %1").arg(at.row));
    m_panels[ColumnPanel]->setText(QStringLiteral("Column %1").arg(at.column));
}

void FrmMain::toggleErrorConsole()
{
    setErrorConsoleShown(!m_state.ErrorConsoleShown);
}

void FrmMain::ShowErrorList(const QString &errorList)
{
    setErrorConsoleShown(true);
    {
        const QSignalBlocker quiet(m_errors);
        m_errors->clear();
        m_errors->addItems(ErrorListItems(errorList));
        m_errors->setCurrentRow(0);
    }
    errorItemSelected();
}

void FrmMain::clearErrorList()
{
    const QSignalBlocker quiet(m_errors);
    m_errors->clear();
    m_errors->addItem(kNoErrorsItem);
}

void FrmMain::errorItemSelected()
{
    const QListWidgetItem *item = m_errors->currentItem();
    if (!item)
        return;
    const auto at = ParseErrorItem(item->text());
    // A task that is now empty or beyond the table is no place for the editor: what was
    // typed there would belong to no task.
    if (!at || at->task < 0 || at->task >= kSlotCount ||
        m_state.program.Tasks(at->task + 1).Name.isEmpty())
        return;
    // The task already shown stays as it is, with its undo history (Ctrl+Z after Debug).
    if (at->task + 1 != m_state.program.CurrentTask)
        ShowTask(at->task + 1);
    setCaretOffset(LineStartOffset(editorText(), at->line));
    m_editor->setFocus();
}

void FrmMain::debugProgram()
{
    beginBusy();
    LanguageHooks hooks;
    hooks.status = [this](const QString &text) { setStatusText(text); };
    hooks.upperCaseEditor = [this] { upperCaseEditor(); };
    const QString errors = CheckProgram(m_state.program, m_state.wiring, hooks);
    setStatusText(QStringLiteral("Done checking! (COM%1)").arg(m_control.serialPortNumber()));
    ShowErrorList(errors);
    endBusy();
}
