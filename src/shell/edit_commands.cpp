/*
 * Builds the main window's Edit menu from a table of rows, and a find bar inside the central
 * widget's column layout, then carries out their commands on the program editor. Each menu row
 * either calls the editor directly or calls back into this object for Find, Replace and Go to
 * Line. The bar's two text fields share one event filter for Escape and Enter. Find, replace and
 * replaceAll read the find field and the Match case box at the moment they are called, and all
 * report through one note label. The builders expect the window to already have a menu bar and a
 * central widget laid out in a QVBoxLayout.
 */
#include "shell/edit_commands.h"

#include "editor/program_editor.h"
#include "language/program_text.h"
#include "shell/frm_main.h"
#include "widgets/window_command.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace
{

// The Edit menu. The clipboard and undo keys are the desktop's own; Find Next and Previous
// cannot take the desktop's (F3 opens the port test, Ctrl+G is Go to Line).
struct EditMenuRow {
    const char *name; // nullptr: a separator
    const char *caption;
    QKeySequence::StandardKey standard;
    const char *shortcut; // when there is no standard key
    // Gets both the commands object and the editor so a row can reach either one; separator rows
    // hold an empty function, which buildMenu skips before connecting anything.
    std::function<void(EditCommands &, ProgramEditor &)> command;
};

// Row order is menu order. The names become action names that buildMenu and updateClipboardActions
// look up again through m_window.action, so renaming a row means renaming those lookups too.
const EditMenuRow kEditMenuRows[] = {
    {"mnuEditUndo", "&Undo", QKeySequence::Undo, "", [](auto &, auto &e) { e.undo(); }},
    {"mnuEditRedo", "&Redo", QKeySequence::Redo, "", [](auto &, auto &e) { e.redo(); }},
    {nullptr, nullptr, QKeySequence::UnknownKey, "", {}},
    {"mnuEditCut", "Cu&t", QKeySequence::Cut, "", [](auto &, auto &e) { e.cut(); }},
    {"mnuEditCopy", "&Copy", QKeySequence::Copy, "", [](auto &, auto &e) { e.copy(); }},
    {"mnuEditPaste", "&Paste", QKeySequence::Paste, "", [](auto &, auto &e) { e.paste(); }},
    {nullptr, nullptr, QKeySequence::UnknownKey, "", {}},
    {"mnuEditSelectAll", "Select &All", QKeySequence::SelectAll, "",
     [](auto &, auto &e) { e.selectAll(); }},
    {nullptr, nullptr, QKeySequence::UnknownKey, "", {}},
    {"mnuEditFind", "&Find...", QKeySequence::Find, "", [](auto &c, auto &) { c.openFind(); }},
    {"mnuEditFindNext", "Find &Next", QKeySequence::UnknownKey, "Ctrl+L",
     [](auto &c, auto &) { c.findNext(); }},
    {"mnuEditFindPrevious", "Find Pre&vious", QKeySequence::UnknownKey, "Ctrl+Shift+L",
     [](auto &c, auto &) { c.findPrevious(); }},
    {"mnuEditReplace", "R&eplace...", QKeySequence::UnknownKey, "Ctrl+H",
     [](auto &c, auto &) { c.openReplace(); }},
    {"mnuEditGoToLine", "&Go to Line...", QKeySequence::UnknownKey, "Ctrl+G",
     [](auto &c, auto &) { c.goToLine(); }},
};

// With auto-default off, a bar button does not become the default button just because it has taken
// the focus.
QPushButton *BarButton(QWidget *bar, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, bar);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Parented to the window, so this object is deleted along with it.
EditCommands::EditCommands(FrmMain &window, ProgramEditor &editor)
    : QObject(&window), m_window(window), m_editor(editor)
{
    buildMenu();
    buildFindBar();
}

void EditCommands::buildMenu()
{
    m_menu = new QMenu(u"&Edit"_s, &m_window);
    m_menu->setObjectName(u"mnuEdit"_s);
    for (const EditMenuRow &row : kEditMenuRows) {
        if (!row.name) {
            m_menu->addSeparator();
            continue;
        }
        // A standard key can bind several sequences on one platform, and all of them are kept; a
        // row without one gets only its text shortcut, so Find Next gets [Ctrl+L].
        const QList<QKeySequence> keys = row.standard != QKeySequence::UnknownKey
                                             ? QKeySequence::keyBindings(row.standard)
                                             : QList{QKeySequence(QLatin1String(row.shortcut))};
        QAction *action = AddWindowCommand(m_menu, &m_window, row.name, row.caption, keys);
        // Each connection captures its own copy of the row's function.
        connect(action, &QAction::triggered, this,
                [this, command = row.command] { command(*this, m_editor); });
    }
    QAction *undo = m_window.action(u"mnuEditUndo"_s);
    QAction *redo = m_window.action(u"mnuEditRedo"_s);
    // Both start disabled because the editor reports undo and redo only when they change, and
    // until then there is nothing to undo.
    undo->setEnabled(false);
    redo->setEnabled(false);
    connect(&m_editor, &QPlainTextEdit::undoAvailable, undo, &QAction::setEnabled);
    connect(&m_editor, &QPlainTextEdit::redoAvailable, redo, &QAction::setEnabled);
    // copyAvailable fires when a selection appears or goes away. Paste depends on the clipboard,
    // which no editor signal here tracks, so the menu refreshes all three just before it opens.
    connect(&m_editor, &QPlainTextEdit::copyAvailable, this, [this] { updateClipboardActions(); });
    connect(m_menu, &QMenu::aboutToShow, this, [this] { updateClipboardActions(); });
    updateClipboardActions();
    // After the File menu.
    QMenuBar *bar = m_window.menuBar();
    const QList<QAction *> menus = bar->actions();
    // Inserting before the second top-level entry makes Edit the second menu; with fewer than two
    // entries, a null target appends it at the end.
    bar->insertMenu(menus.size() > 1 ? menus[1] : nullptr, m_menu);
}

void EditCommands::updateClipboardActions()
{
    // Cut needs a selection and a writable editor, Copy only a selection, and Paste follows
    // canPaste.
    const bool selected = m_editor.textCursor().hasSelection();
    m_window.action(u"mnuEditCut"_s)->setEnabled(selected && !m_editor.isReadOnly());
    m_window.action(u"mnuEditCopy"_s)->setEnabled(selected);
    m_window.action(u"mnuEditPaste"_s)->setEnabled(m_editor.canPaste());
}

void EditCommands::buildFindBar()
{
    m_bar = new QWidget(m_window.centralWidget());
    m_bar->setObjectName(u"barFind"_s);
    // Row 0 holds the find field, Previous, Next, Match case and Close. Row 1 holds the replace
    // field, its two buttons over columns 2 and 3, and the note over columns 4 and 5. Column 1
    // stretches so the fields take the spare width.
    auto *grid = new QGridLayout(m_bar);
    grid->setContentsMargins(4, 4, 4, 4);
    auto *findLabel = new QLabel(u"Fi&nd:"_s, m_bar);
    m_find = new QLineEdit(m_bar);
    m_find->setObjectName(u"txtFind"_s);
    m_find->setAccessibleName(u"Find"_s);
    findLabel->setBuddy(m_find);
    m_find->installEventFilter(this);
    auto *previous = BarButton(m_bar, u"cmdFindPrevious"_s, u"&Previous"_s);
    auto *next = BarButton(m_bar, u"cmdFindNext"_s, u"Ne&xt"_s);
    m_matchCase = new QCheckBox(u"&Match case"_s, m_bar);
    m_matchCase->setObjectName(u"chkMatchCase"_s);
    auto *close = BarButton(m_bar, u"cmdFindClose"_s, u"Close"_s);
    close->setToolTip(u"Close the find bar (Esc)"_s);
    m_note = new QLabel(m_bar);
    m_note->setObjectName(u"lblFindNote"_s);
    m_replaceLabel = new QLabel(u"Replace &with:"_s, m_bar);
    m_replace = new QLineEdit(m_bar);
    m_replace->setObjectName(u"txtReplace"_s);
    m_replace->setAccessibleName(u"Replace with"_s);
    m_replaceLabel->setBuddy(m_replace);
    m_replace->installEventFilter(this);
    m_replaceButtons = new QWidget(m_bar);
    auto *replaceRow = new QHBoxLayout(m_replaceButtons);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    auto *replaceOne = BarButton(m_replaceButtons, u"cmdReplace"_s, u"&Replace"_s);
    auto *replaceEvery = BarButton(m_replaceButtons, u"cmdReplaceAll"_s, u"Replace &All"_s);
    replaceRow->addWidget(replaceOne);
    replaceRow->addWidget(replaceEvery);

    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_find, 0, 1);
    grid->addWidget(previous, 0, 2);
    grid->addWidget(next, 0, 3);
    grid->addWidget(m_matchCase, 0, 4);
    grid->addWidget(close, 0, 5);
    grid->addWidget(m_replaceLabel, 1, 0);
    grid->addWidget(m_replace, 1, 1);
    grid->addWidget(m_replaceButtons, 1, 2, 1, 2);
    grid->addWidget(m_note, 1, 4, 1, 2);
    grid->setColumnStretch(1, 1);

    connect(next, &QPushButton::clicked, this, &EditCommands::findNext);
    connect(previous, &QPushButton::clicked, this, &EditCommands::findPrevious);
    connect(close, &QPushButton::clicked, this, &EditCommands::closeFind);
    connect(replaceOne, &QPushButton::clicked, this, &EditCommands::replace);
    connect(replaceEvery, &QPushButton::clicked, this, &EditCommands::replaceAll);
    // Typing a new search removes a stale "not found" or wrap note.
    connect(m_find, &QLineEdit::textEdited, this, [this] { m_note->clear(); });

    // Between the editor area and the status panels.
    auto *column = static_cast<QVBoxLayout *>(m_window.centralWidget()->layout());
    column->insertWidget(1, m_bar);
    // Stays hidden until showBar.
    m_bar->hide();
}

bool EditCommands::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the two fields are handled; every other event goes on to the base
    // filter.
    if (event->type() != QEvent::KeyPress || (watched != m_find && watched != m_replace))
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        closeFind();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter finds the next match, Shift+Enter the one before; in the replace field,
        // Enter replaces.
        if (watched == m_replace)
            replace();
        else if (key->modifiers() & Qt::ShiftModifier)
            findPrevious();
        else
            findNext();
        // Returning true consumes the key so the line edit never sees it.
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void EditCommands::showBar(bool replacing)
{
    const QTextCursor cursor = m_editor.textCursor();
    // A selection within one line is what the user wants to find.
    if (cursor.hasSelection() && !cursor.selectedText().contains(QChar::ParagraphSeparator) &&
        !cursor.selectedText().contains(QChar::LineSeparator))
        m_find->setText(cursor.selectedText());
    m_replaceLabel->setVisible(replacing);
    m_replace->setVisible(replacing);
    m_replaceButtons->setVisible(replacing);
    m_note->clear();
    m_bar->show();
    // In Replace with a search already filled in, focus skips to the replace field. Selecting all
    // of the field lets the next keystroke overwrite it.
    QLineEdit *field = replacing && !m_find->text().isEmpty() ? m_replace : m_find;
    field->setFocus();
    field->selectAll();
}

void EditCommands::openFind()
{
    // Ctrl+F again in the open bar goes on to the next match.
    if (m_bar->isVisible() && m_find->hasFocus() && !m_find->text().isEmpty()) {
        findNext();
        return;
    }
    showBar(false);
}

void EditCommands::openReplace()
{
    showBar(true);
}

void EditCommands::closeFind()
{
    m_bar->hide();
    m_editor.setFocus();
}

bool EditCommands::findNext()
{
    return find(false);
}

bool EditCommands::findPrevious()
{
    return find(true);
}

bool EditCommands::find(bool backward)
{
    const QString text = m_find->text();
    if (text.isEmpty()) {
        // With nothing to search for, the bar is shown so the user can type. The replace row is
        // kept only while it is visible now, which it never is while the bar is hidden.
        showBar(m_replace->isVisible());
        return false;
    }
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    if (m_matchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    QTextCursor from = m_editor.textCursor();
    if (backward)
        from.setPosition(from.selectionStart());
    QTextCursor found = m_editor.document()->find(text, from, flags);
    bool wrapped = false;
    // Example: a forward search from below the last match fails, so it is retried from the start
    // of the document and the wrap is noted.
    if (found.isNull()) {
        // Round the end of the text to its other end.
        QTextCursor edge(m_editor.document());
        edge.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        found = m_editor.document()->find(text, edge, flags);
        wrapped = true;
    }
    // Reached only when the text occurs nowhere in the document.
    if (found.isNull()) {
        note(u"\"%1\" was not found"_s.arg(text));
        return false;
    }
    m_editor.setTextCursor(found);
    m_editor.ensureCursorVisible();
    // A plain hit clears any earlier note.
    note(wrapped ? (backward ? u"Went on from the end"_s : u"Went on from the start"_s)
                 : QString());
    return true;
}

bool EditCommands::selectionMatches() const
{
    // Uses the same case rule as the search flags, so with Match case off a selection "Foo"
    // matches the search "foo".
    const Qt::CaseSensitivity cs =
        m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QTextCursor cursor = m_editor.textCursor();
    return cursor.hasSelection() && cursor.selectedText().compare(m_find->text(), cs) == 0;
}

void EditCommands::replace()
{
    if (m_find->text().isEmpty())
        return;
    // Text is replaced only when the selection is exactly a match. Otherwise the call just selects
    // the next match, so the first press selects and the second replaces.
    if (selectionMatches()) {
        QTextCursor cursor = m_editor.textCursor();
        cursor.insertText(m_replace->text());
        // The cursor now sits after the inserted text with nothing selected, so findNext carries
        // on past it.
        m_editor.setTextCursor(cursor);
    }
    findNext();
}

int EditCommands::replaceAll()
{
    const QString text = m_find->text();
    if (text.isEmpty())
        return 0;
    QTextDocument::FindFlags flags;
    if (m_matchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    // This cursor only groups the edits; the matches are changed through the cursors that find
    // returns.
    QTextCursor edit(m_editor.document());
    int count = 0;
    edit.beginEditBlock(); // one step of undo
    for (QTextCursor found = m_editor.document()->find(text, 0, flags); !found.isNull();
         found = m_editor.document()->find(text, found, flags)) {
        found.insertText(m_replace->text());
        ++count;
    }
    edit.endEditBlock();
    note(CountedText(count, u"match", u"matches") + u" replaced"_s);
    return count;
}

void EditCommands::note(const QString &text)
{
    m_note->setText(text);
}

void EditCommands::goToLine()
{
    const int lines = m_editor.lineCount();
    QInputDialog ask(&m_window);
    ask.setObjectName(u"GoToLine"_s);
    ask.setWindowTitle(u"Go to Line"_s);
    ask.setLabelText(u"Line (1 to %1):"_s.arg(lines));
    ask.setInputMode(QInputDialog::IntInput);
    // The dialog keeps the input within 1 to the line count and starts at the caret's line.
    ask.setIntRange(1, lines);
    ask.setIntValue(m_editor.caretLine());
    if (ask.exec() == QDialog::Accepted)
        showLine(ask.intValue());
}

bool EditCommands::showLine(int line)
{
    const int start = m_editor.lineRange(line).first;
    // A negative start means the line has no range, and the caret is left where it was.
    if (start < 0)
        return false;
    QTextCursor cursor = m_editor.textCursor();
    // Setting the position without an anchor also clears any selection.
    cursor.setPosition(start);
    m_editor.setTextCursor(cursor);
    m_editor.ensureCursorVisible();
    // Gives the focus back to the editor after the dialog or the find bar had it.
    m_editor.setFocus();
    return true;
}
