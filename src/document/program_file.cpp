#include "document/program_file.h"

#include "document/cp1252.h"
#include "platform/whole_file.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace
{

// Larger than any program the editor can hold; keeps a stray huge file from exhausting memory.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

const QString kEndTask = u"[EndTask]"_s;

void SetError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString Quoted(const QString &path)
{
    return u'"' + QFileInfo(path).filePath() + u'"';
}

// Reads lines ending at CR, or at CR LF taken together; or, with `end` LF, lines ending at LF.
class FileLines
{
  public:
    explicit FileLines(QStringView text, QChar end = u'\r') : m_text(text), m_end(end) {}
    bool atEnd() const { return m_pos >= m_text.size(); }
    int lineNumber() const { return m_line; }
    QStringView next()
    {
        const qsizetype cr = m_text.indexOf(m_end, m_pos);
        const qsizetype end = cr < 0 ? m_text.size() : cr;
        const QStringView line = m_text.sliced(m_pos, end - m_pos);
        m_pos = end + 1;
        if (m_end == u'\r' && cr >= 0 && m_pos < m_text.size() && m_text[m_pos] == u'\n')
            ++m_pos;
        ++m_line;
        return line;
    }

  private:
    QStringView m_text;
    QChar m_end;
    qsizetype m_pos = 0;
    int m_line = 0;
};

// "€" or "😀 (U+1F600)": the character at `index`, whole even when it takes two UTF-16 units.
QString DescribeCharacter(const QString &text, qsizetype index)
{
    char32_t code = text[index].unicode();
    qsizetype length = 1;
    if (text[index].isHighSurrogate() && index + 1 < text.size() &&
        text[index + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(text[index], text[index + 1]);
        length = 2;
    }
    return u"\"%1\" (U+%2)"_s.arg(text.mid(index, length),
                                  QString::number(code, 16).toUpper().rightJustified(4, u'0'));
}

// Names which slot holds a character the code page cannot store.
QString UnstorableReason(const TaskTable &table)
{
    for (int n = 1; n <= kSlotCount; ++n) {
        const TaskSlot &slot = table.Tasks(n);
        for (const auto &[field, text] :
             {std::pair{u"name"_s, slot.Name}, {u"text"_s, slot.Text}}) {
            qsizetype bad = 0;
            if (!EncodeCp1252(text, &bad))
                return u"The %1 of task %2 holds the character %3, which a program file cannot "
                       u"store (Windows-1252). Nothing was written."_s.arg(field)
                           .arg(n - 1)
                           .arg(DescribeCharacter(text, bad));
        }
    }
    return {};
}

// What the layout cannot carry back: a text line that reads [EndTask] would end its block
// early, a CR in a name would split the name line (a lone LF is a character of the line),
// and NUL bytes are refused on reading. Saving such a program would lose it on the next
// Open, so it is refused instead.
QString UnreadableReason(const TaskTable &table)
{
    for (int n = 1; n <= kSlotCount; ++n) {
        const TaskSlot &slot = table.Tasks(n);
        if (slot.Name.contains(u'\r') || slot.Name.contains(QChar()))
            return u"The name of task %1 holds a carriage return (CR) or NUL character, which "
                   u"a program file cannot store in a name. Nothing was written."_s.arg(n - 1);
        if (slot.Text.contains(QChar()))
            return u"The text of task %1 holds a NUL character, which a program file cannot "
                   u"store. Nothing was written."_s.arg(n - 1);
        FileLines lines(slot.Text);
        while (!lines.atEnd()) {
            if (lines.next() == kEndTask)
                return u"Line %1 of task %2 reads [EndTask], which would end the task early "
                       u"when the file is opened again; change that line before saving. "
                       u"Nothing was written."_s.arg(lines.lineNumber())
                           .arg(n - 1);
        }
    }
    return {};
}

} // namespace

QByteArray ProgramFileBytes(const TaskTable &table, QString *error)
{
    if (const QString reason = UnreadableReason(table); !reason.isEmpty()) {
        SetError(error, reason);
        return {};
    }
    QString text;
    for (int n = 1; n <= kSlotCount; ++n) {
        const TaskSlot &slot = table.Tasks(n);
        text += "[Task"_L1 + QString::number(n) + "]\r\n[TaskName:"_L1 + slot.Name +
                "]\r\n[StartTask]\r\n"_L1 + slot.Text + "\r\n"_L1 + kEndTask + "\r\n"_L1;
    }
    text += "***EOF***\r\n"_L1;
    const std::optional<QByteArray> bytes = EncodeCp1252(text);
    if (!bytes) {
        SetError(error, UnstorableReason(table));
        return {};
    }
    return *bytes;
}

bool InWritableFolder(const QString &path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    return !folder.isDir() || folder.isWritable();
}

bool WriteProgramFile(const QString &path, const TaskTable &table, QString *error)
{
    QString reason;
    const QByteArray bytes = ProgramFileBytes(table, &reason);
    if (bytes.isEmpty()) {
        SetError(error, u"Cannot save %1: %2"_s.arg(Quoted(path), reason));
        return false;
    }
    if (!InWritableFolder(path)) {
        SetError(error, u"Cannot save %1: the folder %2 is not writable. A safe save writes the "
                        u"new file beside the old one and then puts it in its place, so it "
                        u"cannot save there; the file was left as it was. Save the program in "
                        u"another folder with Save As."_s.arg(
                            Quoted(path), Quoted(QFileInfo(path).absolutePath())));
        return false;
    }
    if (!WriteWholeFile(path, bytes, &reason)) {
        SetError(error, u"Cannot save %1: %2"_s.arg(Quoted(path), reason));
        return false;
    }
    return true;
}

bool ParseProgramFile(const QByteArray &bytes, TaskTable &table, QString *error,
                      TaskFileLines *startLines)
{
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        SetError(error,
                 u"it holds binary data (a NUL byte at offset %1), not program text"_s.arg(nul));
        return false;
    }
    const QString text = DecodeCp1252(bytes);
    // Parse into a table of our own, so a fault leaves the caller's program as it was.
    std::array<TaskSlot, kSlotCount> parsed;
    // A file without any CR (made by a tool that writes LF line ends) ends its lines at LF;
    // in any other file a lone LF is a character of its line.
    FileLines lines(text, text.contains(u'\r') ? u'\r' : u'\n');
    for (int n = 1; n <= kSlotCount; ++n) {
        TaskSlot &slot = parsed[size_t(n - 1)];
        for (int header = 0; header < 3; ++header) {
            if (lines.atEnd()) {
                SetError(error, u"it ends after %1 of the ten task blocks"_s.arg(n - 1));
                return false;
            }
            const QStringView line = lines.next();
            if (header != 1)
                continue;
            if (line.size() < 11) {
                SetError(error, u"line %1 should be a task name line such as "
                                u"\"[TaskName:Main]\" but is too short"_s.arg(lines.lineNumber()));
                return false;
            }
            slot.Name = line.sliced(10, line.size() - 11).toString();
        }
        if (startLines)
            (*startLines)[size_t(n - 1)] = lines.lineNumber();
        // The writer ends every text with one CR LF of its own: the lines are joined with
        // CR LF between them, so a text comes back exactly as it was written.
        for (bool first = true;; first = false) {
            if (lines.atEnd()) {
                SetError(error, u"the block of [Task%1] has no [EndTask] line"_s.arg(n));
                return false;
            }
            const QStringView line = lines.next();
            if (line == kEndTask)
                break;
            if (!first)
                slot.Text += "\r\n"_L1;
            slot.Text += line;
        }
    }
    if (lines.atEnd()) {
        SetError(error, u"the end marker (***EOF***) after the tenth task block is missing"_s);
        return false;
    }
    table.entries = std::move(parsed);
    return true;
}

bool ReadProgramFile(const QString &path, TaskTable &table, QString *error,
                     TaskFileLines *startLines)
{
    const auto fail = [&](const QString &reason) {
        SetError(error, u"Cannot open %1: %2."_s.arg(Quoted(path), reason));
        return false;
    };
    QByteArray bytes;
    QString reason;
    if (!ReadWholeFile(path, kMaxFileSize, u"a program file"_s, &bytes, &reason))
        return fail(reason);
    if (!ParseProgramFile(bytes, table, &reason, startLines))
        return fail(reason);
    return true;
}
