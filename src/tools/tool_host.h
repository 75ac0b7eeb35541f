// What a tool panel asks of the main window. The main window implements it, as the compiler
// reports lines through its hooks; the panels reach the main window through nothing else.
#pragma once

#include <QString>

class QWidget;

class ToolHost
{
  public:
    // The window the panels open over.
    virtual QWidget *hostWindow() = 0;

    // The save question before a panel replaces the program: true when the program is saved
    // or the user answered so that it may go, false when it stays (Cancel, a failed save).
    virtual bool mayReplaceProgram() = 0;
    // A recorded program: a new, unsaved program whose main task holds `mainText`, then text
    // added at the end of the editor as typing there would, the main task following it.
    virtual void startRecordedProgram(const QString &mainText) = 0;
    virtual void appendRecordedText(const QString &text) = 0;

    // The port's word on link error `number` (a hint to switch the brick on), or nothing.
    virtual QString linkErrorHint(int number) const = 0;

  protected:
    ~ToolHost() = default;
};
