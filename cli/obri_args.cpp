/*
 * Parses obri's shared options and prints its output and error text. ParseObriArgs starts the
 * wiring from the stored settings, then walks the arguments once. Wiring options go through the
 * kMotorOptions table, and --slot, -o, --format and --bytecode are taken only when the command's
 * ObriOptionSet accepts them. Any other argument starting with -- is an error, and the rest become
 * files.
 */
#include "obri_args.h"

#include "document/program_file.h"
#include "platform/app_settings.h"
#include "platform/settings_store.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace
{

// Pointers to members let one loop set the output and inverted flag of whichever motor the option
// names.
struct MotorOption {
    QLatin1StringView name;
    QString MotorWiring::*motor;
    bool MotorWiring::*inverted;
};

const MotorOption kMotorOptions[] = {
    {"arm"_L1, &MotorWiring::ArmMotor, &MotorWiring::ArmInv},
    {"base"_L1, &MotorWiring::BaseMotor, &MotorWiring::BaseInv},
    {"claw"_L1, &MotorWiring::ClawMotor, &MotorWiring::ClawInv},
};

// True when `arg` is a wiring option; `error` is set when it is one but its value is bad.
bool TakeWiringOption(const QString &arg, MotorWiring &wiring, QString *error)
{
    for (const MotorOption &option : kMotorOptions) {
        const QString valued = "--"_L1 + option.name + u'=';
        // An exact --arm-inv sets only the flag, while a valued --arm=1 is checked before it is
        // stored.
        if (arg == "--"_L1 + option.name + "-inv"_L1) {
            wiring.*option.inverted = true;
            return true;
        }
        if (arg.startsWith(valued)) {
            const QString value = arg.mid(valued.size());
            // A bad value still returns true, so the caller knows the option was taken and then
            // looks at `error`.
            if (!IsMotorOutput(value))
                *error = u"%1 takes X, 0, 1 or 2, not \"%2\""_s.arg(valued.chopped(1), value);
            else
                wiring.*option.motor = value;
            return true;
        }
    }
    return false;
}

bool TakeSlot(const QString &value, int &slot, QString *error)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    // The round-trip comparison rejects text such as "03" that toInt reads as 3 but that is not
    // the plain number.
    if (!ok || number < 1 || number > 5 || value != QString::number(number)) {
        *error = u"--slot takes a program slot 1 to 5, not \"%1\""_s.arg(value);
        return false;
    }
    // Stored zero-based: --slot 1 becomes slot 0.
    slot = number - 1;
    return true;
}

QString OneLine(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

std::optional<ObriArgs> ParseObriArgs(const QStringList &args, ObriOptionSet accepted,
                                      QString *error)
{
    ObriArgs result;
    SettingsStore store;
    result.wiring = AppSettings(store).motorWiring();
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (TakeWiringOption(arg, result.wiring, error)) {
            // `error` must be empty on entry, since any text here is read as a bad wiring value.
            if (!error->isEmpty())
                return std::nullopt;
        } else if (accepted.slot && (arg == "--slot"_L1 || arg.startsWith("--slot="_L1))) {
            QString value;
            if (arg == "--slot"_L1) {
                // A trailing --slot with nothing after it is an error; otherwise the next argument
                // is consumed as its value.
                if (++i >= args.size()) {
                    *error = u"--slot needs a program slot 1 to 5"_s;
                    return std::nullopt;
                }
                value = args[i];
            } else {
                // Skips the seven characters of "--slot=".
                value = arg.mid(7);
            }
            if (!TakeSlot(value, result.slot, error))
                return std::nullopt;
        } else if (accepted.output && (arg == "-o"_L1 || arg.startsWith("--output="_L1))) {
            if (arg == "-o"_L1 && ++i >= args.size()) {
                *error = u"-o needs a file name"_s;
                return std::nullopt;
            }
            // For --output=, mid(9) skips the prefix.
            result.output = arg == "-o"_L1 ? args[i] : arg.mid(9);
        } else if (accepted.format && arg.startsWith("--format="_L1)) {
            if (arg != "--format=gnu"_L1) {
                *error = u"--format takes gnu, not \"%1\""_s.arg(OneLine(arg.mid(9)));
                return std::nullopt;
            }
            result.gnuFormat = true;
        } else if (accepted.bytecode && arg == "--bytecode"_L1) {
            result.bytecode = true;
        } else if (arg.startsWith("--"_L1)) {
            *error = u"unknown option \"%1\""_s.arg(OneLine(arg));
            return std::nullopt;
        } else {
            // Anything else, including a single-dash argument other than -o, counts as a file.
            result.files << arg;
        }
    }
    return result;
}

bool LoadProgramOrReport(const QString &path, TaskTable &table, TaskFileLines *startLines)
{
    QString error;
    if (ReadProgramFile(path, table, &error, startLines))
        return true;
    PrintError(error);
    return false;
}

void PrintOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Flushing after each write keeps stdout and stderr text in the order it was printed.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintError(const QString &text)
{
    const QByteArray bytes = ("obri: "_L1 + OneLine(text) + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
