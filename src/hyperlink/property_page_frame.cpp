/*
 * Shows each page's widget on a tab, with OK, Cancel and Apply below. The frame is every page's
 * site, so a page's status change re-evaluates whether Apply is enabled. OK applies and closes
 * only when every dirty page applied; Apply applies and stays open; Cancel rejects without
 * applying. On destruction the frame detaches from each page and takes its widget back out of the
 * tabs, so the page windows outlive the dialog.
 */
#include "hyperlink/property_page_frame.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

PropertyPageFrame::PropertyPageFrame(const QList<ComponentPtr<PropertyPage>> &pages,
                                     const QList<ComponentObject *> &objects,
                                     const QString &caption, QWidget *parent)
    : QDialog(parent), m_pages(pages), m_tabs(new QTabWidget(this)),
      m_buttons(new QDialogButtonBox(
          QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this))
{
    setObjectName(QStringLiteral("PropertyPageFrame"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The site is set before SetObjects, and m_buttons already exists from the initializer list.
    // So a status change raised while a page fills its fields can update Apply. addTab reparents
    // each page widget into the tab widget.
    for (const ComponentPtr<PropertyPage> &page : std::as_const(m_pages)) {
        page->SetPageSite(this);
        m_tabs->addTab(page->Widget(), page->Title());
        page->SetObjects(objects);
    }
    connect(m_buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, [this] {
        if (applyChanges())
            accept();
    });
    connect(m_buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(m_buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &PropertyPageFrame::applyChanges);
    updateApply();
}

PropertyPageFrame::~PropertyPageFrame()
{
    // The pages' windows belong to the pages, not to the frame.
    for (const ComponentPtr<PropertyPage> &page : std::as_const(m_pages)) {
        page->SetPageSite(nullptr);
        // Detaching here, before QDialog's destructor deletes its children, keeps the page windows
        // from being deleted with the tabs.
        if (QWidget *window = page->Widget())
            window->setParent(nullptr);
    }
}

bool PropertyPageFrame::applyChanges()
{
    // Clean pages are skipped. The loop stops at the first failing page, and pages before it stay
    // applied.
    for (const ComponentPtr<PropertyPage> &page : std::as_const(m_pages)) {
        if (!page->IsPageDirty())
            continue;
        ComponentError error;
        const ComponentResult result = page->Apply(&error);
        // Exception carries the control's own error number and description; any other failure gets
        // a generic message naming the page.
        if (result == ComponentResult::Exception) {
            QMessageBox::critical(
                this, windowTitle(),
                QStringLiteral("Error %1: %2").arg(error.number).arg(error.description));
            updateApply();
            return false;
        }
        if (result != ComponentResult::Ok) {
            QMessageBox::critical(
                this, windowTitle(),
                QStringLiteral("The page \"%1\" could not apply its changes.").arg(page->Title()));
            updateApply();
            return false;
        }
    }
    updateApply();
    emit applied();
    return true;
}

void PropertyPageFrame::OnStatusChange(bool)
{
    updateApply();
}

void PropertyPageFrame::updateApply()
{
    bool changed = false;
    for (const ComponentPtr<PropertyPage> &page : std::as_const(m_pages))
        changed = changed || page->IsPageDirty();
    m_buttons->button(QDialogButtonBox::Apply)->setEnabled(changed);
}
