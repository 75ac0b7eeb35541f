/*
 * Parses virtual RCX trace text into a BrickRun. TraceReader::feed splits incoming bytes at
 * newlines and holds an unfinished tail in m_partial until its newline arrives or finish is
 * called. Each whole line goes to feedLine, which checks the time, dispatches on the kind word,
 * appends to the run's output changes or sounds, and then advances endMs. ReadTraceFile applies
 * one reader to a whole file; stateAt and changeCount query the finished run.
 */
#include "arm/brick_run.h"

#include "platform/whole_file.h"

#include <algorithm>
#include <string_view>

namespace arm
{

namespace
{

// Splits off the next space-separated word of `rest`.
std::string_view NextWord(std::string_view &rest)
{
    // Leading spaces are skipped. A rest of only spaces yields an empty word and empties rest, so
    // callers detect the end by an empty result.
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    // find returns npos for the last word and min clamps it to the size, so "  on" gives the word
    // "on" and an empty rest.
    const size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

bool ParseNumber(std::string_view word, qint64 &value)
{
    // At most 15 digits keeps value * 10 inside qint64, so the loop cannot overflow; signs are
    // refused, so the result is never negative.
    if (word.empty() || word.size() > 15)
        return false;
    value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Power off leaves the outputs without current: they coast.
void FloatAll(BrickRun &run, qint64 ms)
{
    for (std::vector<OutputChange> &changes : run.outputs) {
        // An output with no changes yet is in the default state, which already floats, so
        // power-off adds nothing for it.
        OutputState state = changes.empty() ? OutputState{} : changes.back().state;
        if (state.drive == Drive::Float)
            continue;
        state.drive = Drive::Float;
        changes.push_back({ms, state});
    }
}

bool ParseMotor(std::string_view rest, OutputState &state, int &output)
{
    const std::string_view name = NextWord(rest), drive = NextWord(rest), dir = NextWord(rest),
                           power = NextWord(rest);
    qint64 level = 0;
    // Exactly four words are required, since the trailing NextWord must be empty: "motor A on fwd
    // 7 x" is refused. Letters A-C map to outputs 0-2.
    if (name.size() != 1 || name[0] < 'A' || name[0] > 'C' || !ParseNumber(power, level) ||
        level > 7 || !NextWord(rest).empty())
        return false;
    output = name[0] - 'A';
    if (drive == "on")
        state.drive = Drive::On;
    else if (drive == "off")
        state.drive = Drive::Off;
    else if (drive == "float")
        state.drive = Drive::Float;
    else
        return false;
    if (dir != "fwd" && dir != "rev")
        return false;
    state.forward = dir == "fwd";
    state.power = quint8(level);
    return true;
}

} // namespace

QString StateText(const OutputState &state)
{
    // Indexed by the Drive value, so this order must match the enum: Off, On, Float.
    static const char *const drives[] = {"off", "on", "float"};
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(drives[int(state.drive)]), QLatin1String(state.forward ? "fwd" : "rev"))
        .arg(state.power);
}

OutputState BrickRun::stateAt(int output, qint64 ms) const
{
    const std::vector<OutputChange> &changes = outputs[output];
    // upper_bound finds the first change strictly after ms, so a change at exactly ms counts. With
    // changes at 0 and 100, stateAt(100) gives the one at 100; of several changes at the same
    // time, the last wins.
    const auto after = std::upper_bound(changes.begin(), changes.end(), ms,
                                        [](qint64 t, const OutputChange &c) { return t < c.ms; });
    return after == changes.begin() ? OutputState{} : std::prev(after)->state;
}

qint64 BrickRun::changeCount() const
{
    qint64 n = 0;
    for (const std::vector<OutputChange> &changes : outputs)
        n += qint64(changes.size());
    return n;
}

bool TraceReader::feed(QByteArrayView bytes, BrickRun &run, QString *error)
{
    while (!bytes.isEmpty()) {
        const qsizetype newline = bytes.indexOf('\n');
        // A line without its newline is kept in m_partial, even across several calls, and joined
        // with the next piece.
        if (newline < 0) {
            m_partial.append(bytes);
            return true;
        }
        bool ok;
        // With nothing held back, the line is parsed straight from the input view without a copy.
        if (m_partial.isEmpty()) {
            ok = feedLine(bytes.first(newline), run, error);
        } else {
            m_partial.append(bytes.first(newline));
            ok = feedLine(m_partial, run, error);
            m_partial.clear();
        }
        if (!ok)
            return false;
        bytes = bytes.sliced(newline + 1);
    }
    return true;
}

bool TraceReader::finish(BrickRun &run, QString *error)
{
    if (m_partial.isEmpty())
        return true;
    // exchange empties m_partial before parsing, so a later finish or feed does not see the line
    // again.
    const QByteArray last = std::exchange(m_partial, {});
    return feedLine(last, run, error);
}

void TraceReader::reset()
{
    m_partial.clear();
    m_line = 0;
}

bool TraceReader::feedLine(QByteArrayView bytes, BrickRun &run, QString *error)
{
    // Blank lines are counted too, so the number in an error matches the line in the file; reset
    // sets it back to zero.
    ++m_line;
    std::string_view rest(bytes.data(), size_t(bytes.size()));
    // A CRLF line ending leaves a carriage return, which is dropped here.
    if (!rest.empty() && rest.back() == '\r')
        rest.remove_suffix(1);
    const auto fail = [&](const char *why) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(m_line).arg(QLatin1String(why));
        return false;
    };
    // Blank or space-only lines are skipped without moving endMs.
    if (rest.find_first_not_of(' ') == std::string_view::npos)
        return true;
    qint64 ms = 0;
    if (!ParseNumber(NextWord(rest), ms))
        return fail("does not start with a time in milliseconds");
    // Equal times pass, so several changes may share a millisecond; only a time going backwards is
    // refused.
    if (ms < run.endMs)
        return fail("its time is earlier than the line before");
    // Any other non-empty kind word is accepted without being stored, but its time still advances
    // endMs.
    const std::string_view kind = NextWord(rest);
    if (kind == "motor") {
        OutputState state;
        int output = 0;
        if (!ParseMotor(rest, state, output))
            return fail("expected \"motor A|B|C on|off|float fwd|rev 0-7\"");
        run.outputs[output].push_back({ms, state});
    } else if (kind == "sound") {
        qint64 sound = 0;
        if (!ParseNumber(NextWord(rest), sound) || sound > 5 || !NextWord(rest).empty())
            return fail("expected \"sound 0-5\"");
        run.sounds.push_back({ms, quint8(sound)});
    } else if (kind == "power-off") {
        // Records a Float change at this time on every output that is not already floating.
        FloatAll(run, ms);
    } else if (kind.empty()) {
        return fail("has a time but nothing happens");
    }
    run.endMs = ms;
    return true;
}

bool ReadTraceFile(const QString &path, BrickRun &run, QString *error)
{
    QByteArray bytes;
    QString why;
    if (!ReadWholeFile(path, kMaxTraceBytes, QStringLiteral("a trace"), &bytes, &why)) {
        if (error)
            *error = QStringLiteral("cannot read the trace %1: %2").arg(path, why);
        return false;
    }
    TraceReader reader;
    // A fresh reader for the file. Changes are appended to run as given, since run is not cleared
    // here; finish takes a last line without a newline.
    if (reader.feed(bytes, run, &why) && reader.finish(run, &why))
        return true;
    if (error)
        *error = QStringLiteral("%1 is not a virtual RCX trace: %2").arg(path, why);
    return false;
}

} // namespace arm
