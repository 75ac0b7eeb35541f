// The control's one property page `Main`: link address, link text, AutoSize and Enabled of
// the first selected control.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

class Main : public QWidget
{
    Q_OBJECT
  public:
    explicit Main(QWidget *parent = nullptr);

    QLineEdit *txtLinkPath;
    QLineEdit *txtLinkText;
    QCheckBox *chkAutoSize;
    QCheckBox *chkEnabled;

  signals:
    // A field was edited (or filled with a different value).
    void edited();

  private:
    QLabel *lblLinkPath;
    QLabel *lblLinkText;
};
