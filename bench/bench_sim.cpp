// Virtual RCX speed: byte-code instructions per second of the brick's machine, request
// framing throughput, and a whole task download answered packet by packet.
#include "rcx/rcx_link.h"
#include "sim_brick.h"
#include "sim_framing.h"

#include <benchmark/benchmark.h>

namespace
{

// var0 = 30000; while (var0 > 0) var0 -= 1;  five instructions an iteration
const QByteArray kCountdown = QByteArray::fromHex("1400023075 85420000000008 3400020100 278d");

// The countdown runs in slices of 1000 brick milliseconds until no task is left running; a
// variable 0 that is not zero at the end means the loop stopped early.
void BM_VmCountdown(benchmark::State &state)
{
    std::array<QByteArray, BrickVm::kTasks> program{};
    program[0] = kCountdown;
    qint64 instructions = 0;
    for (auto _ : state) {
        BrickVm vm;
        vm.setProgram(&program);
        vm.startTask(0);
        qint64 until = 0;
        while (vm.anyTaskRunning())
            vm.runUntil(until += 1000);
        if (vm.variable(0) != 0)
            state.SkipWithError("the countdown did not run to its end");
        instructions += 1 + 30000 * 3 + 1;
    }
    // A fixed count is added per run, so items per second reports instructions per second.
    state.SetItemsProcessed(instructions);
}
BENCHMARK(BM_VmCountdown)->Unit(benchmark::kMillisecond);

// The host's Transfer data request, its toggle bit flipped every other block.
QByteArray transferBlock(int index, const QByteArray &data)
{
    QByteArray payload = rcx::transferPayload(index, data);
    // Even indices get bit 0x08 on the first byte: blocks 2, 4 and so on carry the bit, while odd
    // blocks 1, 3 and so on do not.
    if (index % 2 == 0)
        payload[0] = char(uint8_t(payload[0]) | 0x08);
    return payload;
}

void BM_FrameDecode(benchmark::State &state)
{
    const int block = int(state.range(0));
    QByteArray wire;
    // Thirty blocks, numbered 1 to 30 and each filled with its own index byte, are joined into one
    // wire buffer.
    for (int i = 1; i <= 30; ++i)
        wire += encodeReply(transferBlock(i, QByteArray(block, char(i))), false);
    for (auto _ : state) {
        FrameDecoder decoder;
        decoder.feed(wire);
        int found = 0;
        // next() is called until it returns false, so found counts every frame the decoder
        // recovers from the buffer.
        while (decoder.next())
            ++found;
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * wire.size());
}
BENCHMARK(BM_FrameDecode)->Arg(20)->Arg(200);

void BM_TaskDownload(benchmark::State &state)
{
    // 6000 bytes in 20-byte blocks make 300 blocks.
    const QByteArray body(6000, '\x51');
    for (auto _ : state) {
        SimBrick brick(false, 1);
        brick.handle(QByteArray::fromHex("25000000 7017"));
        for (int at = 0, index = 1; at < body.size(); at += 20, ++index) {
            // Only the last block gets number 0: at 5980, 5980 + 20 reaches 6000; every other
            // block keeps its running index.
            const int i = at + 20 >= body.size() ? 0 : index;
            QByteArray block = transferBlock(index, body.mid(at, 20));
            // Bytes 1 and 2 are overwritten with that number, low byte first.
            block[1] = char(i & 0xff);
            block[2] = char(i >> 8);
            benchmark::DoNotOptimize(brick.handle(block));
        }
        // The run fails if task 0 of slot 0 does not hold all 6000 bytes.
        if (brick.task(0, 0).size() != body.size())
            state.SkipWithError("the task did not arrive");
    }
}
BENCHMARK(BM_TaskDownload)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
