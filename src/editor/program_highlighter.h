// Colouring of OBRI as the checker reads it: command words, the ";" separators, numbers,
// remarks, and a line that is no command at all. Colours come from palette roles.
#pragma once

#include <QList>
#include <QStringView>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>

enum class ColourClass { Command, Separator, Number, Remark, NotCommand };

struct ColourSpan {
    int start = 0;
    int length = 0;
    ColourClass colour = ColourClass::Command;
    bool operator==(const ColourSpan &) const = default;
};

// The coloured stretches of one program line (in any letter case); plain text has none.
QList<ColourSpan> ClassifyProgramLine(QStringView line);

class ProgramHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
  public:
    explicit ProgramHighlighter(QTextDocument *document);
    // Off leaves every line plain. Changing it never reports a change of the text.
    void setColouring(bool on);
    bool colouring() const { return m_on; }
    void setPalette(const QPalette &palette);
    // While deferred, new text is left plain; highlightUnseen colours it where it is shown,
    // so a long task loads without colouring every line first.
    void setDeferred(bool deferred) { m_deferred = deferred; }
    void highlightUnseen(QTextBlock block, int count);

  protected:
    void highlightBlock(const QString &text) override;

  private:
    void quietRehighlight();

    bool m_on = true;
    bool m_deferred = false;
    QTextCharFormat m_formats[5];
};
