// The listing names each instruction and resolves every branch to its absolute target.
#include "rcx/listing.h"

#include <gtest/gtest.h>

namespace
{

// Each case pairs hex byte code with its expected listing lines: offset, raw bytes padded to a
// column, then the mnemonic with every branch shown as an absolute offset.
TEST(Listing, ResolvesBranchesAndCoversEveryByte)
{
    const struct {
        // QByteArray::fromHex skips characters that are not hex digits, so the spaces only group
        // instructions for the reader.
        const char *hex;
        // In the first case decloop at 0003 lands on 0009 and the jump at 0007 lands back on 0003.
        // Targets before or past the code are marked outside, and bytes that start no known
        // instruction get one "byte" line each.
        QStringList lines;
    } cases[] = {
        {"82020337055101 2785 5102",
         {"0000  82 02 03                setloop 3",
          "0003  37 05                   decloop -> 0009", "0005  51 01                   sound 1",
          "0007  27 85                   jump -> 0003", "0009  51 02                   sound 2"}},
        {"920001 728002 2703", // far forms, near forward jump
         {"0000  92 00 01                decloop -> 0257 (outside)",
          "0003  72 80 02                jump -> -252 (outside)",
          "0006  27 03                   jump -> 0010 (outside)"}},
        {"85420000000300 95420000000305ff",
         {"0000  85 42 00 00 00 03 00    test 0 < var[3] else -> 0006",
          "0007  95 42 00 00 00 03 05 ff test 0 < var[3] else -> -238 (outside)"}},
        {"140002e803 34000201 00 4302ffff 13050205 2187 e103 e144 2104",
         {"0000  14 00 02 e8 03          setvar var[0], 1000",
          "0005  34 00 02 01 00          subvar var[0], 1", "0010  43 02 ff ff             wait -1",
          "0014  13 05 02 05             power AC, 5",
          "0018  21 87                   motors ABC on", "0020  e1 03                   dir AB rev",
          "0022  e1 44                   dir C flip",
          "0024  21 04                   motors C float"}},
        {"ff 43 02",
         {"0000  ff                      byte", "0001  43                      byte",
          "0002  02                      byte"}},
    };
    // Both sides are joined into one string, so a mismatch prints the two listings whole.
    for (const auto &c : cases)
        EXPECT_EQ(rcx::listing(QByteArray::fromHex(c.hex)).join('\n').toStdString(),
                  c.lines.join('\n').toStdString());
}

} // namespace
