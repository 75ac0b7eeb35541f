#include "shell/frm_ref.h"

#include "language/reference_text.h"
#include "shell/text_positions.h"
#include "shell/window_metrics.h"

#include <QAbstractTextDocumentLayout>
#include <QPalette>
#include <QPlainTextEdit>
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

    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setAccessibleName(QStringLiteral("Reference sheet"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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

// What the text needs in its font: the longest line and every line, with the margins.
QSize FrmRef::textSize() const
{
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
// may be taller or wider, and the sheet has no scroll bars, so it grows to show them all.
void FrmRef::fitText()
{
    const QSize size =
        QSize(Twips(6300), Twips(7524)).expandedTo(m_designedTextSize).expandedTo(textSize());
    setFixedSize(size);
    m_text->setGeometry(rect());
}

QString FrmRef::text() const
{
    return ProgramTextFromEditor(m_text->toPlainText());
}
