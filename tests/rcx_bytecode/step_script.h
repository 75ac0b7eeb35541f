// A short notation for a task's step calls, so test tables stay readable. Tokens, separated
// by spaces: L<n> begin loop, E end loop, S<k> play sound k, B beep (sound 0), W<n> wait,
// on:<list> off:<list> fwd:<list> rev:<list>, pow:<list>:<p>, go:<t> start task,
// stop (stop all tasks), down (switch off). "<token>*<k>" repeats a token k times.
#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

// Plays `script` as step calls on `target` (a TaskAssembler or an RcxControl).
template <class Target> void playScript(const QString &script, Target &target)
{
    for (const QString &item : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList repeat = item.split(QLatin1Char('*'));
        const int times = repeat.size() > 1 ? repeat[1].toInt() : 1;
        const QString token = repeat[0];
        const QStringList parts = token.split(QLatin1Char(':'));
        const int number = token.mid(1).toInt();
        for (int i = 0; i < times; ++i) {
            if (parts[0] == QLatin1String("on"))
                target.motorsOn(parts[1]);
            else if (parts[0] == QLatin1String("off"))
                target.motorsOff(parts[1]);
            else if (parts[0] == QLatin1String("fwd"))
                target.setForward(parts[1]);
            else if (parts[0] == QLatin1String("rev"))
                target.setReverse(parts[1]);
            else if (parts[0] == QLatin1String("pow"))
                target.setPower(parts[1], 2, parts[2].toInt());
            else if (parts[0] == QLatin1String("go"))
                target.startTask(parts[1].toInt());
            else if (token == QLatin1String("stop"))
                target.stopAllTasks();
            else if (token == QLatin1String("down"))
                target.switchOff();
            else if (token == QLatin1String("B"))
                target.playSound(0);
            else if (token.startsWith(QLatin1Char('S')))
                target.playSound(number);
            else if (token.startsWith(QLatin1Char('W')))
                target.wait(2, number);
            else if (token.startsWith(QLatin1Char('L')))
                target.beginLoop(2, number);
            else if (token == QLatin1String("E"))
                target.endLoop();
        }
    }
}

// What the script asks of the brick, read as the program means it: every sound and wait
// counts once per pass of each enclosing loop; a negative count makes no passes, a stray E
// does nothing and a loop left open runs to the end of the task.
struct ScriptEffect {
    long sounds = 0;
    long waited = 0;
};

inline ScriptEffect expectedEffect(const QString &script)
{
    ScriptEffect effect;
    std::vector<long> passes{1};
    for (const QString &item : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList repeat = item.split(QLatin1Char('*'));
        const long times = repeat.size() > 1 ? repeat[1].toLong() : 1;
        const QString token = repeat[0];
        const long number = token.mid(1).toLong();
        for (long i = 0; i < times; ++i) {
            if (token == QLatin1String("B") || (token.startsWith(QLatin1Char('S'))))
                effect.sounds += passes.back();
            else if (token.startsWith(QLatin1Char('W')))
                effect.waited += passes.back() * number;
            else if (token.startsWith(QLatin1Char('L')))
                passes.push_back(passes.back() * std::max(0L, number));
            else if (token == QLatin1String("E") && passes.size() > 1)
                passes.pop_back();
        }
    }
    return effect;
}

#include "rcx/assembler.h"

inline rcx::AssembledTask assembleScript(const QString &script, int task = 0, int firstVariable = 0)
{
    rcx::TaskAssembler assembler(task, firstVariable);
    playScript(script, assembler);
    return assembler.finish();
}
