// The main window's side of the program editor: the text in program form, the caret
// panels, the error console and Debug, and the live check's marks and status panels.
#include "shell/frm_main.h"
#include "shell/window_metrics.h"

#include "document/task_table.h"
#include "editor/live_check.h"
#include "editor/program_editor.h"
#include "language/checker.h"
#include "language/program_text.h"
#include "platform/app_settings.h"
#include "rcx/rcx_control.h"
#include "shell/app_state.h"
#include "shell/elided_label.h"
#include "shell/error_console.h"
#include "shell/main_window_tables.h"
#include "shell/text_positions.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>

using namespace mainwindow;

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
    m_liveCheck = new LiveCheck([this] { return LiveErrors(m_state.program, m_state.wiring); }, this);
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
    if (text == m_lineError->text())
        return;
    m_lineError->setText(text);
    m_lineError->setVisible(!text.isEmpty());
}

void FrmMain::editorChanged()
{
    m_state.program.ProgramSaved = false;
    m_state.program.entries.editorChanged(m_state.program.CurrentTask);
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
    return ProgramTextFromEditor(m_editor->toPlainText());
}

void FrmMain::upperCaseEditor()
{
    const QString upper = UpperCaseProgramText(m_editor->toPlainText());
    if (upper == m_editor->toPlainText())
        return;
    // Keep the user's place: the caret and the scrolled view survive the new text.
    const int caret = m_editor->textCursor().position();
    const int top = m_editor->verticalScrollBar()->value();
    const int left = m_editor->horizontalScrollBar()->value();
    replaceEditorText(upper);
    QTextCursor cursor = m_editor->textCursor();
    cursor.setPosition(qMin(caret, int(upper.size())));
    m_editor->setTextCursor(cursor);
    m_editor->verticalScrollBar()->setValue(top);
    m_editor->horizontalScrollBar()->setValue(left);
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
