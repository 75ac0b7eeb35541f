/*
 * Reads a lock key's indicator through XKB: the X display comes from Qt's xcb platform, and the
 * two Xlib calls come from libX11 found at run time; when either is missing, the state is reported
 * as unknown.
 */
#include "widgets/lock_keys.h"

#include <QGuiApplication>
#include <QLibrary>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#endif

namespace
{
// Xlib's XKB calls, resolved at run time from the libX11 that Qt's xcb platform has loaded
// anyway, so the program links nothing beyond Qt and still runs where X11 is absent.
using InternAtomFn = unsigned long (*)(void *display, const char *name, int onlyIfExists);
using GetNamedIndicatorFn = int (*)(void *display, unsigned long name, int *index, int *state,
                                    void *map, int *real);

struct Xkb {
    InternAtomFn internAtom = nullptr;
    GetNamedIndicatorFn getNamedIndicator = nullptr;
};

const Xkb &XkbCalls()
{
    // Loaded and resolved once; a failed load leaves both calls null, which LockKeyState answers
    // with an empty result.
    static const Xkb calls = [] {
        Xkb found;
        QLibrary x11(QStringLiteral("X11"), 6);
        if (x11.load()) {
            found.internAtom = reinterpret_cast<InternAtomFn>(x11.resolve("XInternAtom"));
            found.getNamedIndicator =
                reinterpret_cast<GetNamedIndicatorFn>(x11.resolve("XkbGetNamedIndicator"));
        }
        return found;
    }();
    return calls;
}

void *X11Display()
{
#if QT_CONFIG(xcb)
    // Under any other platform plugin the X11 interface is absent, so no display is returned.
    if (auto *x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->display();
#endif
    return nullptr;
}

const char *IndicatorName(LockKey key)
{
    switch (key) {
    case LockKey::Caps:
        return "Caps Lock";
    case LockKey::Num:
        return "Num Lock";
    case LockKey::Scroll:
        return "Scroll Lock";
    }
    return "";
}
} // namespace

std::optional<bool> LockKeyState(LockKey key)
{
    void *display = X11Display();
    const Xkb &xkb = XkbCalls();
    if (!display || !xkb.internAtom || !xkb.getNamedIndicator)
        return std::nullopt;
    // With only-if-exists set, an indicator name the server does not know yields 0 rather than a
    // newly made atom.
    const unsigned long atom = xkb.internAtom(display, IndicatorName(key), 1);
    int state = 0;
    // Only the state is asked for; a false return means the display has no such indicator.
    if (atom == 0 || !xkb.getNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr))
        return std::nullopt;
    return state != 0;
}
