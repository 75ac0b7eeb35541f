#include "shell/frm_ref.h"

#include "language/reference_text.h"
#include "widgets/screen_fit.h"
#include "widgets/text_positions.h"
#include "widgets/window_metrics.h"
#include "widgets/window_placement.h"

#include <QAbstractTextDocumentLayout>
#include <QDockWidget>
#include <QKeyEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

FrmRef::FrmRef(QWidget *owner)
    // A tool window stays off the taskbar and has neither minimize nor maximize button.
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmRef"));
    setWindowTitle(QStringLiteral("OBRI Reference Sheet"));
    MarkFitsItself(this);

    m_text->setObjectName(QStringLiteral("Text1"));
    setFocusProxy(m_text);
    m_text->setAccessibleName(QStringLiteral("Reference sheet"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFrameShape(QFrame::NoFrame);
    // No scroll bars while the whole text shows; where the screen is too small for it,
    // they let the rest be reached.
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(ProgramFont());
    // The system scroll-bar colour of the classic desktop scheme.
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, QColor(0xC8, 0xC8, 0xC8));
    m_text->setPalette(palette);

    // The designed text: every section, whatever the wiring, until the first rebuild. The
    // window keeps at least the room it needs, so it does not change size with the wiring.
    setText(ReferenceHeaderText() + ReferenceArmText() + ReferenceBaseText() + ReferenceClawText() +
            ReferenceCloserText());
    m_designedTextSize = textSize();
    fitText();
}

void FrmRef::setText(const QString &text)
{
    m_text->setPlainText(EditorTextFromProgram(text));
    fitText();
}

// What the text needs in its font, unwrapped: the longest line and every line, with the
// margins.
QSize FrmRef::textSize() const
{
    const QPlainTextEdit::LineWrapMode wrap = m_text->lineWrapMode();
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    const auto rewrap = qScopeGuard([&] { m_text->setLineWrapMode(wrap); });
    const QTextDocument *document = m_text->document();
    const double margin = document->documentMargin();
    double width = 0;
    double height = margin;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Asking for the block's place lays it out.
        height += document->documentLayout()->blockBoundingRect(block).height();
        width = std::max(width, block.layout()->maximumWidth());
    }
    const int frame = 2 * m_text->frameWidth();
    // The editor wants one pixel more below the last line before it needs no scrolling.
    return QSize(int(std::ceil(width + 2 * margin)) + m_text->cursorWidth() + frame,
                 int(std::ceil(height)) + 1 + frame);
}

// The designed size holds the designed text in the designed font only; this font's lines
// may be taller or wider, so the sheet grows to show them all, as far as the screen lets it.
QSize FrmRef::wholeSize() const
{
    return QSize(Twips(6300), Twips(7524)).expandedTo(m_designedTextSize).expandedTo(textSize());
}

void FrmRef::fitText()
{
    if (m_panel) {
        // Its dock sizes it; the text wraps to whatever width that leaves.
        m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setMinimumSize(readableWidth(), 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        return;
    }
    const QSize whole = wholeSize();
    QSize size = whole;
    if (!m_limit.isEmpty())
        size = size.boundedTo(m_limit);
    // Narrower than its longest line, the sheet wraps the notes rather than cut them at its
    // edge; the command lines fit the readable width.
    m_text->setLineWrapMode(size.width() < whole.width() ? QPlainTextEdit::WidgetWidth
                                                         : QPlainTextEdit::NoWrap);
    setFixedSize(size);
    m_text->setGeometry(rect());
}

void FrmRef::becomePanel()
{
    m_panel = true;
    m_limit = QSize();
    setWindowFlags(Qt::Widget);
    fitText();
}

void FrmRef::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_text->setGeometry(rect());
}

void FrmRef::limitSize(const QSize &limit)
{
    m_limit = limit;
    fitText();
}

int FrmRef::readableWidth() const
{
    // The command lines (as wide as the 24-column rules between the sections), a column of
    // margin and the vertical scroll bar; longer notes scroll.
    return m_text->fontMetrics().horizontalAdvance(QString(25, QLatin1Char('M'))) +
           2 * int(m_text->document()->documentMargin()) +
           m_text->verticalScrollBar()->sizeHint().width() + 2 * m_text->frameWidth();
}

void FrmRef::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (auto *dock = qobject_cast<QDockWidget *>(parentWidget()); m_panel && dock)
            dock->close();
        else
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Shown on its own (not placed beside the main window), the sheet still fits its screen.
void FrmRef::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_panel)
        return;
    limitSize(FitInside(wholeSize(), ExpectedFrame(this), AvailableArea(this)));
}

QString FrmRef::text() const
{
    return ProgramTextFromEditor(m_text->toPlainText());
}
