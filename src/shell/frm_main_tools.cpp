// The main window's side of the tool panels: what they ask of it through ToolHost.
#include "shell/frm_main.h"

#include "shell/app_state.h"
#include "shell/document_commands.h"
#include "shell/port_commands.h"

QWidget *FrmMain::hostWindow()
{
    return this;
}

bool FrmMain::mayReplaceProgram()
{
    return m_state.program.ProgramSaved || m_documents->PromptSaveChanges();
}

void FrmMain::startRecordedProgram(const QString &mainText)
{
    m_documents->ResetProgram(mainText, false);
}

void FrmMain::appendRecordedText(const QString &text)
{
    appendToEditor(text);
    m_state.program.Tasks(1).Text = editorText();
}

QString FrmMain::linkErrorHint(int number) const
{
    return m_port->silenceHint(number);
}
