// Runs the nqc compiler on a small NQC program and reads the byte code of one task out of
// its listing. nqc's code has run on real bricks for decades; it is our oracle.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

bool nqcAvailable();

// Byte code of task `task` of `source`, without the power/direction prefix nqc puts in
// front of task 0; nullopt when nqc fails (its output is in `error`).
std::optional<QByteArray> nqcTaskCode(const QString &source, int task, QString *error);
