// Shared helpers for the virtual RCX tests: talking to a SimBrick in request payloads and
// downloading task bodies the way a host does.
#pragma once

#include "sim_brick.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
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
            const QByteArray data = body.mid(at, block);
            const int i = lastIsZero && at + block >= body.size() ? 0 : index;
            QByteArray transfer(1, char(toggle(0x45)));
            transfer += char(i & 0xff);
            transfer += char(i >> 8);
            transfer += char(data.size() & 0xff);
            transfer += char(data.size() >> 8);
            transfer += data;
            char sum = 0;
            for (char c : data)
                sum = char(sum + c);
            transfer += sum;
            if (ask(transfer).right(2) != "00")
                return false;
        }
        return true;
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
