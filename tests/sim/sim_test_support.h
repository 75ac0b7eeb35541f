// Shared helpers for the virtual RCX tests: talking to a SimBrick in request payloads and
// downloading task bodies the way a host does.
#pragma once

#include "rcx/rcx_link.h"
#include "sim_brick.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QThread>

#include <optional>

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

inline QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// A trace file's lines once `last` has appeared in it (or after five seconds).
inline QStringList traceUntil(const QString &path, const QString &last)
{
    QElapsedTimer timer;
    timer.start();
    QStringList lines = readLines(path);
    while (!lines.contains(last) && timer.elapsed() < 5000) {
        QThread::msleep(10);
        lines = readLines(path);
    }
    return lines;
}

// A brick whose trace lines are collected.
struct TracedBrick {
    explicit TracedBrick(bool romOnly = false) : brick(romOnly, 1)
    {
        brick.vm().setTraceSink([this](const QString &line) { lines << line; });
    }
    // The reply payload as hex, or "-" when the brick stays silent.
    QByteArray ask(const QByteArray &request)
    {
        const std::optional<QByteArray> reply = brick.handle(request);
        return reply ? reply->toHex() : QByteArray("-");
    }
    QByteArray ask(const char *request) { return ask(hex(request)); }

    // Start task download + Transfer data in blocks of `block` bytes, toggling opcodes as
    // hosts do; returns false on any status but 0.
    bool download(int task, const QByteArray &body, int block = 20)
    {
        QByteArray start = hex("2500");
        start += char(task);
        start += char(0);
        start += char(body.size() & 0xff);
        start += char(body.size() >> 8);
        start[0] = char(toggle(0x25));
        if (ask(start).right(2) != "00")
            return false;
        return sendBlocks(body, block, true);
    }

    // Transfer data in blocks numbered 1, 2, ...; the last one is 0 when lastIsZero (task
    // downloads), else it keeps its number (as firmware downloaders send it).
    bool sendBlocks(const QByteArray &body, int block, bool lastIsZero)
    {
        for (int at = 0, index = 1; at < body.size(); at += block, ++index) {
            const int i = lastIsZero && at + block >= body.size() ? 0 : index;
            if (ask(transferRequest(i, body.mid(at, block))).right(2) != "00")
                return false;
        }
        return true;
    }

    // A Transfer data request with the next toggle form and the block's checksum.
    QByteArray transferRequest(int index, const QByteArray &data)
    {
        QByteArray transfer = rcx::transferPayload(index, data);
        transfer[0] = char(toggle(uint8_t(transfer[0])));
        return transfer;
    }

    // Alternates the toggle bit per opcode so no request counts as a repeat.
    uint8_t toggle(uint8_t op)
    {
        toggled_ = !toggled_;
        return toggled_ ? op | 0x08 : op;
    }

    SimBrick brick;
    QStringList lines;

  private:
    bool toggled_ = false;
};
