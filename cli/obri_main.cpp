// obri: the command-line front end. check and compile run the checker and the compiler's
// translation on a program file; the RCX commands go to the link code.
#include "gnu_errors.h"
#include "link_commands.h"
#include "obri_args.h"
#include "plot_command.h"

#include "debugger/run_prediction.h"
#include "document/task_table.h"
#include "language/checker.h"
#include "language/compiled_program.h"
#include "language/compiler.h"
#include "rcx/call_log_control.h"
#include "virtual_port.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace
{

// Printed to stderr with every usage error and to stdout for help; the wiring options it lists are
// the ones each command takes before its file.
const char *const kUsage =
    "usage: obri check [wiring] [--format=gnu] FILE.obx\n"
    "       obri compile [wiring] [--slot N] [--bytecode] FILE.obx\n"
    "       obri predict [wiring] FILE.obx\n"
    "       obri plot [wiring] TRACE -o FILE.svg\n"
    "       obri download|run|stop|status|firmware ...\n"
    "       obri --help | --version\n"
    "wiring: --arm=V --base=V --claw=V (V: X, 0, 1, 2), --arm-inv --base-inv --claw-inv\n";

// Prints the problem first when there is one, then the usage text, and returns kExitUsage. An
// empty problem, as main passes for a bare "obri", prints the usage text alone.
int Usage(const QString &problem = {})
{
    if (!problem.isEmpty())
        PrintError(problem);
    fputs(kUsage, stderr);
    return kExitUsage;
}

// The program, checked. Returns an exit code, or -1 when the program is correct.
int LoadAndCheck(const ObriArgs &args, TaskTable &table, bool printCorrect)
{
    // Exactly one file: none and several get different messages, both through Usage.
    if (args.files.size() != 1)
        return Usage(args.files.isEmpty() ? u"no program file given"_s
                                          : u"one program file at a time"_s);
    // A file that does not load ends with kExitUsage and never reaches the checker.
    if (!LoadProgramOrReport(args.files.first(), table))
        return kExitUsage;
    const QString errors = CheckProgram(table, args.wiring);
    // Compile and predict pass printCorrect false, so a correct program gives -1 and they go on
    // silently; check passes true, prints kCorrect and exits 0. Errors are printed and give 1
    // either way.
    if (errors == kCorrect && !printCorrect)
        return -1;
    PrintOut(errors + u'\n');
    return errors == kCorrect ? 0 : 1;
}

int PrintByteCode(TaskTable &table, const ObriArgs &args)
{
    // Every entry in program.errors goes to stderr before ok() decides whether the listing is
    // printed.
    const CompiledProgram program = CompileToByteCode(table, args.wiring, args.slot);
    for (const QString &error : program.errors)
        PrintError(error);
    if (!program.ok())
        return 1;
    PrintOut(ByteCodeListing(program));
    return 0;
}

// The program's run foretold on a private virtual brick: run time, motor times and every
// end stop the arm is driven against. Warnings are not errors: exit 0.
int Predict(const QStringList &rest)
{
    QString error;
    const std::optional<ObriArgs> args = ParseObriArgs(rest, {}, &error);
    if (!args)
        return Usage(error);
    TaskTable table;
    // Any exit code of 0 or more means the load or check already ended the run; only -1 goes on to
    // compile.
    if (const int exitCode = LoadAndCheck(*args, table, false); exitCode >= 0)
        return exitCode;
    // Compiled with the wiring only, without a slot.
    const CompiledProgram program = CompileToByteCode(table, args->wiring);
    for (const QString &problem : program.errors)
        PrintError(problem);
    if (!program.ok())
        return 1;
    PrintOut(PredictRun(program, args->wiring).report(args->wiring));
    return 0;
}

// One "FILE:LINE: error NNN: text" line per error, LINE counted in the file itself.
int CheckGnu(const ObriArgs &args)
{
    if (args.files.size() != 1)
        return Usage(args.files.isEmpty() ? u"no program file given"_s
                                          : u"one program file at a time"_s);
    TaskTable table;
    // Filled by the loader with where each task starts in the file, so GnuErrorLines can turn a
    // line within a task into a line of the file.
    TaskFileLines starts{};
    if (!LoadProgramOrReport(args.files.first(), table, &starts))
        return kExitUsage;
    const QString errors = CheckProgram(table, args.wiring);
    // A correct program prints nothing in this format, where the plain check prints kCorrect.
    if (errors == kCorrect)
        return 0;
    PrintOut(GnuErrorLines(args.files.first(), errors, starts));
    return 1;
}

int Check(const QStringList &rest)
{
    QString error;
    ObriOptionSet options;
    // Only check turns on the format option.
    options.format = true;
    const std::optional<ObriArgs> args = ParseObriArgs(rest, options, &error);
    if (!args)
        return Usage(error);
    // The GNU path loads its own table with line starts, so the plain LoadAndCheck is skipped.
    if (args->gnuFormat)
        return CheckGnu(*args);
    TaskTable table;
    return LoadAndCheck(*args, table, true);
}

int Compile(const QStringList &rest)
{
    QString error;
    const std::optional<ObriArgs> args = ParseObriArgs(rest, {true, true}, &error);
    if (!args)
        return Usage(error);
    TaskTable table;
    if (const int exitCode = LoadAndCheck(*args, table, false); exitCode >= 0)
        return exitCode;
    if (args->bytecode)
        return PrintByteCode(table, *args);
    // Without --bytecode the compiler drives a CallLogControl, which records the calls it
    // receives; they are printed one per line.
    CallLogControl control;
    CompileProgram(table, args->wiring, control, args->slot);
    PrintOut(control.calls().join(u'\n') + u'\n');
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerVirtualPort();
    // Drops the program's own name, so args starts with the command.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    const QString command = args.takeFirst();
    if (command == "check"_L1)
        return Check(args);
    if (command == "compile"_L1)
        return Compile(args);
    if (command == "predict"_L1)
        return Predict(args);
    if (command == "plot"_L1)
        return RunPlotCommand(args);
    // These commands share one entry point, which gets the command name back with the rest of the
    // arguments.
    static const QStringList kLinkCommands = {u"download"_s, u"run"_s, u"stop"_s, u"status"_s,
                                              u"firmware"_s};
    if (kLinkCommands.contains(command))
        return RunLinkCommand(command, args);
    // Help is not an error: the usage text goes to stdout with exit 0.
    if (command == "--help"_L1 || command == "-h"_L1 || command == "help"_L1) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version"_L1) {
        std::printf("obri %s\n", XIMORA_VERSION);
        return 0;
    }
    // Anything else, an unknown option included, prints its name and the usage with kExitUsage.
    return Usage(u"unknown command \"%1\""_s.arg(command));
}
