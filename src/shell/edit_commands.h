// The Edit menu of the main window: undo and the clipboard on the program editor, Find and
// Replace in a bar under the editor, and Go to Line by the lines the checker and the gutter
// count.
#pragma once

#include <QObject>
#include <QString>

class FrmMain;
class ProgramEditor;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;

class EditCommands : public QObject
{
    Q_OBJECT
  public:
    // Builds the menu after File and the find bar above the status panels.
    EditCommands(FrmMain &window, ProgramEditor &editor);

    // Opens the find bar with the find field focused (and the selection as its text).
    void openFind();
    void openReplace();
    void closeFind();
    // The next or previous match of the find field's text, round the end of the text; false
    // (and a note in the bar) when there is none.
    bool findNext();
    bool findPrevious();
    // Replaces the selected match, then finds the next one.
    void replace();
    // Replaces every match as one step of undo; returns how many there were.
    int replaceAll();
    // Asks for a line and puts the caret at its start.
    void goToLine();
    // Puts the caret at the start of `line`, as the checker counts lines; false beyond the text.
    bool showLine(int line);

    QMenu *menu() const { return m_menu; }
    QWidget *findBar() const { return m_bar; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void buildMenu();
    void buildFindBar();
    void showBar(bool replacing);
    bool find(bool backward);
    bool selectionMatches() const;
    void note(const QString &text);
    void updateClipboardActions();

    FrmMain &m_window;
    ProgramEditor &m_editor;
    QMenu *m_menu = nullptr;
    QWidget *m_bar = nullptr;
    QLineEdit *m_find = nullptr;
    QLineEdit *m_replace = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QLabel *m_replaceLabel = nullptr;
    QWidget *m_replaceButtons = nullptr;
    QLabel *m_note = nullptr;
};
