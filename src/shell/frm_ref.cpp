#include "shell/frm_ref.h"

#include "language/reference_text.h"
#include "shell/text_positions.h"
#include "shell/window_metrics.h"

#include <QPalette>
#include <QPlainTextEdit>

FrmRef::FrmRef(QWidget *owner)
    // A tool window stays off the taskbar and has neither minimize nor maximize button.
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmRef"));
    setWindowTitle(QStringLiteral("OBRI Reference Sheet"));
    setFixedSize(Twips(6300), Twips(7524));

    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setGeometry(0, 0, Twips(6372), Twips(7500));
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

    // The designed text: every section, whatever the wiring, until the first rebuild.
    setText(ReferenceHeaderText() + ReferenceArmText() + ReferenceBaseText() + ReferenceClawText() +
            ReferenceCloserText());
}

void FrmRef::setText(const QString &text)
{
    m_text->setPlainText(EditorTextFromProgram(text));
}

QString FrmRef::text() const
{
    return ProgramTextFromEditor(m_text->toPlainText());
}
