/*
 * Keeps a list of (address, line) entries, in ascending address order, that maps a task's byte
 * code back to source lines, and hashes a program's task bodies. add merges as it goes, so
 * neighbouring entries never share an address or a line; lineAt binary-searches the list, while
 * rangesOf and firstAddressOf scan it.
 */
#include "rcx/line_map.h"

#include <QtEndian>

#include <algorithm>
#include <iterator>

namespace rcx
{

void LineMap::add(int address, int line)
{
    // Same address as the last entry: the earlier line produced no bytes, so the new line takes
    // its place.
    if (!m_entries.empty() && m_entries.back().address == address) {
        m_entries.back().line = line;
        return;
    }
    // A line running on keeps its first address, e.g. add(0,3) then add(5,3) leaves only {0,3}.
    if (!m_entries.empty() && m_entries.back().line == line)
        return;
    m_entries.push_back({address, line});
}

int LineMap::lineAt(int address) const
{
    const auto after = std::upper_bound(m_entries.begin(), m_entries.end(), address,
                                        [](int a, const Entry &e) { return a < e.address; });
    return after == m_entries.begin() ? 0 : std::prev(after)->line;
}

std::vector<std::pair<int, int>> LineMap::rangesOf(int line, int codeSize) const
{
    std::vector<std::pair<int, int>> ranges;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].line != line)
            continue;
        // A range ends where the next entry starts; the last one ends at codeSize.
        const int end = i + 1 < m_entries.size() ? m_entries[i + 1].address : codeSize;
        if (end > m_entries[i].address)
            ranges.emplace_back(m_entries[i].address, end);
    }
    return ranges;
}

int LineMap::firstAddressOf(int line) const
{
    for (const Entry &e : m_entries)
        if (e.line == line)
            return e.address;
    return -1;
}

quint32 ProgramFingerprint(const std::array<QByteArray, 10> &tasks)
{
    QByteArray all;
    for (const QByteArray &task : tasks) {
        char size[4];
        // The length prefix stops bytes moving between tasks from giving the same input, e.g. ""
        // then "ab" versus "ab" then "".
        qToLittleEndian<quint32>(quint32(task.size()), size);
        all.append(size, 4).append(task);
    }
    // FNV-1a: cheap, and a different program almost never shares its value.
    quint32 hash = 2166136261u;
    for (const char c : all)
        hash = (hash ^ quint8(c)) * 16777619u;
    return hash;
}

} // namespace rcx
