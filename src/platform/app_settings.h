// Typed access to the program's nine settings keys: their names, text formats and
// defaults live here, so windows never spell a key or a default themselves.
#pragma once

#include "language/motor_wiring.h"
#include "platform/settings_store.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

// "True"/"False" in any case, or a whole number (non-zero is true); anything else is not a
// Boolean.
std::optional<bool> ParseBoolean(const QString &text);

// Where the main window was when it last closed: its frame's top left, its inside size
// (the size it returns to from maximized) and whether it was maximized.
struct WindowPlace {
    QPoint frameTopLeft;
    QSize size;
    bool maximized = false;
    bool operator==(const WindowPlace &) const = default;
};

// The kinds of file whose dialogs start where the last one of that kind was chosen.
enum class FileKind { Program, Firmware, Timeline, Trace };

class AppSettings
{
  public:
    explicit AppSettings(SettingsStore &store) : m_store(store) {}

    // ComPort: 0 for the automatic search, 1-4 for COM1-COM4. Empty when the key is absent
    // or holds the absent marker; anything else (a text that is no number, a number
    // outside 0-4) reads as 0, the automatic search, which the Port menu then shows.
    std::optional<int> comPort() const;
    void setComPort(int index);

    // AutoInitialize: empty when absent or not a Boolean.
    std::optional<bool> autoInitialize() const;
    void setAutoInitialize(bool on);

    // The folder a file dialog for `kind` starts in: where such a file was last chosen, or
    // the user's home when none was or that folder is gone. Kept in a section of its own,
    // [Folders], so the eight keys stay as they are.
    QString startFolder(FileKind kind) const;
    // Remembers the folder of `chosenFile` for the next dialog of its kind, in later runs too.
    void rememberFolder(FileKind kind, const QString &chosenFile);

    // The six motor keys with their defaults ("0", "False", "1", "False", "2", "False"); a
    // motor value other than X, 0, 1 or 2 reads as that motor's default.
    MotorWiring motorWiring() const;
    // Stores the six keys in the order BaseMotor, BaseInv, ArmMotor, ArmInv, ClawMotor, ClawInv.
    void setMotorWiring(const MotorWiring &wiring);

    // EditorAids: colouring, live errors and completion in the program editor; on unless
    // a Boolean says off.
    bool editorAids() const;
    void setEditorAids(bool on);

    // The main window's last place, in a section of its own, [Window]; empty when none was
    // stored or a value is no whole number or no size.
    std::optional<WindowPlace> mainWindowPlace() const;
    void setMainWindowPlace(const WindowPlace &place);

  private:
    SettingsStore &m_store;
};
