// The reference sheet: a read-only window with the command summary of the language, kept
// open beside the main window while the user edits.
#pragma once

#include <QWidget>

class QPlainTextEdit;

class FrmRef : public QWidget
{
    Q_OBJECT
  public:
    explicit FrmRef(QWidget *owner = nullptr);

    void setText(const QString &text);
    QString text() const;

    // The size that shows the whole text without scrolling.
    QSize wholeSize() const;
    // Makes the sheet no larger than `limit` (where the screen has less room than the whole
    // text needs); the text then scrolls. An empty limit lifts it.
    void limitSize(const QSize &limit);
    // The narrowest sheet that is still worth reading beside another window.
    int readableWidth() const;
    // From now on the sheet is a panel inside another window (its dock), sized by it; Esc
    // closes that dock.
    void becomePanel();

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    QSize textSize() const;
    void fitText();

    QPlainTextEdit *m_text;
    QSize m_designedTextSize;
    QSize m_limit;
    bool m_panel = false;
};
