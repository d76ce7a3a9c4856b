/*
 * Runs a small HTTP server on one thread that polls, accepts, reads, records, calls the handler
 * and closes, one connection after another. The constructor opens the socket and starts the
 * thread; the destructor raises the stop flag and joins it. Waits on sockets are cut into 20 ms
 * polls so that the flag is noticed soon. One mutex guards the handler and the recorded requests,
 * which tests reach from other threads.
 */
#include "tiny-server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "wait-for.h"

namespace {

// The stop flag of the server whose thread runs here, so that a handler's hold on a connection
// ends with the server.
thread_local const std::atomic<bool> *t_server_stopping = nullptr;

} // namespace

bool SendAll(int fd, const std::string &bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += (size_t)n;
    }
    return true;
}

void WaitForClientToClose(int fd, const char *file, int line) {
    char c;
    WaitWatch watch("the client to close its connection", file, line);
    // Off the server's thread the flag pointer is null, and only the client or the watch ends the
    // wait.
    while (t_server_stopping == nullptr || !t_server_stopping->load()) {
        struct pollfd entry = {fd, POLLIN, 0};
        // Bytes that still arrive are read and dropped one at a time; 0 (closed) or an error ends
        // the wait.
        if (poll(&entry, 1, 20) > 0 && recv(fd, &c, 1, 0) <= 0)
            return;
        if (watch.Tripped())
            return;
    }
}

std::string HttpReply(const std::string &status_line, const std::string &headers,
                      const std::string &body) {
    return status_line + "\r\n" + headers + "\r\n" + body;
}

std::string HttpOk(const std::string &body) {
    return HttpReply("HTTP/1.0 200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n",
                     body);
}

TinyServer::TinyServer(const char *address) : address_(address) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    inet_pton(AF_INET, address, &where.sin_addr);
    where.sin_port = 0;
    ok_ = bind(listen_fd_, (sockaddr *)&where, sizeof(where)) == 0 && listen(listen_fd_, 8) == 0;
    socklen_t size = sizeof(where);
    // Binding to port 0 lets the system choose a free port, so the real number has to be read back
    // for Url.
    getsockname(listen_fd_, (sockaddr *)&where, &size);
    port_ = ntohs(where.sin_port);
    thread_ = std::thread([this] { Run(); });
}

TinyServer::~TinyServer() {
    // The order matters: the flag lets Run leave its loop, and the socket is closed only once the
    // thread no longer polls it.
    stop_ = true;
    thread_.join();
    close(listen_fd_);
}

std::string TinyServer::Url(const std::string &path) const {
    return "http://" + address_ + ":" + std::to_string(port_) + path;
}

void TinyServer::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> guard(lock_);
    handler_ = std::move(handler);
}

void TinyServer::SetReply(const std::string &reply) {
    SetHandler([reply](int fd, const std::string &) { SendAll(fd, reply); });
}

std::vector<std::string> TinyServer::Requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

std::vector<std::string> TinyServer::RequestLines() const {
    std::vector<std::string> lines;
    // Works on a copy of the list, so the lock is not held here. A request without CRLF is
    // returned whole.
    for (const std::string &request : Requests())
        lines.push_back(request.substr(0, request.find("\r\n")));
    return lines;
}

bool TinyServer::WaitForRequests(size_t count, const char *file, int line) const {
    return WaitFor(
        std::to_string(count) + " requests at the test server",
        [this, count] { return Requests().size() >= count; }, file, line);
}

void TinyServer::Run() {
    // Set before the loop, because ReadRequest dereferences this pointer without a null check.
    t_server_stopping = &stop_;
    while (!stop_) {
        struct pollfd entry = {listen_fd_, POLLIN, 0};
        if (poll(&entry, 1, 20) <= 0)
            continue;
        int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Counted before the request is read, so Connections() can be ahead of the number of
        // requests.
        connections_++;
        std::string request = ReadRequest(fd, read_body_);
        Handler handler;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Recorded before the handler runs, so WaitForRequests can return while the reply is
            // still to be sent. An incomplete request is recorded as well.
            requests_.push_back(request);
            handler = handler_;
        }
        // Calls a copy with the lock released: a handler may call Requests or SetHandler without
        // deadlock, and a slow one does not block the test.
        if (handler)
            handler(fd, request);
        close(fd);
    }
}

std::string TinyServer::ReadRequest(int fd, bool read_body) {
    std::string request;
    size_t body_wanted = 0;
    size_t header_end = std::string::npos;
    char buffer[4096];
    WaitWatch watch("the client's whole request", __FILE__, __LINE__);
    for (;;) {
        // Checked before polling, so a complete request does not wait for more bytes. With a
        // header of 60 bytes and Content-Length 5 it returns once 65 are in.
        if (header_end != std::string::npos && request.size() >= header_end + body_wanted)
            return request;
        struct pollfd entry = {fd, POLLIN, 0};
        int ready = poll(&entry, 1, 20);
        if (ready < 0 || t_server_stopping->load() || watch.Tripped())
            return request;
        if (ready == 0)
            continue;
        ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return request;
        request.append(buffer, (size_t)n);
        if (header_end == std::string::npos) {
            // Searches all the text so far, since the blank line can be split between two reads.
            size_t end = request.find("\r\n\r\n");
            if (end != std::string::npos) {
                header_end = end + 4;
                size_t at = request.find("Content-Length: ");
                if (!read_body)
                    return request;
                // A match inside the body does not count. The name is matched in this exact
                // spelling, 16 characters with the blank; without it no body is awaited.
                if (at != std::string::npos && at < header_end)
                    body_wanted = (size_t)atoi(request.c_str() + at + 16);
            }
        }
    }
}
