#include "hyperlink/hand_pointer.h"

#include <QBitmap>
#include <QImage>

namespace
{
// '#' black, '.' white, anything else clear. The finger tip is at column 4 of row 0.
const char *const kHand[] = {
    "    ##",           "   #..#",          "   #..#",          "   #..#",
    "   #..#",          "   #..###",        "   #..#..###",     "   #..#..#..##",
    "   #..#..#..#.#",  "##.#..#..#..#..#", "#..#...........#", "#..............#",
    " #.............#", " #.............#", "  #............#", "  #...........#",
    "   #..........#",  "   #..........#",  "    #........#",   "    #........#",
    "    ##########",
};
} // namespace

QCursor HandPointer()
{
    QImage shape(32, 32, QImage::Format_MonoLSB);
    QImage mask(32, 32, QImage::Format_MonoLSB);
    // Index 1 is colour1 of a bitmap: black in the shape, opaque in the mask.
    for (QImage *image : {&shape, &mask}) {
        image->setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        image->fill(0);
    }
    for (int y = 0; y < int(std::size(kHand)); ++y) {
        for (int x = 0; kHand[y][x] != '\0'; ++x) {
            const char pixel = kHand[y][x];
            shape.setPixel(x, y, pixel == '#' ? 1 : 0);
            mask.setPixel(x, y, pixel == '#' || pixel == '.' ? 1 : 0);
        }
    }
    return QCursor(QBitmap::fromImage(shape), QBitmap::fromImage(mask), 4, 0);
}
