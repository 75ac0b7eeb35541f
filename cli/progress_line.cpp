#include "progress_line.h"

#include "language/program_text.h"

#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace
{
constexpr int kBarWidth = 24;
}

QString ProgressLine::update(qint64 done, qint64 total, qint64 secondsLeft)
{
    if (total <= 0)
        return QString();
    done = qBound<qint64>(0, done, total);
    const int percent = int(done * 100 / total);
    const QString counts = u"%1 of %2 bytes"_s.arg(done).arg(total);
    if (!m_terminal) {
        // A restarted task sends bytes again; its tenths were already reported.
        const int tenths = percent / 10;
        if (tenths <= m_tenths)
            return QString();
        m_tenths = tenths;
        return u"Sent %1 (%2%)\n"_s.arg(counts).arg(tenths * 10);
    }
    const int filled = int(done * kBarWidth / total);
    QString text = u"\r["_s + QString(filled, u'#') + QString(kBarWidth - filled, u'.') +
                   u"] %1%  "_s.arg(percent, 3) + counts;
    if (done < total)
        text += u", "_s + SecondsRemaining(qMax<qint64>(0, secondsLeft));
    // Erase what a longer earlier text left at the end of the line.
    text += u"\x1b[K"_s;
    m_open = done < total;
    if (!m_open)
        text += u'\n';
    return text;
}

QString ProgressLine::end()
{
    if (!m_open)
        return QString();
    m_open = false;
    return u"\n"_s;
}
