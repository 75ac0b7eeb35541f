/*
 * Upper-cases task text without moving any character, splits it into CR-ended lines, reads the
 * strict numeric parameter and builds progress and count texts. The upper-casing scans first and
 * writes only once a lowercase letter or non-ASCII unit turns up; LineReader walks a view,
 * stepping past each CR and the character after it.
 */
#include "language/program_text.h"

#include <QChar>
#include <cmath>

using namespace Qt::StringLiterals;

void UpperCaseProgramTextInPlace(QString &text)
{
    const qsizetype size = text.size();
    const QChar *data = text.constData();
    qsizetype i = 0;
    // Most program text is already upper-case ASCII: leave it untouched (no detach).
    while (i < size) {
        const char16_t c = data[i].unicode();
        // A non-ASCII unit stops the scan too, because its upper case needs the slower path below.
        if ((c >= u'a' && c <= u'z') || c >= 0x80)
            break;
        ++i;
    }
    if (i == size)
        return;
    // data() detaches a shared string, which is why it is called only after the scan found
    // something to change.
    QChar *out = text.data();
    while (i < size) {
        const char16_t c = out[i].unicode();
        if (c < 0x80) {
            if (c >= u'a' && c <= u'z')
                out[i] = QChar(char16_t(c - (u'a' - u'A')));
            ++i;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < size && out[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, out[i + 1].unicode());
            const char32_t upper = QChar::toUpper(code);
            // A pair is replaced only when its upper case still takes two units, so the text's
            // length never changes.
            if (QChar::requiresSurrogates(upper)) {
                out[i] = QChar(QChar::highSurrogate(upper));
                out[i + 1] = QChar(QChar::lowSurrogate(upper));
            }
            i += 2;
            continue;
        }
        const char32_t upper = QChar::toUpper(char32_t(c));
        // A single unit stays as it is when its upper case would need a surrogate pair.
        if (!QChar::requiresSurrogates(upper))
            out[i] = QChar(char16_t(upper));
        ++i;
    }
}

QString UpperCaseProgramText(const QString &text)
{
    QString result = text;
    UpperCaseProgramTextInPlace(result);
    return result;
}

int CountLines(QStringView text)
{
    // "A\r\nB" has one CR and so two lines; an empty text counts as one line.
    return int(text.count(u'\r')) + 1;
}

QStringView LineReader::next()
{
    const qsizetype size = m_text.size();
    if (m_pos >= size) {
        m_pos = size + 1;
        return {};
    }
    const qsizetype cr = m_text.indexOf(u'\r', m_pos);
    const qsizetype end = cr < 0 ? size : cr;
    const QStringView line = m_text.sliced(m_pos, end - m_pos);
    // cr + 2 skips the CR and the character after it: for "A\r\nB" the first call gives "A" and
    // moves to 3, the second gives "B", the third an empty view.
    m_pos = cr < 0 ? size : cr + 2;
    return line;
}

std::optional<int> ReadParameter(QStringView text)
{
    qsizetype i = 0;
    const bool negative = text.startsWith(u'-');
    if (negative)
        i = 1;
    const qsizetype digits = text.size() - i;
    if (digits < 1 || digits > 5)
        return std::nullopt;
    // "0" passes, but "007" and "-0" do not.
    if (text[i] == u'0' && (digits > 1 || negative))
        return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    if (negative)
        value = -value;
    // Five digits reach at most 99999, which fits in int, so the 16-bit range is checked after the
    // sum: "32768" fails, "-32768" passes.
    if (value < -32768 || value > 32767)
        return std::nullopt;
    return value;
}

int ProgressPercent(int k, int n)
{
    // In floating point, k / n first and then times 100: 23 of 40 gives 57.4999... and so 57.
    // nearbyint rounds an exact half to the even neighbour.
    return int(std::nearbyint(double(k) / double(n) * 100.0));
}

QString ProgressText(const QString &verb, int k, int n, int slot)
{
    return verb + " line "_L1 + QString::number(k) + " of "_L1 + QString::number(n) + " ("_L1 +
           QString::number(ProgressPercent(k, n)) + "% done) of task "_L1 + QString::number(slot);
}

const std::array<MotorForms, 3> kMotorForms = {{
    {u"ARM", u"ARM;U;", u"ARM;D;", u"ARM;P;", u"ARM;S", &MotorWiring::ArmMotor,
     &MotorWiring::ArmInv},
    {u"BASE", u"BASE;L;", u"BASE;R;", u"BASE;P;", u"BASE;S", &MotorWiring::BaseMotor,
     &MotorWiring::BaseInv},
    {u"CLAW", u"CLAW;O;", u"CLAW;C;", u"CLAW;P;", u"CLAW;S", &MotorWiring::ClawMotor,
     &MotorWiring::ClawInv},
}};

QString CountedText(qint64 count, QStringView one, QStringView many)
{
    // Only a count of exactly 1 takes the singular noun.
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many).toString();
}

QString SecondsRemaining(qint64 seconds)
{
    return CountedText(seconds, u"second", u"seconds") + QStringLiteral(" remaining");
}
