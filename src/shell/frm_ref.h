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

  private:
    QSize textSize() const;
    void fitText();

    QPlainTextEdit *m_text;
    QSize m_designedTextSize;
};
