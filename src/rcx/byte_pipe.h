// Byte pipes to an infrared tower: the serial tower on a tty (2400 baud 8O1, raw, hears its
// own transmission) and the USB tower's character device (no termios, no echo, chunked
// reads). Both are plain file descriptors; the virtual RCX is reached through its pty. The
// kind comes from the opened device, whatever its name: a terminal is a serial tower, any
// other character device the USB tower. A pipe holds its tower alone.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace rcx
{

enum class TowerKind { Serial, Usb };

// Why an open failed when another program holds the tower.
inline const QString kTowerInUse = QStringLiteral("in use by another program");

class BytePipe
{
  public:
    enum class ReadStatus { Data, Timeout, Closed };

    // `kind`: how to talk to the device (a pseudo-terminal standing in for either tower);
    // without it the opened device decides. A serial tower must be a terminal.
    explicit BytePipe(QString path, std::optional<TowerKind> kind = std::nullopt)
        : m_path(std::move(path)), m_expected(kind), m_kind(kind.value_or(TowerKind::Serial))
    {
    }
    ~BytePipe() { close(); }
    BytePipe(const BytePipe &) = delete;
    BytePipe &operator=(const BytePipe &) = delete;

    // Opens only what can be a tower: a character device, and when it is a terminal one that
    // is no session's controlling terminal (a reused pseudo-terminal may be a shell's). The
    // tower is then held exclusively (TIOCEXCL on a terminal, a flock on any device); when
    // another program holds it the open fails with kTowerInUse and nothing is sent.
    bool open(QString *error);
    // Gives a terminal back its settings from before open.
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // A serial tower receives every byte it sends.
    bool hasEcho() const { return m_kind == TowerKind::Serial; }
    const QString &path() const { return m_path; }
    TowerKind kind() const { return m_kind; }

    // Writes all of `bytes` within `timeoutMs`; false when the device failed or vanished.
    bool write(const QByteArray &bytes, int timeoutMs);
    // Appends what arrives, waiting at most `timeoutMs` for the first byte.
    ReadStatus read(QByteArray *out, int timeoutMs);
    // Open and not hung up (a pty whose other side closed, an unplugged USB tower).
    bool isHealthy() const;
    // Throws away whatever input is pending, saying in `discarded` whether there was any;
    // false when the device vanished.
    bool discardInput(bool *discarded = nullptr);

  private:
    QString m_path;
    std::optional<TowerKind> m_expected;
    TowerKind m_kind; // the given kind until open, then the one talked
    int m_fd = -1;
    QByteArray m_savedTerminal; // the termios found at open, empty when not a terminal
};

} // namespace rcx
