// The .obx reader on any bytes; what it accepts must write back and read again.
#include "document/program_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TaskTable table;
    QString error;
    if (!ParseProgramFile(bytes, table, &error))
        return 0;
    const QByteArray written = ProgramFileBytes(table, &error);
    if (written.isEmpty())
        return 0; // refused with a reason: nothing is lost
    TaskTable again;
    if (!ParseProgramFile(written, again, &error))
        std::abort(); // the writer made a file its own reader refuses
    for (int n = 1; n <= kSlotCount; ++n)
        if (again.Tasks(n).Name != table.Tasks(n).Name ||
            again.Tasks(n).Text != table.Tasks(n).Text)
            std::abort();
    return 0;
}
