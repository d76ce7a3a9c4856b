// A tiny HTTP server for tests on 127.0.0.1 (or another loopback address) and an ephemeral port,
// run by a thread of its own. It serves one connection at a time: it reads the request (header
// and Content-Length body), records it, hands the connection to the handler, then closes it.
// Handlers run on the server's thread; the records may be read from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Sends every byte; false when the peer is gone.
bool SendAll(int fd, const std::string &bytes);
// A handler's hold on its connection: blocks until the client closes its end, the server is
// being destroyed, or the hang guard passes (wait-for.h: the test then fails).
void WaitForClientToClose(int fd, const char *file = __builtin_FILE(), int line = __builtin_LINE());
// A whole reply: the status line, header lines (each ending in CRLF), the empty line, the body.
std::string HttpReply(const std::string &status_line, const std::string &headers,
                      const std::string &body);
// "HTTP/1.0 200 OK" with a Content-Length.
std::string HttpOk(const std::string &body);

class TinyServer {
  public:
    typedef std::function<void(int fd, const std::string &request)> Handler;

    explicit TinyServer(const char *address = "127.0.0.1");
    ~TinyServer();
    TinyServer(const TinyServer &) = delete;
    TinyServer &operator=(const TinyServer &) = delete;

    bool ok() const { return ok_; }
    int port() const { return port_; }
    // "http://<address>:<port><path>".
    std::string Url(const std::string &path) const;

    // The handler may still run on the server's thread until the server is destroyed: what it
    // captures by reference is declared before the server, so that it outlives it.
    void SetHandler(Handler handler);
    // Replies these bytes to every request.
    void SetReply(const std::string &reply);
    // Whether the server reads a request's body before handing the connection over.
    void SetReadBody(bool read_body) { read_body_ = read_body; }

    // Every request as received, in order.
    std::vector<std::string> Requests() const;
    // The request lines ("GET /?a=b HTTP/1.0"), without their CRLF.
    std::vector<std::string> RequestLines() const;
    int Connections() const { return connections_.load(); }
    // Waits until at least count requests are in (they come from other threads); false when the
    // hang guard passed first (wait-for.h: the test then fails).
    bool WaitForRequests(size_t count, const char *file = __builtin_FILE(),
                         int line = __builtin_LINE()) const;

  private:
    void Run();
    static std::string ReadRequest(int fd, bool read_body);

    std::string address_;
    int listen_fd_ = -1;
    int port_ = 0;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> read_body_{true};
    std::atomic<int> connections_{0};
    mutable std::mutex lock_;
    Handler handler_;
    std::vector<std::string> requests_;
    std::thread thread_;
};
