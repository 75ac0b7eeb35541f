// obri's RCX commands against rcxsim: the window's status texts, exit codes 0 (done),
// 1 (RCX or link failure, program errors) and 2 (bad usage or file), and a program that
// really reached the brick.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace
{

struct ObriRun {
    int exitCode;
    QString out;
};

class ObriLink : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        link = dir.filePath(QStringLiteral("rcx"));
        trace = dir.filePath(QStringLiteral("trace"));
        sim.start(QStringLiteral(XIMORA_BINARY_DIR "/rcxsim"),
                  {QStringLiteral("--clock=fast"), QStringLiteral("--link"), link,
                   QStringLiteral("--trace"), trace});
        for (int i = 0; i < 100 && !QFileInfo::exists(link); ++i)
            QThread::msleep(20);
        ASSERT_TRUE(QFileInfo::exists(link));
        // The example with one line the checker refuses.
        QFile example(QStringLiteral(XIMORA_SOURCE_DIR "/examples/arm-dance.obx"));
        ASSERT_TRUE(example.open(QIODevice::ReadOnly));
        QFile bad(dir.filePath(QStringLiteral("bad.obx")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(example.readAll().replace("BEEP\r\n", "BEEEP\r\n"));
    }
    void TearDown() override
    {
        sim.terminate();
        sim.waitForFinished(3000);
    }
    QString expand(QString text) const
    {
        return text.replace(QLatin1String("$LINK"), link)
            .replace(QLatin1String("$DIR"), dir.path());
    }
    ObriRun obri(QStringList args) const
    {
        for (QString &a : args)
            a = expand(a);
        QProcess p;
        p.start(QStringLiteral(XIMORA_BINARY_DIR "/obri"), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
    }
    QString traceText() const
    {
        QFile file(trace);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    QString link, trace;
    QProcess sim;
};

TEST_F(ObriLink, CommandsShowTheWindowTextsAndExitCodes)
{
    const QString example = QStringLiteral(XIMORA_SOURCE_DIR "/examples/arm-dance.obx");
    struct Case {
        QStringList args;
        int exitCode;
        const char *lastLine;
    } cases[] = {
        {{"status", "--port", "4", "--device", "$LINK"}, 0, "Battery: 9000 mV"},
        {{"download", "--port", "4", "--device", "$LINK", "--slot", "2", "--run", example},
         0,
         "Program started"},
        {{"stop", "--port", "4", "--device", "$LINK"}, 0, "Program stopped"},
        {{"run", "--port", "4", "--device", "$LINK"}, 0, "Program started"},
        {{"firmware", "--port", "4", "--device", "$LINK", "/usr/lib/brickos/brickOS.srec"},
         0,
         "Port initialized ($LINK): downloaded firmware successfully"},
        {{"download", "--port", "4", "--device", "$LINK", "$DIR/bad.obx"}, 1, ""},
        {{"status", "--port", "3", "--device", "$DIR/none"}, 1, "RCX: not found"},
        {{"download", "--port", "4", "--device", "$LINK", "$DIR/missing.obx"}, 2, ""},
        {{"download", "--port", "9", "--device", "$LINK", example}, 2, ""},
        {{"firmware", "--port", "4", "--device", "$LINK", example}, 2, ""},
        // An empty path is refused, not taken as the search over every serial port.
        {{"status", "--device", ""}, 2, ""},
    };
    for (const Case &c : cases) {
        const ObriRun run = obri(c.args);
        const std::string name = c.args.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << name << "\n" << run.out.toStdString();
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        if (*c.lastLine) {
            ASSERT_FALSE(lines.isEmpty()) << name;
            EXPECT_EQ(lines.last(), expand(QLatin1String(c.lastLine))) << name;
        }
    }
    // The download went through the window's steps, and the brick ran what it got.
    const ObriRun again = obri({"download", "--port", "4", "--device", "$LINK", "--run", example});
    EXPECT_TRUE(again.out.contains(expand("Port initialized ($LINK) and ready with firmware\n")));
    EXPECT_TRUE(again.out.contains(expand("Port initialized ($LINK): program downloaded\n")));
    // One estimate, then plain progress lines up to the whole program, not a countdown.
    EXPECT_EQ(again.out.count(" remaining"), 1) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains(QRegularExpression("\nSent (\\d+) of \\1 bytes \\(100%\\)\n")))
        << again.out.toStdString();
    // A device given by path is named by it, with the system's reason.
    EXPECT_TRUE(obri({"status", "--device", "$DIR/none"})
                    .out.startsWith(expand("Error: Can't open port ($DIR/none): No such file")));
    EXPECT_TRUE(traceText().contains(QLatin1String("task 1 started")));
    EXPECT_TRUE(obri({"download", "--device", "$LINK", "$DIR/bad.obx"})
                    .out.startsWith(QLatin1String("Error ")));
}

} // namespace
