// Which source line produced which bytes of a task's byte code: the compiler marks each
// line's start, the assembler records where that line's bytes landed once loops are laid out.
#pragma once

#include <QByteArray>

#include <array>
#include <utility>
#include <vector>

namespace rcx
{

class LineMap
{
  public:
    struct Entry {
        int address; // first byte of the line's code
        int line;    // 1-based source line
        bool operator==(const Entry &) const = default;
    };

    // Lines must come in address order; a line that produced no bytes is replaced by the
    // next one at the same address.
    void add(int address, int line);
    const std::vector<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.empty(); }

    // The line whose code holds `address`; 0 before the first line's code.
    int lineAt(int address) const;
    // The byte ranges [first, last) of `line`'s code in a task of `codeSize` bytes.
    std::vector<std::pair<int, int>> rangesOf(int line, int codeSize) const;
    // The first address of `line`'s code, or -1 when the line produced none.
    int firstAddressOf(int line) const;

    bool operator==(const LineMap &) const = default;

  private:
    std::vector<Entry> m_entries;
};

// A fingerprint of a program's ten task bodies, so a viewer can tell whether the brick runs
// the program it downloaded. The brick and the window compute it the same way.
quint32 ProgramFingerprint(const std::array<QByteArray, 10> &tasks);

} // namespace rcx
