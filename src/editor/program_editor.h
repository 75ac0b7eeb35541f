// The program editor: a plain text editor with a gutter of line numbers and marks. Line
// numbers count as the checker counts (a line separator inside a paragraph starts a line
// of the program text), so "Line 5" of an error is the gutter's 5.
#pragma once

#include "editor/editor_mark.h"

#include <QList>
#include <QMap>
#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QVector>
#include <optional>

class LineGutter;
class ProgramHighlighter;
class QCompleter;
class QStringListModel;

class ProgramEditor : public QPlainTextEdit
{
    Q_OBJECT
  public:
    explicit ProgramEditor(QWidget *parent = nullptr);
    ~ProgramEditor() override;

    // Each owner ("live-check", "run-view", "breakpoints", "prediction") replaces only its
    // own marks. Marks are decoration only: text, caret, selection and the modified flag stay.
    void setMarks(const QString &owner, const QList<EditorMark> &marks);
    void clearMarks(const QString &owner);
    QList<EditorMark> marks() const; // all owners, for tests

    // Replaces the whole text (the only way the window puts a new task in).
    void replaceText(const QString &editorText);
    // True when a line separator was typed or pasted since the text was last replaced: then
    // a paragraph of the editor may hold several lines of the program text.
    bool hasLineSeparators() const { return m_lineSeparators; }

    // Lines as the checker counts them, from 1.
    int lineCount() const;
    int lineAtPosition(int position) const;
    int caretLine() const;
    // Document positions of the first character of `line` and just after its last one;
    // {-1, -1} for a line beyond the text.
    std::pair<int, int> lineRange(int line) const;
    // The tooltips of every mark on `line`, one a row; empty when it has none.
    QString markText(int line) const;
    // The line shown at height `y` of the viewport, 0 below the last line.
    int lineAtY(int y) const;
    int gutterWidth() const;

    // Colouring and completion (the live check belongs to the window); on by default.
    void setAidsEnabled(bool on);
    bool aidsEnabled() const { return m_aids; }
    // Shows the commands that fit the line up to the caret (the caret ending the line);
    // with `all`, every command on an empty line.
    // Nothing is inserted until one is chosen; Esc dismisses the list.
    void offerCompletions(bool all);
    QCompleter *completer() const { return m_completer; }
    ProgramHighlighter *highlighter() const { return m_highlighter; }

  signals:
    void gutterClicked(int line); // a click in the gutter

  protected:
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    friend class LineGutter;
    void paintGutter(QPaintEvent *event);
    void gutterEvent(QEvent *event);
    void updateGutterWidth();
    void highlightShown();
    void noteChange(int position, int added);
    void rebuildDecorations();
    int firstLineOf(const QTextBlock &block) const;
    void ensureLineTable() const;
    std::optional<QString> typedCommand() const;
    void insertCompletion(const QString &command);

    LineGutter *m_gutter = nullptr;
    ProgramHighlighter *m_highlighter = nullptr;
    QCompleter *m_completer = nullptr;
    QStringListModel *m_offered = nullptr;
    bool m_aids = true;
    bool m_highlightQueued = false;
    QMap<QString, QList<EditorMark>> m_marks;
    QMap<int, EditorMark> m_topMark; // the mark whose icon each marked line shows
    bool m_lineSeparators = false;
    bool m_decorationsStale = false; // the text changed since the marks were laid
    mutable bool m_lineTableValid = false;
    mutable QVector<int> m_blockFirstLine; // while line separators exist
    int m_gutterDigits = 0;
};
