// Prints RCX byte code as readable lines: address, the instruction's bytes, a mnemonic with
// its arguments, and the absolute target of every branch. For tests and debugging.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace rcx
{

// One line per instruction, e.g. "0009  37 05                   decloop  -> 0015".
// Bytes that start no known instruction, or an instruction cut off by the end of the
// code, are listed as "byte" lines, so every byte of `code` appears exactly once.
QStringList listing(const QByteArray &code);

} // namespace rcx
