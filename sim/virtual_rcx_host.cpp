#include "virtual_rcx_host.h"

struct VirtualRcxHost::Impl {
    SimOptions options;
};

VirtualRcxHost::VirtualRcxHost(const SimOptions &o) : d(std::make_unique<Impl>())
{
    d->options = o;
}

VirtualRcxHost::~VirtualRcxHost() { stop(); }

bool VirtualRcxHost::start(QString *error)
{
    if (error)
        *error = QStringLiteral("The virtual RCX is not available yet.");
    return false;
}

QString VirtualRcxHost::devicePath() const { return {}; }

void VirtualRcxHost::stop() {}
