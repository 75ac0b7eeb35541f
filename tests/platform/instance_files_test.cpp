#include "platform/instance_files.h"

#include "qt_printers.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace
{

void Touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Two programs at once (two windows, a window and obri) each get their own trace files; the
// first keeps the plain names, a later one removes its files when it ends.
TEST(InstanceFiles, EachRunningInstanceHasItsOwnFiles)
{
    QTemporaryDir scratch;
    const QDir folder(scratch.filePath("cache"));
    auto first = std::make_unique<InstanceFiles>(folder.path());
    auto second = std::make_unique<InstanceFiles>(folder.path());
    EXPECT_EQ(first->number(), 1);
    EXPECT_EQ(second->number(), 2);
    const QString firstTrace = first->path("virtual-rcx.trace");
    const QString secondTrace = second->path("virtual-rcx.trace");
    EXPECT_EQ(firstTrace, folder.filePath("virtual-rcx.trace"));
    EXPECT_EQ(secondTrace, folder.filePath("virtual-rcx-2.trace"));
    EXPECT_EQ(second->path("predicted-run.trace"), folder.filePath("predicted-run-2.trace"));
    Touch(firstTrace);
    Touch(secondTrace);

    second.reset();
    EXPECT_FALSE(QFile::exists(secondTrace));
    EXPECT_TRUE(QFile::exists(firstTrace));
    // The number is free again for the next one, and the first's stays taken.
    EXPECT_EQ(InstanceFiles(folder.path()).number(), 2);
    first.reset();
    EXPECT_TRUE(QFile::exists(firstTrace)); // left to be looked at
    EXPECT_EQ(InstanceFiles(folder.path()).number(), 1);
}

} // namespace
