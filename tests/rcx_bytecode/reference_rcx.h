// A tiny reference evaluator for task byte code, written from the brick's documented
// behaviour and nothing else: it runs one task and counts what the brick would do, so
// tests can prove that our encodings mean what the program says.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <set>

struct ReferenceRun {
    std::map<int, long> sounds; // sound number -> times played
    long waited = 0;            // hundredths of a second
    long steps = 0;             // instructions executed
    std::set<int> variables;    // variables the task wrote
    int counterDepth = 0;       // deepest the loop counter stack got
    QString fault;              // empty when the task ran to its end
    long soundCount() const;
};

// Runs `code` from address 0 until it falls off its end; stops with a fault on an unknown
// opcode, a branch into the middle of an instruction, or after `maxSteps` instructions.
ReferenceRun runReference(const QByteArray &code, long maxSteps = 20'000'000);
