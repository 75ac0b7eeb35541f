// A label for a status text of any length: where the text does not fit, it ends in "…" and
// its tooltip shows the whole text. It never asks its bar for more room than a few letters.
#pragma once

#include <QLabel>

class ElidedLabel : public QLabel
{
    Q_OBJECT
  public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    ElidedLabel(const QString &text, QWidget *parent);

    // The text as it shows now: whole, or cut with "…".
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
