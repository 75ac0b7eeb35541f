// Windows-1252, the single-byte code page of program files. Qt 6 has no codec for it, and
// Latin-1 differs from it in 0x80-0x9F (0x80 is "€" here).
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The text of `bytes`. Every byte has a character: the five bytes the code page leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same
// number, as Windows reads them, so they come back unchanged on saving.
QString DecodeCp1252(const QByteArray &bytes);

// The bytes of `text`, or nothing when a character cannot be stored; `badIndex` receives
// the index of the first such character.
std::optional<QByteArray> EncodeCp1252(const QString &text, qsizetype *badIndex = nullptr);
