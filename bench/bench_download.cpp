// Program download over the virtual RCX at real 2400-baud pacing: framing overhead against
// the protocol's minimum, transfer time against the baud-rate bound, the download-time
// estimate against the measured time, and the same program downloaded by nqc -d.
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

QString nqcSource(int sounds)
{
    QString text = QStringLiteral("task main()\n{\n");
    for (int i = 0; i < sounds; ++i)
        text += QStringLiteral("  PlaySound(%1);\n").arg(i % 6);
    return text + QStringLiteral("}\n");
}

// Starts rcxsim with its pty linked at `link`; waits (bounded) until the link exists.
bool startSim(QProcess &sim, const QString &link)
{
    sim.start(QStringLiteral(XIMORA_BINARY_DIR "/rcxsim"),
              {QStringLiteral("--clock=real"), QStringLiteral("--link"), link});
    for (int i = 0; i < 100 && !QFileInfo::exists(link); ++i)
        QThread::msleep(20);
    return QFileInfo::exists(link);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("rcx"));
    QProcess sim;
    if (!startSim(sim, link)) {
        std::fprintf(stderr, "bench_download: rcxsim did not start\n");
        return 1;
    }
    const Program programs[] = {{"small", 10}, {"large", 600}};
    std::printf("%-6s %6s %6s %9s %9s %8s %8s %8s %8s %8s\n", "prog", "code", "block", "sent/B",
                "min/B", "ms", "bound", "estim", "nqc ms", "speedup");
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

        // nqc on the same brick: compile and download the same sounds.
        const QString source = dir.filePath(QStringLiteral("%1.nqc").arg(p.name));
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        file.write(nqcSource(p.sounds).toLatin1());
        file.close();
        QProcess nqc;
        QElapsedTimer nqcClock;
        nqcClock.start();
        nqc.start(QStringLiteral("nqc"),
                  {QStringLiteral("-S") + link, QStringLiteral("-d"), source});
        const bool nqcOk = nqc.waitForFinished(300000) && nqc.exitCode() == 0;
        const qint64 nqcMs = nqcClock.elapsed();
        // nqc's -d also sends alive, stop, delete and a closing beep and battery query; time
        // our whole program download the same way for the comparison.
        pipe.open(&error);
        rcx::RcxLink whole(pipe, QStringLiteral("bench"));
        QElapsedTimer wholeClock;
        wholeClock.start();
        whole.beginProgram(-1);
        whole.downloadTask(0, code);
        whole.direct(QByteArray::fromHex("5105"));
        const qint64 wholeMs = wholeClock.elapsed();
        pipe.close();

        std::printf("%-6s %6lld %6d %9.3f %9.3f %8lld %8.0f %8lld %8s %8s\n", p.name,
                    qlonglong(code.size()), block, double(stats.bytesSent) / code.size(),
                    double(minimum) / code.size(), qlonglong(ms), bound, qlonglong(estimate),
                    nqcOk ? qPrintable(QString::number(nqcMs)) : "failed",
                    nqcOk ? qPrintable(QString::number(double(nqcMs) / wholeMs, 'f', 2)) : "-");
        std::printf("       whole program (alive, stop, delete, task, beep): %lld ms; "
                    "retries %d\n",
                    qlonglong(wholeMs), stats.retries);
    }
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
