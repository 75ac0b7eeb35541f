/*
 * Checks plot's arguments, reads one trace file into an arm::BrickRun, and writes the timeline
 * that arm::TimelineSvg draws from it and the wiring to the file named by -o. Bad arguments and an
 * unreadable trace both print a reason and exit with kExitUsage; only a failed write exits with 1.
 */
#include "plot_command.h"

#include "obri_args.h"

#include "arm/timeline.h"
#include "platform/whole_file.h"

using namespace Qt::StringLiterals;

int RunPlotCommand(const QStringList &args)
{
    QString error;
    // Only the -o output option is enabled for plot.
    const std::optional<ObriArgs> parsed = ParseObriArgs(args, {.output = true}, &error);
    // Exactly one branch can fill error: the parser already did on failure, and the two later
    // checks run only on a parsed result, so error stays empty only when all three pass and one
    // print serves them all.
    if (!parsed)
        ; // `error` holds the reason
    else if (parsed->files.size() != 1)
        error = parsed->files.isEmpty() ? u"plot: no trace file given"_s
                                        : u"plot: one trace file at a time"_s;
    else if (parsed->output.isEmpty())
        error = u"plot: no output file given (-o FILE.svg)"_s;
    if (!error.isEmpty()) {
        PrintError(error);
        return kExitUsage;
    }
    arm::BrickRun run;
    // A trace that cannot be read counts as bad input, like a bad argument.
    if (!arm::ReadTraceFile(parsed->files.first(), run, &error)) {
        PrintError(error);
        return kExitUsage;
    }
    // A write failure is the only outcome that exits with 1, with the output path named in the
    // message.
    if (!WriteWholeFile(parsed->output, arm::TimelineSvg(run, parsed->wiring), &error)) {
        PrintError(u"cannot write %1: %2"_s.arg(parsed->output, error));
        return 1;
    }
    return 0;
}
