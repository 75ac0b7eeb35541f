// The hyperlink label control: one line of underlined text that opens its address when
// clicked or when Enter is pressed, shows the pressed colour while the mouse button is down,
// a grey focus rectangle while it has the focus, and can be switched off. Lives inside the
// Halvex library; hosts reach it through HalvexControl.
#pragma once

#include "hyperlink/halvex_interfaces.h"

#include <QColor>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>

class QLabel;
class QMouseEvent;

// Defaults of the eight properties.
namespace HalvexDefaults
{
constexpr quint32 ActiveColor = 0x000000FF; // red
constexpr bool AutoSize = true;
constexpr quint32 BackColor = 0x8000000F; // system button face
constexpr quint32 InactiveColor = 0x00808080;
constexpr bool Enabled = true;
inline const QString LinkPath = QStringLiteral("http://ximora2.example.org/");
inline const QString LinkText = QStringLiteral("Halvex, by the Ximora2 team");
constexpr quint32 NormalColor = 0x00FF0000; // blue
} // namespace HalvexDefaults

// The screen colour of a 32-bit colour value (system colours through the palette).
QColor ColorFromValue(quint32 value);
// The one rule for what a colour property holds, whether set or loaded: any value that fits
// in 32 bits (a signed 32-bit number is taken as its bits). Anything else is no colour.
std::optional<quint32> ColorArgument(const QVariant &value);
// The accepted prefixes of a LinkPath: http://, ftp://, gopher:// and mailto:, any case.
bool HasLinkPrefix(const QString &address);
// Hands the desktop an address whose scheme is on the allow-list; anything else (a local
// path, a program, an address without a scheme) is never opened. True when handed over.
bool OpenAddress(const QString &address);

class Halvex : public QWidget
{
    Q_OBJECT
    // Qt's view of the properties, for form designers; the programming interface is below.
    Q_PROPERTY(QColor ActiveColor READ activeQColor WRITE setActiveQColor)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(QColor BackColor READ backQColor WRITE setBackQColor)
    Q_PROPERTY(QColor InactiveColor READ inactiveQColor WRITE setInactiveQColor)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString LinkPath READ LinkPath WRITE setLinkPathRaising)
    Q_PROPERTY(QString LinkText READ LinkText WRITE SetLinkText)
    Q_PROPERTY(QColor NormalColor READ normalQColor WRITE setNormalQColor)

  public:
    explicit Halvex(QWidget *parent = nullptr);

    quint32 ActiveColor() const { return m_ActiveColor; }
    void SetActiveColor(quint32 value);
    bool AutoSize() const { return m_AutoSize; }
    void SetAutoSize(bool value);
    quint32 BackColor() const { return m_BackColor; }
    void SetBackColor(quint32 value);
    quint32 InactiveColor() const { return m_InactiveColor; }
    void SetInactiveColor(quint32 value);
    bool Enabled() const { return m_Enabled; }
    void SetEnabled(bool value);
    QString LinkPath() const { return m_LinkPath; }
    // Stores the address whatever it is; error 9999 when it lacks an accepted prefix.
    std::optional<ComponentError> SetLinkPath(const QString &value);
    QString LinkText() const { return m_LinkText; }
    void SetLinkText(const QString &value);
    quint32 NormalColor() const { return m_NormalColor; }
    void SetNormalColor(quint32 value);

    void ReadProperties(PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    void setSinks(HalvexEvents *events, PropertyNotifySink *notify);

    QSize sizeHint() const override;

  signals:
    // A LinkPath set through Qt's property system raised this error (the address is stored).
    void errorRaised(qint32 number, const QString &description);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

  private:
    void setColor(quint32 &member, quint32 value, const QString &name);
    void setLabelColor(quint32 value);
    void applyEnabledState();
    void applyBackColor();
    void showLinkText();
    void sizeToLabel();
    void fitLabel();
    void notify(const QString &name);
    void clickText();
    using MouseEventRaiser = void (HalvexEvents::*)(qint16 &, qint16 &, float &, float &);
    void raiseMouse(MouseEventRaiser raise, const QMouseEvent &event, Qt::MouseButtons buttons);

    QColor activeQColor() const { return ColorFromValue(m_ActiveColor); }
    void setActiveQColor(const QColor &color) { SetActiveColor(valueOf(color)); }
    QColor backQColor() const { return ColorFromValue(m_BackColor); }
    void setBackQColor(const QColor &color) { SetBackColor(valueOf(color)); }
    QColor inactiveQColor() const { return ColorFromValue(m_InactiveColor); }
    void setInactiveQColor(const QColor &color) { SetInactiveColor(valueOf(color)); }
    QColor normalQColor() const { return ColorFromValue(m_NormalColor); }
    void setNormalQColor(const QColor &color) { SetNormalColor(valueOf(color)); }
    static quint32 valueOf(const QColor &color);
    void setLinkPathRaising(const QString &value);

    quint32 m_ActiveColor = HalvexDefaults::ActiveColor;
    quint32 m_NormalColor = HalvexDefaults::NormalColor;
    quint32 m_InactiveColor = HalvexDefaults::InactiveColor;
    quint32 m_BackColor = HalvexDefaults::BackColor;
    QString m_LinkText = HalvexDefaults::LinkText;
    QString m_LinkPath = HalvexDefaults::LinkPath;
    bool m_AutoSize = HalvexDefaults::AutoSize;
    bool m_Enabled = HalvexDefaults::Enabled;

    bool m_pressed = false; // a press on the label awaits its release

    quint32 m_labelColor = 0; // the colour value the label shows now
    QLabel *m_label;          // lblLink
    QWidget *m_focus;         // shpFocus
    HalvexEvents *m_events = nullptr;
    PropertyNotifySink *m_notify = nullptr;
};
