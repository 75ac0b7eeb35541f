// Packet framing on the virtual brick's side of the infrared link: finds requests in the
// byte stream a host sends (normal framing with complements, or the fast-download helper's
// framing without them) and frames replies the same way the request came.
#pragma once

#include <QByteArray>

#include <optional>

struct SimRequest {
    QByteArray payload; // opcode + arguments
    bool fast = false;  // arrived as "ff payload checksum"
};

class FrameDecoder
{
  public:
    // Fast framing is only understood while the fast-download helper runs on the brick.
    void setFastFraming(bool on) { fast_ = on; }
    void feed(const QByteArray &bytes) { buffer_.append(bytes); }
    // The next complete request, skipping bytes that cannot start one.
    std::optional<SimRequest> next();
    // Gives up on a partial request that stopped arriving (e.g. a cut-off packet).
    void dropPartial();
    bool hasPartial() const { return !buffer_.isEmpty(); }

  private:
    enum class Parse { Complete, Incomplete, Invalid };
    Parse parseNormal(SimRequest *out) const;
    Parse parseFast(SimRequest *out) const;

    QByteArray buffer_;
    bool fast_ = false;
};

QByteArray encodeReply(const QByteArray &payload, bool fast);

// Number of payload bytes (opcode included) of a request, given the bytes seen so far;
// -1 when that cannot be told yet.
int requestPayloadLength(const QByteArray &payloadSoFar);
