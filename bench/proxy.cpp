/*
 * Relays TCP between loopback clients and the target on one background thread: start() binds a
 * listener on a port the system picks and launches run(), which polls the listener and both
 * sockets of each pair, queues every chunk read with a due time half the round trip ahead, and
 * writes chunks out once due. Other threads steer it only through atomics (latency, stall, silence
 * requests, stop) and read its counters the same way; respell() belongs before start() because
 * run() reads that list unlocked. The destructor stops and joins the thread before closing the
 * listener.
 */
#include "bench/proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string_view>
#include <vector>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes from one recv, held until due; chunks leave whole and in arrival order.
struct Chunk {
  Clock::time_point due;
  std::vector<char> bytes;
};

// One client connection and its connection to the server.
struct Pair {
  int client = -1;
  int server = -1;
  std::deque<Chunk> toServer, toClient;
  bool clientSpoke = false;  // the client spoke last
  bool closing = false;
  bool silent = false;  // gone silent for good: never read, written or closed
};

void noDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Loops because send may take only part of the buffer; MSG_NOSIGNAL turns a write to a closed peer
// into an error instead of SIGPIPE.
bool writeAll(int fd, const std::vector<char>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

LatencyProxy::LatencyProxy(QString targetHost, quint16 targetPort)
    : targetHost_(std::move(targetHost)), targetPort_(targetPort) {}

// Spins until run() has marked the current pairs silent and echoed this request's number back, so
// pairs accepted afterwards stay normal.
void LatencyProxy::silenceOpenLinks() {
  const int asked = ++silenceAsked_;
  while (silenceDone_ != asked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LatencyProxy::~LatencyProxy() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

bool LatencyProxy::start() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 16) != 0)
    return false;
  socklen_t len = sizeof addr;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { run(); });
  return true;
}

void LatencyProxy::run() {
  std::vector<std::unique_ptr<Pair>> pairs;
  const QByteArray host = targetHost_.toLatin1();
  while (!stop_) {
    if (const int asked = silenceAsked_; asked != silenceDone_) {
      for (auto& p : pairs) p->silent = true;
      silenceDone_ = asked;
    }
    std::vector<pollfd> fds{{listener_, POLLIN, 0}};
    for (const auto& p : pairs) {
      const short events = p->closing || p->silent ? 0 : POLLIN;
      fds.push_back({p->client, events, 0});
      fds.push_back({p->server, events, 0});
    }
    // Wake for the next chunk that falls due, or now and then to see stop_.
    auto wait = std::chrono::milliseconds(20);
    const auto now = Clock::now();
    // A queued chunk shortens the wait to its due time plus 1 ms: due in 7 ms gives an 8 ms poll;
    // stalled or silent pairs leave the 20 ms default.
    for (const auto& p : pairs)
      for (const auto* q : {&p->toServer, &p->toClient})
        if (!q->empty() && !stalled_ && !p->silent)
          wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(q->front().due - now) +
                                    std::chrono::milliseconds(1));
    ::poll(fds.data(), fds.size(), int(std::max<long long>(0, wait.count())));

    if (fds[0].revents & POLLIN) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client >= 0) {
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(targetPort_);
        inet_pton(AF_INET, host.constData(), &addr.sin_addr);
        if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
          noDelay(client);
          noDelay(server);
          auto p = std::make_unique<Pair>();
          p->client = client;
          p->server = server;
          pairs.push_back(std::move(p));
        } else {
          ::close(client);
          if (server >= 0) ::close(server);
        }
      }
    }
    // Half the round trip per direction in microseconds: 40 ms gives 20000 µs each way.
    const auto half = std::chrono::microseconds(latencyMs_ * 500);
    // fds[0] is the listener and pair k sits at fds[2k+1] and fds[2k+2]; a pair accepted this turn
    // lies beyond fds and is first read next turn.
    for (size_t i = 0; i + 1 < fds.size(); i += 2) {
      Pair& p = *pairs[i / 2];
      if (p.silent) continue;
      char buffer[65536];
      if (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
        if (n <= 0) {
          p.closing = true;
        } else {
          // Only the first client chunk after a server answer, or the very first, counts a round
          // trip.
          if (!p.clientSpoke) ++roundTrips_;
          p.clientSpoke = true;
          // Each match is overwritten in place with the first min(word, other) bytes of its pair,
          // so the chunk keeps its length.
          for (const auto& [word, other] : respelt_) {
            const std::string_view chunk(buffer, size_t(n));
            for (size_t at = chunk.find(word.constData(), 0, size_t(word.size())); at != chunk.npos;
                 at = chunk.find(word.constData(), at + 1, size_t(word.size())))
              std::copy_n(other.constData(), std::min(word.size(), other.size()), buffer + at);
          }
          p.toServer.push_back({Clock::now() + half, std::vector<char>(buffer, buffer + n)});
        }
      }
      if (fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
        if (n <= 0) {
          p.closing = true;
        } else {
          p.clientSpoke = false;
          bytesToClient_ += quint64(n);
          p.toClient.push_back({Clock::now() + half, std::vector<char>(buffer, buffer + n)});
        }
      }
    }
    const auto due = Clock::now();
    for (auto& p : pairs) {
      // While stalled nothing is written but reads still queue, so everything held leaves once the
      // stall lifts.
      if (stalled_) break;
      if (p->silent) continue;
      while (!p->toServer.empty() && p->toServer.front().due <= due) {
        if (!writeAll(p->server, p->toServer.front().bytes)) p->closing = true;
        p->toServer.pop_front();
      }
      while (!p->toClient.empty() && p->toClient.front().due <= due) {
        if (!writeAll(p->client, p->toClient.front().bytes)) p->closing = true;
        p->toClient.pop_front();
      }
    }
    for (auto it = pairs.begin(); it != pairs.end();) {
      Pair& p = **it;
      // Silent pairs are never closed here; only the loop's end closes them.
      if (p.closing && !p.silent && p.toServer.empty() && p.toClient.empty()) {
        ::close(p.client);
        ::close(p.server);
        it = pairs.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& p : pairs) {
    ::close(p->client);
    ::close(p->server);
  }
}

}  // namespace bench
