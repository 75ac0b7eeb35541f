// A small property-page frame, as a form designer shows one: the pages of the selected
// controls on tabs, with OK, Cancel and Apply. Apply is enabled once a page reports a
// change; an error a control raises while a page applies is shown as a message, and the
// frame stays open.
#pragma once

#include "hyperlink/halvex_interfaces.h"

#include <QDialog>
#include <QList>

class QDialogButtonBox;
class QTabWidget;

class PropertyPageFrame : public QDialog, private PropertyPageSite
{
    Q_OBJECT
  public:
    // `pages` are shown on tabs in order, each given the selection `objects`.
    PropertyPageFrame(const QList<ComponentPtr<PropertyPage>> &pages,
                      const QList<ComponentObject *> &objects, const QString &caption,
                      QWidget *parent = nullptr);
    ~PropertyPageFrame() override;

    // Applies every page with changes; false (after showing the error) when one fails.
    bool applyChanges();

  signals:
    // Every page applied without error.
    void applied();

  private:
    void OnStatusChange(bool changed) override;
    void updateApply();

    QList<ComponentPtr<PropertyPage>> m_pages;
    QTabWidget *m_tabs;
    QDialogButtonBox *m_buttons;
};
