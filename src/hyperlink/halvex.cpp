/*
 * Halvex is a widget that shows its LinkText in an underlined label, with a focus outline laid
 * over it. The property members are kept by setters and by ReadProperties: each applies the change
 * to the label's colour, cursor, tooltip or size and reports the change to the notify sink. Mouse
 * events on the label pass through an event filter. It turns them into MouseDown, MouseUp and
 * MouseMove with button and shift codes and twip coordinates. A left click, or Enter on the
 * focused control, raises Click and, while enabled, opens the address through OpenAddress.
 * OpenAddress percent-encodes the address, accepts only a few schemes, and drops file-attaching
 * parameters from mail links.
 */
#include "hyperlink/halvex.h"

#include "hyperlink/hand_pointer.h"
#include "hyperlink/control_twips.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QUrl>

#include <algorithm>
#include <iterator>

using hyperlink::PixelsPerTwip;
using hyperlink::Twips;

namespace
{
const QString kSource = QStringLiteral("Halvex");
const QString kLinkPathMessage =
    QStringLiteral("Link path must be start with a protocol or mailto:");

// The focus rectangle: a grey outline over the label, shown only while the control has
// the focus; it never takes the mouse.
class FocusShape : public QWidget
{
  public:
    // Transparent to the mouse, so presses reach the label beneath. It has no background, so only
    // the outline paints. It stays hidden until focus arrives.
    explicit FocusShape(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("shpFocus"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

  protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // A plain value, so its bytes read as red, green and blue: 128 each, a mid grey.
        painter.setPen(ColorFromValue(0x00808080));
        // The rectangle is shrunk by one so the pen's right and bottom edges fall inside the
        // widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// A space or another character an address may not hold as it stands ("a b", "Hi there", a
// letter beyond ASCII) is percent-encoded; the rest, escapes included, stays as it is.
QByteArray EncodedAddress(const QString &address)
{
    // Works byte by byte on the UTF-8 form.
    QByteArray encoded;
    for (const char c : address.toUtf8()) {
        const auto byte = uchar(c);
        // Keeps printable ASCII from 0x21 to 0x7E except the listed characters. '%' is kept, so
        // existing escapes pass through. A space becomes "%20", 'é' becomes "%C3%A9", and a
        // newline byte becomes "a", then "A", then "%0A" after padding.
        if (byte > 0x20 && byte < 0x7F && !QByteArrayView("\"<>\\^`{|}").contains(c))
            encoded += c;
        else
            encoded += '%' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
    }
    return encoded;
}

qint16 ButtonCode(Qt::MouseButtons buttons)
{
    // Left counts 1, right 2 and middle 4. Left and right held together give 3.
    return qint16((buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
                  (buttons & Qt::MiddleButton ? 4 : 0));
}

qint16 ShiftCode(Qt::KeyboardModifiers modifiers)
{
    // Shift counts 1, Ctrl 2 and Alt 4.
    return qint16((modifiers & Qt::ShiftModifier ? 1 : 0) |
                  (modifiers & Qt::ControlModifier ? 2 : 0) |
                  (modifiers & Qt::AltModifier ? 4 : 0));
}

// Values from a property bag: anything missing, of another type or out of range is the
// default.
quint32 ReadColor(PropertyBag &bag, const QString &name, quint32 fallback)
{
    // A non-numeric or out-of-range value falls back to the default through ColorArgument.
    return ColorArgument(bag.ReadProperty(name, fallback)).value_or(fallback);
}

bool ReadSwitch(PropertyBag &bag, const QString &name, bool fallback)
{
    const QVariant value = bag.ReadProperty(name, fallback);
    // A bool is taken as it is. An integer counts only if it is 0, 1 or -1, with -1 meaning true.
    // A 2, a string or a double gives the fallback.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
        const qint64 number = value.toLongLong();
        if (number == 0 || number == 1 || number == -1)
            return number != 0;
    }
    return fallback;
}

QString ReadText(PropertyBag &bag, const QString &name, const QString &fallback)
{
    const QVariant value = bag.ReadProperty(name, fallback);
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

// Mail clients attach the files these name without asking (mailto:a@b.org?attach=~/.ssh/id_rsa):
// which files leave the machine is never a link's choice.
bool NamesFiles(const QByteArray &encodedItem)
{
    // Constant data, nothing for the library's unload to free under a control still alive.
    static constexpr QLatin1String fileKeys[] = {
        QLatin1String("attach"), QLatin1String("attachment"), QLatin1String("attachments")};
    // The key is everything before the first '='. With no '=', the whole item is the key.
    const qsizetype equals = encodedItem.indexOf('=');
    // The key is decoded before it is trimmed and compared, so "%61ttach=x" and " ATTACH =x" are
    // both caught.
    const QString key =
        QUrl::fromPercentEncoding(equals < 0 ? encodedItem : encodedItem.left(equals)).trimmed();
    return std::any_of(std::begin(fileKeys), std::end(fileKeys), [&key](QLatin1String fileKey) {
        return key.compare(fileKey, Qt::CaseInsensitive) == 0;
    });
}

// The mail address without the parameters that name files; the others stay as they were.
QUrl WithoutFileParameters(QUrl url)
{
    // Splits the encoded query at '&' and keeps every item that names no file.
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    const QList<QByteArray> items = query.split('&');
    QList<QByteArray> kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept),
                 [](const QByteArray &item) { return !NamesFiles(item); });
    // With no query, or nothing dropped, the URL is returned unchanged.
    if (!url.hasQuery() || kept.size() == items.size())
        return url;
    // If every item was dropped, a null string removes the query entirely. "subject=Hi&attach=x"
    // becomes "subject=Hi".
    url.setQuery(kept.isEmpty() ? QString() : QString::fromLatin1(kept.join('&')),
                 QUrl::StrictMode);
    return url;
}
} // namespace

QColor ColorFromValue(quint32 value)
{
    // Any top byte other than 0x80 means a plain colour, with red in the low byte: 0x000000FF is
    // red and 0x00FF0000 is blue. The top byte is ignored.
    if ((value & 0xFF000000u) != 0x80000000u)
        return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    // System colours by index, through the application's palette.
    static const QPalette::ColorRole roles[] = {
        QPalette::Mid,
        QPalette::Window,
        QPalette::Highlight,
        QPalette::Mid,
        QPalette::Window,
        QPalette::Base,
        QPalette::Shadow,
        QPalette::Text,
        QPalette::WindowText,
        QPalette::HighlightedText,
        QPalette::Mid,
        QPalette::Mid,
        QPalette::Window,
        QPalette::Highlight,
        QPalette::HighlightedText,
        QPalette::Button,
        QPalette::Dark,
        QPalette::PlaceholderText,
        QPalette::ButtonText,
        QPalette::WindowText,
        QPalette::Light,
        QPalette::Shadow,
        QPalette::Midlight,
        QPalette::ToolTipText,
        QPalette::ToolTipBase,
    };
    // The low byte picks the role. 0x8000000F picks entry 15, Button, and an index of 25 or more
    // gives Window.
    const quint32 index = value & 0xFF;
    // A default-constructed palette is the application's palette, so system colours follow it.
    const QPalette palette;
    return index < std::size(roles) ? palette.color(roles[index]) : palette.color(QPalette::Window);
}

std::optional<quint32> ColorArgument(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int: // a stored 32-bit signed number, as designers keep colours
        // Taken as raw bits, so the negative -2147483633 becomes the system value 0x8000000F.
        return quint32(value.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // Accepted only from 0 to 0xFFFFFFFF. Anything wider, and any other type such as a string
        // or double, gives no value.
        const qint64 number = value.toLongLong();
        if (number < 0 || number > 0xFFFFFFFFll)
            return std::nullopt;
        return quint32(number);
    }
    default:
        return std::nullopt;
    }
}

bool HasLinkPrefix(const QString &address)
{
    // A case-insensitive prefix test, so "MAILTO:" passes.
    for (const char *prefix : {"http://", "ftp://", "gopher://", "mailto:"}) {
        if (address.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool OpenAddress(const QString &address)
{
    // The address is trimmed and encoded first, then parsed strictly, so a string that still fails
    // to parse is refused.
    const QUrl url = QUrl::fromEncoded(EncodedAddress(address.trimmed()), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Constant data, nothing for the library's unload to free under a control still alive.
    static constexpr QLatin1String allowed[] = {QLatin1String("http"), QLatin1String("https"),
                                                QLatin1String("ftp"), QLatin1String("gopher"),
                                                QLatin1String("mailto")};
    // Only the listed schemes open, compared after lower-casing.
    if (!url.isValid() ||
        std::find(std::begin(allowed), std::end(allowed), scheme) == std::end(allowed))
        return false;
    const bool mail = scheme == QLatin1String("mailto");
    if (mail ? url.path().isEmpty() : url.host().isEmpty())
        return false;
    // Returns true once the address is handed on; the desktop's own outcome is not checked.
    QDesktopServices::openUrl(mail ? WithoutFileParameters(url) : url);
    return true;
}

Halvex::Halvex(QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this)), m_focus(new FocusShape(this))
{
    setObjectName(QStringLiteral("Halvex"));
    // Strong focus lets both Tab and a click bring the focus that Enter and the outline need.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette own = palette();
    // 0x8000000F is system index 15, so the control's own background takes the palette's Button
    // colour.
    own.setColor(QPalette::Window, ColorFromValue(0x8000000F));
    setPalette(own);

    m_label->setObjectName(QStringLiteral("lblLink"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(7.8);
    font.setUnderline(true);
    m_label->setFont(font);
    m_label->setAutoFillBackground(true);
    m_label->setMargin(0);
    // Mouse tracking makes the label send moves with no button held, so MouseMove fires on hover
    // too.
    m_label->setMouseTracking(true);
    m_label->installEventFilter(this);
    // At 96 dpi this is 1740/15 = 116 by 192/15 = 12.8, rounded to 13 pixels.
    resize(Twips(1740), Twips(192));

    // Creation: the members hold their defaults already.
    applyEnabledState();
    // Applies the default members, in the same order ReadProperties uses.
    applyBackColor();
    showLinkText();
}

void Halvex::SetActiveColor(quint32 value)
{
    setColor(m_ActiveColor, value, QStringLiteral("ActiveColor"));
}

void Halvex::SetNormalColor(quint32 value)
{
    setColor(m_NormalColor, value, QStringLiteral("NormalColor"));
}

void Halvex::SetInactiveColor(quint32 value)
{
    setColor(m_InactiveColor, value, QStringLiteral("InactiveColor"));
}

// Only the colour on show repaints at once: the label's colour is compared with the
// property's old value, so two properties holding the same value both count as shown.
void Halvex::setColor(quint32 &member, quint32 value, const QString &name)
{
    // The comparison runs before the member changes. The notify call below always runs, even when
    // the value is the same.
    const bool showing = m_labelColor == member;
    member = value;
    if (showing)
        setLabelColor(value);
    notify(name);
}

void Halvex::SetBackColor(quint32 value)
{
    m_BackColor = value;
    // Affects the label only: the control's own background keeps the colour set in the
    // constructor.
    applyBackColor();
    notify(QStringLiteral("BackColor"));
}

void Halvex::SetAutoSize(bool value)
{
    m_AutoSize = value;
    // Turning AutoSize off leaves the current size as it is.
    if (m_AutoSize)
        sizeToLabel();
    notify(QStringLiteral("AutoSize"));
}

void Halvex::SetEnabled(bool value)
{
    m_Enabled = value;
    // Changes only the cursor, the label colour and the tooltip. The widget keeps taking focus and
    // events, and Click is still raised.
    applyEnabledState();
    notify(QStringLiteral("Enabled"));
}

void Halvex::SetLinkText(const QString &value)
{
    m_LinkText = value;
    showLinkText();
    notify(QStringLiteral("LinkText"));
}

std::optional<ComponentError> Halvex::SetLinkPath(const QString &value)
{
    // The value is stored and notified even without a prefix. The error is only returned, after
    // the notify.
    m_LinkPath = value;
    // While disabled the tooltip stays empty. applyEnabledState puts the path back once the
    // control is enabled.
    if (m_Enabled)
        m_label->setToolTip(value);
    notify(QStringLiteral("LinkPath"));
    if (HasLinkPrefix(value))
        return std::nullopt;
    return ComponentError{kLinkPathError, kSource, kLinkPathMessage};
}

void Halvex::setLinkPathRaising(const QString &value)
{
    // Turns a returned error into errorRaised, which the designer plugin connects to reportError.
    if (const std::optional<ComponentError> error = SetLinkPath(value))
        emit errorRaised(error->number, error->description);
}

quint32 Halvex::valueOf(const QColor &color)
{
    // The inverse of the plain branch of ColorFromValue: QColor(255, 0, 0) gives 0x0000FF. A
    // system colour comes back as its current RGB.
    return quint32(color.red()) | quint32(color.green()) << 8 | quint32(color.blue()) << 16;
}

void Halvex::ReadProperties(PropertyBag &bag)
{
    namespace D = HalvexDefaults;
    // Each property is read on its own, so a bad entry costs only that one.
    m_AutoSize = ReadSwitch(bag, QStringLiteral("AutoSize"), D::AutoSize);
    m_ActiveColor = ReadColor(bag, QStringLiteral("ActiveColor"), D::ActiveColor);
    m_InactiveColor = ReadColor(bag, QStringLiteral("InactiveColor"), D::InactiveColor);
    m_BackColor = ReadColor(bag, QStringLiteral("BackColor"), D::BackColor);
    m_LinkPath = ReadText(bag, QStringLiteral("LinkPath"), D::LinkPath);
    m_LinkText = ReadText(bag, QStringLiteral("LinkText"), D::LinkText);
    m_NormalColor = ReadColor(bag, QStringLiteral("NormalColor"), D::NormalColor);
    m_Enabled = ReadSwitch(bag, QStringLiteral("Enabled"), D::Enabled);

    // Members are assigned directly, so no notify is sent. The apply calls then bring the label up
    // to date, and showLinkText resizes it under the AutoSize value just read.
    applyEnabledState();
    applyBackColor();
    showLinkText();
}

void Halvex::WriteProperties(PropertyBag &bag) const
{
    namespace D = HalvexDefaults;
    // Each value goes with the same default that ReadProperties falls back to.
    bag.WriteProperty(QStringLiteral("AutoSize"), m_AutoSize, D::AutoSize);
    bag.WriteProperty(QStringLiteral("ActiveColor"), m_ActiveColor, D::ActiveColor);
    bag.WriteProperty(QStringLiteral("InactiveColor"), m_InactiveColor, D::InactiveColor);
    bag.WriteProperty(QStringLiteral("BackColor"), m_BackColor, D::BackColor);
    bag.WriteProperty(QStringLiteral("LinkPath"), m_LinkPath, D::LinkPath);
    bag.WriteProperty(QStringLiteral("LinkText"), m_LinkText, D::LinkText);
    bag.WriteProperty(QStringLiteral("NormalColor"), m_NormalColor, D::NormalColor);
    bag.WriteProperty(QStringLiteral("Enabled"), m_Enabled, D::Enabled);
}

void Halvex::setSinks(HalvexEvents *events, PropertyNotifySink *notify)
{
    // Either sink may be null: raiseMouse, clickText and notify check before calling.
    m_events = events;
    m_notify = notify;
}

QSize Halvex::sizeHint() const
{
    // The control asks for exactly its label's size.
    return m_label->size();
}

void Halvex::setLabelColor(quint32 value)
{
    // Records the colour on show, which setColor compares against.
    m_labelColor = value;
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, ColorFromValue(value));
    m_label->setPalette(palette);
}

void Halvex::applyBackColor()
{
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::Window, ColorFromValue(m_BackColor));
    m_label->setPalette(palette);
}

// Enabled: the hand on control and label, the normal colour, the address as tooltip.
// Disabled: the arrow, the inactive colour, no tooltip.
void Halvex::applyEnabledState()
{
    // The hand appears on both the control and the label, since the label covers part of the
    // control.
    const QCursor pointer = m_Enabled ? HandPointer() : QCursor(Qt::ArrowCursor);
    setCursor(pointer);
    m_label->setCursor(pointer);
    setLabelColor(m_Enabled ? m_NormalColor : m_InactiveColor);
    m_label->setToolTip(m_Enabled ? m_LinkPath : QString());
}

// The caption is also the control's name for a screen reader.
void Halvex::showLinkText()
{
    m_label->setText(m_LinkText);
    setAccessibleName(m_LinkText);
    fitLabel();
}

void Halvex::sizeToLabel()
{
    resize(m_label->size());
}

// The label follows its caption; with AutoSize the control follows the label; the focus
// rectangle always has the label's size.
void Halvex::fitLabel()
{
    // The label first shrinks or grows to fit its caption.
    m_label->adjustSize();
    if (m_AutoSize)
        sizeToLabel();
    m_focus->setGeometry(m_label->geometry());
    // Layouts re-read sizeHint, which follows the label.
    updateGeometry();
}

void Halvex::notify(const QString &name)
{
    if (m_notify)
        m_notify->OnChanged(name);
}

void Halvex::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With AutoSize, any outside resize is undone. The size test ends the loop once the second
    // resize matches the label.
    if (m_AutoSize && size() != m_label->size())
        sizeToLabel();
}

bool Halvex::eventFilter(QObject *watched, QEvent *event)
{
    // Only the label's events are handled here.
    if (watched != m_label)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto &mouse = static_cast<const QMouseEvent &>(*event);
        // Any button counts as a press, but the release below opens only for the left button.
        m_pressed = true;
        if (m_Enabled)
            setLabelColor(m_ActiveColor);
        raiseMouse(&HalvexEvents::MouseDown, mouse, mouse.button());
        // Returning true keeps the label itself from handling the press.
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // The second press of a double click raises no MouseDown and makes no second Click.
        m_pressed = false;
        return true;
    case QEvent::MouseButtonRelease: {
        const auto &mouse = static_cast<const QMouseEvent &>(*event);
        // Any button's release restores the normal colour, then MouseUp is raised before any
        // Click.
        if (m_Enabled)
            setLabelColor(m_NormalColor);
        raiseMouse(&HalvexEvents::MouseUp, mouse, mouse.button());
        // A click needs a plain press seen on the label, the left button, and a release still
        // inside the label.
        const bool click = m_pressed && mouse.button() == Qt::LeftButton &&
                           m_label->rect().contains(mouse.position().toPoint());
        m_pressed = false;
        if (click)
            clickText();
        return true;
    }
    case QEvent::MouseMove: {
        const auto &mouse = static_cast<const QMouseEvent &>(*event);
        // A move reports every button held, while press and release report only the button that
        // changed.
        raiseMouse(&HalvexEvents::MouseMove, mouse, mouse.buttons());
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void Halvex::raiseMouse(MouseEventRaiser raise, const QMouseEvent &event, Qt::MouseButtons buttons)
{
    // Without an events sink nothing is computed or raised.
    if (!m_events)
        return;
    qint16 button = ButtonCode(buttons);
    qint16 shift = ShiftCode(event.modifiers());
    // Positions relative to the label are turned into twips: 10 pixels at 96 dpi become 150.
    float x = float(event.position().x() / PixelsPerTwip());
    float y = float(event.position().y() / PixelsPerTwip());
    (m_events->*raise)(button, shift, x, y);
}

void Halvex::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter act as a click. Any other key is ignored and passes on to the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        clickText();
        return;
    }
    event->ignore();
}

void Halvex::clickText()
{
    // While enabled the tooltip is the address; disabled, nothing is opened.
    if (m_Enabled)
        OpenAddress(m_label->toolTip());
    // Click is raised whether or not anything opened, disabled included.
    if (m_events)
        m_events->Click();
}

void Halvex::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Raising the outline keeps it drawn above the label.
    m_focus->show();
    m_focus->raise();
}

void Halvex::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // The outline shows only while the control holds focus.
    m_focus->hide();
}
