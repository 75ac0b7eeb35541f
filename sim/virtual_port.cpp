#include "virtual_port.h"

#include "platform/instance_files.h"
#include "rcx/port_backend.h"
#include "rcx/port_map.h"
#include "virtual_rcx_host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace
{

// The built-in brick's own settings, beside the port map in the control's settings file.
void readVirtualRcxSettings(SimOptions &options)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Ximora"),
                       QStringLiteral("Ximora"));
    settings.beginGroup(QStringLiteral("VirtualRcx"));
    options.silentOnRepeats =
        settings.value(QStringLiteral("Repeats")).toString() == QLatin1String("silent");
    bool ok = false;
    const int battery = settings.value(QStringLiteral("Battery")).toInt(&ok);
    if (ok && battery >= 0 && battery <= 0xffff)
        options.batteryMillivolts = battery;
}

class VirtualPortBackend : public rcx::PortBackend
{
  public:
    explicit VirtualPortBackend(VirtualPortHooks hooks) : m_hooks(std::move(hooks)) {}

    QString devicePath(QString *error) override
    {
        if (m_host)
            return m_host->devicePath();
        SimOptions options;
        options.tracePath = virtualTracePath();
        readVirtualRcxSettings(options);
        if (m_hooks.configure)
            m_hooks.configure(options);
        QDir().mkpath(QFileInfo(options.tracePath).absolutePath());
        // A new file rather than the old one truncated: another program's virtual brick may
        // still write to the old one, and its writes would land past the end of ours.
        QFile::remove(options.tracePath);
        auto host = std::make_unique<VirtualRcxHost>(options);
        if (!host->start(error))
            return QString();
        m_host = std::move(host);
        if (m_hooks.started)
            m_hooks.started(*m_host);
        return m_host->devicePath();
    }

    bool pressOnButton() override
    {
        if (!m_host)
            return false;
        m_host->pressOnButton();
        return true;
    }

  private:
    VirtualPortHooks m_hooks;
    std::unique_ptr<VirtualRcxHost> m_host;
};

} // namespace

void registerVirtualPort(VirtualPortHooks hooks)
{
    rcx::registerPortBackend(QString::fromLatin1(rcx::kVirtualPort),
                             [hooks] { return std::make_unique<VirtualPortBackend>(hooks); });
}

QString virtualTracePath()
{
    return InstanceFiles::ofThisProgram().path(QStringLiteral("virtual-rcx.trace"));
}
