#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace bench {

// A TCP relay between the client and the database server on this machine
// that holds every chunk for half the added round-trip time in each
// direction, so the client meets a far-away server. It counts round trips:
// each time the client speaks after the server has answered (or first).
class LatencyProxy {
 public:
  LatencyProxy(QString targetHost, quint16 targetPort);
  ~LatencyProxy();
  LatencyProxy(const LatencyProxy&) = delete;
  LatencyProxy& operator=(const LatencyProxy&) = delete;

  // Listens on a free loopback port; false when that failed.
  bool start();
  quint16 port() const { return port_; }
  void setRoundTripMs(int ms) { latencyMs_ = ms; }
  quint64 roundTrips() const { return roundTrips_; }
  // Bytes the server sent to the client.
  quint64 bytesToClient() const { return bytesToClient_; }
  // Before start(): each word the client sends reaches the server as the
  // other of its pair, spelt with as many characters, so that the server
  // refuses the statement that holds it, as a server without that form does.
  void respell(std::vector<std::pair<QByteArray, QByteArray>> words) { respelt_ = std::move(words); }
  // While stalled nothing is passed on in either direction, as on a link
  // that stops answering without closing; what arrives is held until then.
  void setStalled(bool stalled) { stalled_ = stalled; }
  // The links open now go silent for good, as links a NAT or a Wi-Fi has
  // forgotten: nothing passes on in either direction and neither end's
  // close reaches the other (the server keeps its session). Links opened
  // later pass as usual. Returns once the relay holds them so.
  void silenceOpenLinks();

 private:
  void run();

  QString targetHost_;
  quint16 targetPort_;
  quint16 port_ = 0;
  int listener_ = -1;
  std::atomic<int> latencyMs_{0};
  std::atomic<quint64> roundTrips_{0};
  std::atomic<quint64> bytesToClient_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> stalled_{false};
  std::atomic<int> silenceAsked_{0}, silenceDone_{0};
  std::vector<std::pair<QByteArray, QByteArray>> respelt_;
  std::thread thread_;
};

}  // namespace bench
