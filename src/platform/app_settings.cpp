/*
 * Reads and writes the application's settings through a SettingsStore, turning stored text into
 * typed values. Plain keys go through ReadSetting and WriteSetting, while folders and the window
 * place sit in their own sections through ReadValue and WriteValue. Each reader accepts loosely
 * written text and falls back to a default; each writer stores one form, such as "True" or "False"
 * for Booleans.
 */
#include "platform/app_settings.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>

namespace
{
// ReadSetting's default for ComPort: a stored copy of it counts as absent too.
const QString kAbsentMarker = QStringLiteral("!!!");

const QString kFoldersSection = QStringLiteral("Folders");
const QString kWindowSection = QStringLiteral("Window");

// The place's keys, in the order their numbers are read and written.
const char *const kPlaceKeys[] = {"Left", "Top", "Width", "Height"};

// One key per FileKind, in its order.
const char *const kFolderKeys[] = {"Program", "Firmware", "Timeline", "Trace"};

// The enum's value indexes kFolderKeys, so both must list the kinds in the same order:
// FileKind::Trace gives "Trace".
QString FolderKey(FileKind kind)
{
    return QLatin1String(kFolderKeys[static_cast<int>(kind)]);
}

QString BooleanText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}
} // namespace

std::optional<bool> ParseBoolean(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool isNumber = false;
    const double value = t.toDouble(&isNumber);
    if (isNumber)
        return value != 0.0;
    return std::nullopt;
}

std::optional<int> AppSettings::comPort() const
{
    const QString text = m_store.ReadSetting(QStringLiteral("ComPort"), kAbsentMarker);
    if (text == kAbsentMarker)
        return std::nullopt;
    bool isNumber = false;
    const int value = text.trimmed().toInt(&isNumber);
    // " 3 " reads as 3; "7", "-1" and "abc" all read as 0.
    return isNumber && value >= 0 && value <= 4 ? value : 0;
}

void AppSettings::setComPort(int index)
{
    m_store.WriteSetting(QStringLiteral("ComPort"), QString::number(index));
}

std::optional<bool> AppSettings::autoInitialize() const
{
    return ParseBoolean(m_store.ReadSetting(QStringLiteral("AutoInitialize")));
}

void AppSettings::setAutoInitialize(bool on)
{
    m_store.WriteSetting(QStringLiteral("AutoInitialize"), BooleanText(on));
}

QString AppSettings::startFolder(FileKind kind) const
{
    const QString folder = m_store.ReadValue(kFoldersSection, FolderKey(kind));
    // An empty value or a folder that no longer exists sends the dialog to the home folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void AppSettings::rememberFolder(FileKind kind, const QString &chosenFile)
{
    // The folder is kept, not the file: choosing "/a/b/p.txt" stores "/a/b".
    m_store.WriteValue(kFoldersSection, FolderKey(kind), QFileInfo(chosenFile).absolutePath());
}

MotorWiring AppSettings::motorWiring() const
{
    // Only "True" and "False" are ever written; a text that is no Boolean reads as not inverted.
    const auto flag = [this](const QString &key) {
        return ParseBoolean(m_store.ReadSetting(key, QStringLiteral("False"))).value_or(false);
    };
    MotorWiring wiring;
    // The fallbacks come from MotorWiring's own initializers, "0", "1" and "2".
    const MotorWiring defaults;
    const auto output = [this](const QString &key, const QString &fallback) {
        // The text is read with the default as fallback and then checked, so an absent key and a
        // value such as "0,1" both give the default.
        return ValidMotorOutput(m_store.ReadSetting(key, fallback), fallback);
    };
    wiring.BaseMotor = output(QStringLiteral("BaseMotor"), defaults.BaseMotor);
    wiring.BaseInv = flag(QStringLiteral("BaseInv"));
    wiring.ArmMotor = output(QStringLiteral("ArmMotor"), defaults.ArmMotor);
    wiring.ArmInv = flag(QStringLiteral("ArmInv"));
    wiring.ClawMotor = output(QStringLiteral("ClawMotor"), defaults.ClawMotor);
    wiring.ClawInv = flag(QStringLiteral("ClawInv"));
    return wiring;
}

void AppSettings::setMotorWiring(const MotorWiring &wiring)
{
    m_store.WriteSetting(QStringLiteral("BaseMotor"), wiring.BaseMotor);
    m_store.WriteSetting(QStringLiteral("BaseInv"), BooleanText(wiring.BaseInv));
    m_store.WriteSetting(QStringLiteral("ArmMotor"), wiring.ArmMotor);
    m_store.WriteSetting(QStringLiteral("ArmInv"), BooleanText(wiring.ArmInv));
    m_store.WriteSetting(QStringLiteral("ClawMotor"), wiring.ClawMotor);
    m_store.WriteSetting(QStringLiteral("ClawInv"), BooleanText(wiring.ClawInv));
}

bool AppSettings::editorAids() const
{
    // Only a stored Boolean that says off turns the aids off; absent or unreadable text keeps them
    // on.
    return ParseBoolean(m_store.ReadSetting(QStringLiteral("EditorAids"))).value_or(true);
}

void AppSettings::setEditorAids(bool on)
{
    m_store.WriteSetting(QStringLiteral("EditorAids"), BooleanText(on));
}

std::optional<WindowPlace> AppSettings::mainWindowPlace() const
{
    int values[std::size(kPlaceKeys)] = {};
    for (size_t i = 0; i < std::size(kPlaceKeys); ++i) {
        bool isNumber = false;
        values[i] = m_store.ReadValue(kWindowSection, QLatin1String(kPlaceKeys[i]))
                        .trimmed()
                        .toInt(&isNumber);
        // The first key that is missing or not a whole number ends the read, so a place with any
        // key missing is not used.
        if (!isNumber)
            return std::nullopt;
    }
    const QSize size(values[2], values[3]);
    // Left and top may be negative, but a width or height of zero or less is no place.
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    return WindowPlace{QPoint(values[0], values[1]), size,
                       ParseBoolean(m_store.ReadValue(kWindowSection, QStringLiteral("Maximized")))
                           .value_or(false)};
}

void AppSettings::setMainWindowPlace(const WindowPlace &place)
{
    // Same order as kPlaceKeys: left, top, width, height.
    const int values[] = {place.frameTopLeft.x(), place.frameTopLeft.y(), place.size.width(),
                          place.size.height()};
    for (size_t i = 0; i < std::size(kPlaceKeys); ++i)
        m_store.WriteValue(kWindowSection, QLatin1String(kPlaceKeys[i]),
                           QString::number(values[i]));
    m_store.WriteValue(kWindowSection, QStringLiteral("Maximized"), BooleanText(place.maximized));
}
