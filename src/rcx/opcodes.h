// The RCX opcode table, shared by the byte-code assembler, the link, the virtual RCX and
// the listing printer. Values are the plain opcodes; a direct command may also go out
// with bit 0x08 set (the toggle form), see rcx_toggle().
#pragma once

#include <cstdint>

namespace rcx
{

enum class Op : uint8_t {
    Alive = 0x10,
    SetMotorPower = 0x13,
    SetVariable = 0x14,
    GetVersions = 0x15,
    GetMemoryMap = 0x20,
    AddVariable = 0x24,
    SetMotorOnOff = 0x21,
    StartTaskDownload = 0x25,
    BranchNear = 0x27,
    GetBattery = 0x30,
    SetTransmitterRange = 0x31,
    SubVariable = 0x34,
    DecLoopCounterNear = 0x37,
    DeleteAllTasks = 0x40,
    Wait = 0x43,
    TransferData = 0x45,
    StopAllTasks = 0x50,
    PlaySound = 0x51,
    PowerOff = 0x60,
    DeleteTask = 0x61,
    DeleteFirmware = 0x65,
    DeleteAllSubroutines = 0x70,
    StartTask = 0x71,
    BranchFar = 0x72,
    StartFirmwareDownload = 0x75,
    StopTask = 0x81,
    SetLoopCounter = 0x82,
    TestAndBranchNear = 0x85,
    SelectProgram = 0x91,
    DecLoopCounterFar = 0x92,
    TestAndBranchFar = 0x95,
    UnlockFirmware = 0xa5,
    SetPowerDownDelay = 0xb1,
    SetMotorDirection = 0xe1,
};

constexpr uint8_t kToggleBit = 0x08;

// Argument sources.
constexpr uint8_t kSourceVariable = 0;
constexpr uint8_t kSourceConstant = 2;
constexpr uint8_t kSourceRandom = 4;

// Test and branch (85/95): the first argument holds the relation in bits 6-7 and the first
// value's source in its low bits; the branch is taken when the relation does not hold.
enum class Relation : uint8_t { Greater = 0, Less = 1, Equal = 2, NotEqual = 3 };
constexpr uint8_t testArgument(Relation relation, uint8_t source)
{
    return static_cast<uint8_t>(static_cast<uint8_t>(relation) << 6 | source);
}

// Motor bits and the on/off/direction flags of SetMotorOnOff and SetMotorDirection.
constexpr uint8_t kMotorA = 0x01, kMotorB = 0x02, kMotorC = 0x04;
constexpr uint8_t kMotorOn = 0x80, kMotorOff = 0x40, kMotorFloat = 0x00;
constexpr uint8_t kDirForward = 0x80, kDirFlip = 0x40, kDirReverse = 0x00;

// The five-byte key of Get versions and Delete firmware, and the unlock key.
constexpr uint8_t kVersionKey[5] = {0x01, 0x03, 0x05, 0x07, 0x0b};
constexpr uint8_t kUnlockKey[5] = {0x4c, 0x45, 0x47, 0x4f, 0xae};
constexpr char kUnlockReply[] = "Just a bit off the block!";

// Request argument count implied by an opcode (Transfer data is variable-length).
constexpr int requestArgCount(uint8_t op)
{
    const int low = op & 0x07;
    return low <= 5 ? low : low - 6;
}

constexpr uint8_t plain(uint8_t op)
{
    return op & static_cast<uint8_t>(~kToggleBit);
}
constexpr uint8_t toggled(uint8_t op)
{
    return op ^ kToggleBit;
}

// Bytes a task instruction takes, its opcode included; 0 for an opcode no task holds.
constexpr int taskInstructionLength(Op op)
{
    switch (op) {
    case Op::StopAllTasks:
    case Op::PowerOff:
        return 1;
    case Op::SetMotorOnOff:
    case Op::SetMotorDirection:
    case Op::PlaySound:
    case Op::StartTask:
    case Op::StopTask:
    case Op::SetPowerDownDelay:
    case Op::SetTransmitterRange:
    case Op::BranchNear:
    case Op::DecLoopCounterNear:
        return 2;
    case Op::SetLoopCounter:
    case Op::DecLoopCounterFar:
    case Op::BranchFar:
        return 3;
    case Op::SetMotorPower:
    case Op::Wait:
        return 4;
    case Op::SetVariable:
    case Op::AddVariable:
    case Op::SubVariable:
        return 5;
    case Op::TestAndBranchNear:
        return 7;
    case Op::TestAndBranchFar:
        return 8;
    default:
        return 0;
    }
}

} // namespace rcx
