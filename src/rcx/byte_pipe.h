// Byte pipes to an infrared tower: the serial tower on a tty (2400 baud 8O1, raw, hears its
// own transmission) and the USB tower's character device (no termios, no echo, chunked
// reads). Both are plain file descriptors; the virtual RCX is reached through its pty.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace rcx
{

enum class TowerKind { Serial, Usb };

// Picks the tower kind from a device path: the legousbtower nodes are USB, the rest serial.
TowerKind towerKindForPath(const QString &path);

class BytePipe
{
  public:
    enum class ReadStatus { Data, Timeout, Closed };

    BytePipe(QString path, TowerKind kind) : m_path(std::move(path)), m_kind(kind) {}
    ~BytePipe() { close(); }
    BytePipe(const BytePipe &) = delete;
    BytePipe &operator=(const BytePipe &) = delete;

    // Opens only what can be a tower: a character device, and for the serial kind a terminal
    // that is no session's controlling terminal (a reused pseudo-terminal may be a shell's).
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
    TowerKind m_kind;
    int m_fd = -1;
    QByteArray m_savedTerminal; // the termios found at open, empty when not a terminal
};

} // namespace rcx
