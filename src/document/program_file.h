// Program files (.obx): ten task blocks ([TaskN], [TaskName:name], [StartTask], the text,
// [EndTask]) and an end marker, Windows-1252 with CR LF (a file with LF line ends and no CR
// at all reads too). A failed read leaves the table as it was; a failed write leaves the old
// file whole.
#pragma once

#include "document/task_table.h"

#include <QString>
#include <array>

// Writes all ten slots. Refuses, writing nothing, a program holding characters that
// Windows-1252 cannot store. Does not touch ProgramSaved or FileName.
bool WriteProgramFile(const QString &path, const TaskTable &table, QString *error);

// For each slot, the file's line (from 1) of its [StartTask] line: line k of the task's text
// is file line start + k.
using TaskFileLines = std::array<int, kSlotCount>;

// Replaces the ten slots' names and texts with the file's; a file the writer made reads
// back exactly as written. CurrentTask, ProgramSaved and FileName stay.
bool ReadProgramFile(const QString &path, TaskTable &table, QString *error,
                     TaskFileLines *startLines = nullptr);

// Whether the folder of `path` lets us create a file: a save writes the new file beside
// the old one and only then puts it in its place, so nothing is saved in a folder without.
bool InWritableFolder(const QString &path);

// The same two on bytes in memory (the file functions wrap these).
QByteArray ProgramFileBytes(const TaskTable &table, QString *error);
bool ParseProgramFile(const QByteArray &bytes, TaskTable &table, QString *error,
                      TaskFileLines *startLines = nullptr);
