// Program download over the virtual RCX. `link`: at real 2400-baud pacing, framing overhead
// against the protocol's minimum, transfer time against the baud-rate bound, the estimate
// against the measured time. `whole`: `obri download` against `nqc -d` of the same byte code,
// whole process against whole process, at real pacing. `faults`: both tools on a brick that
// drops and corrupts replies (same seeds for both): share of downloads that succeed, and
// whether a download or a run ever acted twice or left a wrong program.
// `silent`: the same on a brick that stays silent on a repeated message.
// Usage: bench_download [link] [whole] [faults] [silent]   (all without arguments)
#include "rcx/assembler.h"
#include "rcx/byte_pipe.h"
#include "rcx/packet.h"
#include "rcx/rcx_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace
{

struct Program {
    const char *name;
    int sounds; // PlaySound steps in task 0
};

// The least a task download can send: Start task download and each block's framing.
qint64 framingMinimum(int codeBytes, int blockSize)
{
    qint64 bytes = rcx::wireSize(6);
    for (int left = codeBytes; left > 0; left -= blockSize)
        bytes += rcx::wireSize(6 + qMin(left, blockSize));
    return bytes;
}

QByteArray assemble(int sounds)
{
    rcx::TaskAssembler task(0);
    for (int i = 0; i < sounds; ++i)
        task.playSound(i % 6);
    return task.finish().code;
}

// Starts rcxsim with its pty linked at `link`; waits (bounded) until the link exists.
bool startSim(QProcess &sim, const QString &link,
              const QStringList &options = {QStringLiteral("--clock=real")})
{
    QFile::remove(link);
    sim.start(QStringLiteral(XIMORA_BINARY_DIR "/rcxsim"),
              options + QStringList{QStringLiteral("--link"), link});
    for (int i = 0; i < 100 && !QFileInfo::exists(link); ++i)
        QThread::msleep(20);
    return QFileInfo::exists(link);
}

// The same byte code for both tools: `beeps` times play sound 0, then all outputs off.
void writeBeepPrograms(const QString &stem, int beeps)
{
    QStringList obx{QStringLiteral("[Task1]"), QStringLiteral("[TaskName:Main]"),
                    QStringLiteral("[StartTask]"), QStringLiteral("STARTPROG")};
    QString nqc = QStringLiteral("#pragma noinit\ntask main()\n{\n");
    for (int i = 0; i < beeps; ++i) {
        obx << QStringLiteral("BEEP");
        nqc += QStringLiteral("  PlaySound(0);\n");
    }
    obx << QStringLiteral("ENDPROG") << QStringLiteral("[EndTask]");
    for (int t = 2; t <= 10; ++t)
        obx << QStringLiteral("[Task%1]").arg(t) << QStringLiteral("[TaskName:]")
            << QStringLiteral("[StartTask]") << QString() << QStringLiteral("[EndTask]");
    obx << QStringLiteral("***EOF***");
    QFile a(stem + QStringLiteral(".obx"));
    a.open(QIODevice::WriteOnly);
    a.write((obx.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    QFile b(stem + QStringLiteral(".nqc"));
    b.open(QIODevice::WriteOnly);
    b.write((nqc + QStringLiteral("  Off(OUT_A+OUT_B+OUT_C);\n}\n")).toLatin1());
}

struct ToolRun {
    bool ok;
    qint64 ms;
};

ToolRun runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    const bool finished = p.waitForFinished(600000);
    const qint64 ms = clock.elapsed();
    if (!finished)
        p.kill();
    p.waitForFinished(1000);
    return {finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, ms};
}

QStringList obriDownload(const QString &link, const QString &stem, bool run)
{
    QStringList args{QStringLiteral("download"), QStringLiteral("--device"), link};
    if (run)
        args << QStringLiteral("--run");
    return args << stem + QStringLiteral(".obx");
}

QStringList nqcDownload(const QString &link, const QString &stem, bool run)
{
    QStringList args{QStringLiteral("-S") + link, QStringLiteral("-d"),
                     stem + QStringLiteral(".nqc")};
    if (run)
        args << QStringLiteral("-run");
    return args;
}

const QString kObri = QStringLiteral(XIMORA_BINARY_DIR "/obri");
const QString kNqc = QStringLiteral("nqc");

qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Whole `obri download` against whole `nqc -d` of the same byte code, fault-free and paced.
int wholeTable(const QTemporaryDir &dir)
{
    const QString link = dir.filePath(QStringLiteral("whole"));
    QProcess sim;
    if (!startSim(sim, link))
        return 1;
    std::printf("%6s %6s %5s %10s %10s %8s\n", "beeps", "code", "runs", "obri ms", "nqc ms",
                "nqc/obri");
    for (const int beeps : {1, 30, 300, 2000}) {
        const QString stem = dir.filePath(QStringLiteral("whole%1").arg(beeps));
        writeBeepPrograms(stem, beeps);
        const int runs = beeps >= 2000 ? 1 : 3;
        QList<qint64> ours, theirs;
        bool ok = true;
        for (int r = 0; r < runs; ++r) {
            const ToolRun a = runTool(kObri, obriDownload(link, stem, false));
            const ToolRun b = runTool(kNqc, nqcDownload(link, stem, false));
            ok = ok && a.ok && b.ok;
            ours << a.ms;
            theirs << b.ms;
        }
        std::printf("%6d %6d %5d %10lld %10lld %8.2f%s\n", beeps, beeps * 2 + 2, runs,
                    qlonglong(median(ours)), qlonglong(median(theirs)),
                    double(median(theirs)) / double(qMax<qint64>(1, median(ours))),
                    ok ? "" : "  (a download failed)");
        std::fflush(stdout);
    }
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Both tools on a brick that drops and corrupts replies at each rate, same seeds: downloads
// that succeed; runs where the trace shows a second start or download sound; successes whose
// program did not play its beeps exactly (a wrong program reported as downloaded).
int faultTable(const QTemporaryDir &dir, const QString &repeats)
{
    constexpr int kBeeps = 100;
    constexpr int kSeeds = 30;
    const QString stem = dir.filePath(QStringLiteral("faults"));
    writeBeepPrograms(stem, kBeeps);
    std::printf("brick answering repeats: %s\n", qPrintable(repeats));
    std::printf("%5s %5s %6s %9s %9s %9s %9s %9s %9s\n", "drop", "corr", "runs", "obri ok",
                "nqc ok", "obri 2x", "nqc 2x", "obri bad", "nqc bad");
    for (const double rate : {0.05, 0.10, 0.20}) {
        int ok[2] = {0, 0}, twice[2] = {0, 0}, wrong[2] = {0, 0};
        for (int seed = 1; seed <= kSeeds; ++seed) {
            for (int tool = 0; tool < 2; ++tool) {
                const QString link = dir.filePath(QStringLiteral("faulty"));
                const QString trace = dir.filePath(QStringLiteral("trace"));
                QFile::remove(trace);
                QProcess sim;
                const QString r = QString::number(rate);
                if (!startSim(sim, link,
                              {QStringLiteral("--clock=fast"),
                               QStringLiteral("--repeats=") + repeats, QStringLiteral("--drop"), r,
                               QStringLiteral("--corrupt"), r, QStringLiteral("--seed"),
                               QString::number(seed), QStringLiteral("--trace"), trace}))
                    return 1;
                const ToolRun run = tool == 0 ? runTool(kObri, obriDownload(link, stem, true))
                                              : runTool(kNqc, nqcDownload(link, stem, true));
                QThread::msleep(300); // the program plays its beeps
                sim.terminate();
                sim.waitForFinished(3000);
                const QString t = readAll(trace);
                const int starts = int(t.count(QStringLiteral("task 0 started")));
                const int downloadSounds = int(t.count(QStringLiteral(" sound 5\n")));
                const int beeps = int(t.count(QStringLiteral(" sound 0\n")));
                ok[tool] += run.ok;
                twice[tool] += starts > 1 || downloadSounds > 1;
                wrong[tool] += run.ok && (starts != 1 || beeps != kBeeps);
            }
        }
        std::printf("%4.0f%% %4.0f%% %6d %8.0f%% %8.0f%% %9d %9d %9d %9d\n", rate * 100, rate * 100,
                    kSeeds, 100.0 * ok[0] / kSeeds, 100.0 * ok[1] / kSeeds, twice[0], twice[1],
                    wrong[0], wrong[1]);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QStringList which = app.arguments().mid(1);
    const auto wanted = [&](const char *name) {
        return which.isEmpty() || which.contains(QLatin1String(name));
    };
    if (wanted("whole") && wholeTable(dir) != 0)
        return 1;
    if (wanted("faults") && faultTable(dir, QStringLiteral("answer")) != 0)
        return 1;
    if (wanted("silent") && faultTable(dir, QStringLiteral("silent")) != 0)
        return 1;
    if (!wanted("link"))
        return 0;
    const QString link = dir.filePath(QStringLiteral("rcx"));
    QProcess sim;
    if (!startSim(sim, link)) {
        std::fprintf(stderr, "bench_download: rcxsim did not start\n");
        return 1;
    }
    const Program programs[] = {{"small", 10}, {"large", 600}};
    std::printf("%-6s %6s %6s %9s %9s %8s %8s %8s\n", "prog", "code", "block", "sent/B", "min/B",
                "ms", "bound", "estim");
    for (const Program &p : programs) {
        const QByteArray code = assemble(p.sounds);
        rcx::BytePipe pipe(link, rcx::TowerKind::Serial);
        QString error;
        if (!pipe.open(&error)) {
            std::fprintf(stderr, "bench_download: %s\n", qPrintable(error));
            return 1;
        }
        rcx::RcxLink rcxLink(pipe, QStringLiteral("bench"));
        const int block = rcxLink.taskBlockSize();
        rcxLink.alive();
        QElapsedTimer clock;
        clock.start();
        rcxLink.transport().resetStats();
        const rcx::LinkFault fault = rcxLink.downloadTask(0, code);
        const qint64 ms = clock.elapsed();
        if (!fault.ok()) {
            std::fprintf(stderr, "bench_download: %s\n", qPrintable(fault.text));
            return 1;
        }
        const rcx::ExchangeStats stats = rcxLink.transport().stats();
        const qint64 minimum = framingMinimum(int(code.size()), block);
        // Echo comes back while the packet goes out; the replies are the brick's own time.
        const qint64 replies = stats.bytesReceived - stats.bytesSent;
        const double bound = (stats.bytesSent + replies) * rcx::kMsPerByte;
        const qint64 estimate = rcx::RcxLink::estimateTaskMs(int(code.size()), block);
        pipe.close();

        // The link's part of a whole program download: alive, stop, delete, task, beep (the
        // comparison with nqc is `whole`, process against process).
        pipe.open(&error);
        rcx::RcxLink whole(pipe, QStringLiteral("bench"));
        QElapsedTimer wholeClock;
        wholeClock.start();
        whole.beginProgram(-1);
        whole.downloadTask(0, code);
        whole.direct(QByteArray::fromHex("5105"));
        const qint64 wholeMs = wholeClock.elapsed();
        pipe.close();

        std::printf("%-6s %6lld %6d %9.3f %9.3f %8lld %8.0f %8lld\n", p.name,
                    qlonglong(code.size()), block, double(stats.bytesSent) / code.size(),
                    double(minimum) / code.size(), qlonglong(ms), bound, qlonglong(estimate));
        std::printf("       whole program (alive, stop, delete, task, beep): %lld ms; "
                    "retries %d\n",
                    qlonglong(wholeMs), stats.retries);
    }
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
