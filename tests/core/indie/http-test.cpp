// test-labels: threads
#include "http.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core-state.h"
#include "file-system.h"
#include "recording-log.h"
#include "temp-tree.h"
#include "tiny-server.h"
#include "wait-for.h"

namespace {

// Builds the header block that follows the request line, in the exact field order the client
// sends. The tests compare whole requests as text, so a changed order, case or space here fails
// them. The blank line at the end is included, so a payload can be appended directly. The length
// is written even when it is 0, as for a GET.
std::string StandardHeader(const std::string &host, int body_length, const char *type) {
    return "Accept: */*\r\nUser-Agent: Mozilla/4.0\r\nContent-Length: " +
           std::to_string(body_length) + "\r\nAccept-Language: en-us\r\nHost: " + host +
           "\r\nContent-Type: " + type + "\r\n\r\n";
}

// Copies by length rather than up to the first 0, so a counted terminator or an embedded 0 stays
// visible to the comparison. A null buffer and an empty one both give "", so tests that must tell
// them apart look at data itself.
std::string Text(const KvBuffer &buffer) {
    return buffer.data != nullptr ? std::string(buffer.data, (size_t)buffer.length) : "";
}

// Gives each test a reset core, a fresh log that captures what the core reports, and two zeroed
// reply buffers. TearDown frees the buffers, whether or not the test filled them, and then the
// log.
class HttpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KVI_ResetState(nullptr);
        log = new RecordingLog();
        // TearDown passes both buffers to KV_FreeBuffer even if the test made no request, so they
        // must hold null pointers from the start.
        memset(&body, 0, sizeof(body));
        memset(&header, 0, sizeof(header));
    }
    void TearDown() override {
        KV_FreeBuffer(&body);
        KV_FreeBuffer(&header);
        delete log;
    }

    // Owned by the fixture: made in SetUp after the state reset, deleted in TearDown. The tests
    // count messages in it by kind (LOG, PRINT or POPUP) and text.
    RecordingLog *log = nullptr;
    KvBuffer body;
    KvBuffer header;
};

// Checks the whole request text for each method. An empty path is sent as "/", a doubled slash at
// the start of the path becomes one, the query string is kept, and a null content type is sent as
// application/octet-stream.
TEST_F(HttpTest, RequestsAreSentByteForByteInTheDocumentedShape) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    server.SetReply(HttpOk("pong"));
    struct Case {
        int type;
        std::string path; // after host:port
        const char *content_type;
        std::string payload;
        std::string request_line;
        const char *sent_type;
    } cases[] = {
        {KV_HTTP_GET, "", nullptr, "", "GET / HTTP/1.0\r\n", "application/octet-stream"},
        {KV_HTTP_GET, "/news?lang=en&id=7", nullptr, "", "GET /news?lang=en&id=7 HTTP/1.0\r\n",
         "application/octet-stream"},
        {KV_HTTP_POST, "//speech/ask", "text/xml", "<q>hello</q>", "POST /speech/ask HTTP/1.0\r\n",
         "text/xml"},
        {KV_HTTP_PUT, "/a", "text/plain", "x", "PUT /a HTTP/1.0\r\n", "text/plain"},
        {KV_HTTP_DELETE, "/a", nullptr, "", "DELETE /a HTTP/1.0\r\n", "application/octet-stream"},
    };
    for (const Case &c : cases) {
        // The buffer still holds the previous case's "pong"; freeing it releases that memory and
        // keeps an old reply from satisfying the checks below.
        KV_FreeBuffer(&body);
        std::string url = server.Url(c.path);
        int result = kv->HttpRequest(c.type, url.c_str(), c.content_type, c.payload.data(),
                                     (int)c.payload.size(), &body, nullptr);
        EXPECT_EQ(result, 200) << url;
        EXPECT_EQ(Text(body), "pong") << url;
        EXPECT_EQ(body.expected_length, 4) << url;
        ASSERT_NE(body.data, nullptr);
        // The terminator lies just past the counted bytes: "pong" has length 4 and data[4] is 0.
        // The header reply differs, since its length does count the 0.
        EXPECT_EQ(body.data[body.length], 0) << "a text reply reads as a C string";
        std::string expected = c.request_line +
                               StandardHeader("127.0.0.1", (int)c.payload.size(), c.sent_type) +
                               c.payload;
        EXPECT_EQ(server.Requests().back(), expected) << url;
    }
    // Starting the network is a side effect of the first real request. The test with unusable URLs
    // checks the opposite, that they leave it unstarted.
    EXPECT_TRUE(KVI_IsNetStarted());
}

// The reply announces 1234 bytes but sends none. For HEAD that is a success: the announced size
// ends up in expected_length, length stays 0, and the mismatch popup that a short GET body causes
// must not appear.
TEST_F(HttpTest, HeadReadsNoBodyAndHeaderReplyHoldsTheReplyHeader) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    std::string reply_header = "HTTP/1.0 200 OK\r\nContent-Length: 1234\r\n\r\n";
    server.SetReply(reply_header);
    std::string url = server.Url("/big.bin");
    EXPECT_EQ(
        KVI_HttpRequest(KV_HTTP_HEAD, url.c_str(), nullptr, nullptr, 0, &header, &body, nullptr),
        200);
    EXPECT_EQ(body.length, 0);
    EXPECT_EQ(body.expected_length, 1234);
    // The header reply counts the 0 that ends the header text.
    EXPECT_EQ(Text(header), reply_header + std::string(1, '\0'));
    EXPECT_EQ(log->Texts(RecordingLog::POPUP).size(), 0u);
    // 23 characters cover the request line up to and including its carriage return, so nothing can
    // be hidden after the version.
    EXPECT_EQ(server.Requests().back().substr(0, 23), "HEAD /big.bin HTTP/1.0\r");
}

// In the raw form the client adds just the request line. The caller's header must therefore bring
// its own Content-Length and closing blank line, and none of the standard fields are mixed in.
TEST_F(HttpTest, RawRequestSendsTheCallersHeaderAsGiven) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    server.SetReply(HttpOk("raw"));
    std::string url = server.Url("/r");
    // The length lets the server wait for the body, which may come in a later packet.
    const char custom[] = "X-Custom: 1\r\nContent-Length: 4\r\n\r\n";
    EXPECT_EQ(kv->HttpRequestRaw(KV_HTTP_POST, url.c_str(), custom, (int)strlen(custom), "body", 4,
                                 &header, &body, nullptr),
              200);
    EXPECT_EQ(server.Requests().back(),
              "POST /r HTTP/1.0\r\nX-Custom: 1\r\nContent-Length: 4\r\n\r\nbody");
    EXPECT_EQ(Text(body), "raw");
}

// Feeds header texts straight to the parser, without a server. A status of 0 means the status line
// was not usable, a content length of -1 means none was given or it was not usable, and a null
// location means there was no such field.
TEST_F(HttpTest, SuccessIsReadFromTheStatusLineOnly) {
    // The edges covered: a status of four digits is refused rather than cut to 200, and a status
    // without a reason phrase is accepted. Field names match in any case, and spaces around a
    // location are dropped. A length that is negative or too large for an int counts as none, and
    // of two lengths the first wins (7, not 9).
    struct Case {
        const char *header;
        int status;
        int content_length;
        const char *location; // null: none
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\n", 200, 12, nullptr},
        {"HTTP/1.1 200\r\n\r\n", 200, -1, nullptr},
        {"HTTP/1.0 404 Not Found\r\nX-Note: not 200 \r\n\r\n", 404, -1, nullptr},
        {"HTTP/1.0 2000 OK\r\n\r\n", 0, -1, nullptr},
        {"XTTP/1.0 200 OK\r\n\r\n", 0, -1, nullptr},
        {"garbage 200 here\r\n\r\n", 0, -1, nullptr},
        {"HTTP/1.0 302 Found\r\nlocation:   http://b/x \r\n\r\n", 302, -1, "http://b/x"},
        {"HTTP/1.0 200 OK\r\ncontent-length: 99999999999\r\n\r\n", 200, -1, nullptr},
        {"HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\n", 200, -1, nullptr},
        {"HTTP/1.0 200 OK\r\nContent-Length: 7\r\nContent-Length: 9\r\n\r\n", 200, 7, nullptr},
        {"", 0, -1, nullptr},
    };
    for (const Case &c : cases) {
        KvHttpReplyInfo info;
        // The length passed includes the terminating 0, as in the header reply buffer, so the
        // empty text is parsed as one byte.
        KVI_ParseHttpHeader(c.header, (int)strlen(c.header) + 1, &info);
        EXPECT_EQ(info.status, c.status) << c.header;
        EXPECT_EQ(info.content_length, c.content_length) << c.header;
        // EXPECT_STREQ could not express an absent field as clearly, so a missing location is
        // checked as null and a present one by its text.
        if (c.location == nullptr)
            EXPECT_TRUE(info.location.IsNull()) << c.header;
        else
            EXPECT_STREQ(info.location.Get(), c.location) << c.header;
    }
}

// A status other than success gives KV_HTTP_BAD_REPLY, not the status number, and the text "gone"
// is not delivered. The caller gets the header in the body buffer instead and can find the 404
// there.
TEST_F(HttpTest, ANonSuccessReplyLeavesItsHeaderInTheBodyReply) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    // " 200 " appears in the reply, but not as its status.
    server.SetReply(HttpReply("HTTP/1.0 404 Not Found", "X-Note: not 200 here\r\n", "gone"));
    std::string url = server.Url("/missing");
    EXPECT_EQ(
        KVI_HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &header, &body, nullptr),
        KV_HTTP_BAD_REPLY);
    std::string expected = "HTTP/1.0 404 Not Found\r\nX-Note: not 200 here\r\n\r\n";
    // Both buffers count the terminator of the header text, so the expected string needs a 0 as
    // its last character.
    expected += '\0';
    EXPECT_EQ(Text(body), expected);
    // The two lengths agree, so the header left in the body buffer does not look like a partly
    // received body.
    EXPECT_EQ(body.expected_length, body.length);
    EXPECT_EQ(Text(header), expected);
    EXPECT_EQ(log->CountContaining(RecordingLog::LOG, "Unexpected HTTP header received: "
                                                      "'HTTP/1.0 404 Not Found"),
              1);
}

TEST_F(HttpTest, RedirectToAnotherHostChangesTheHostLine) {
    TinyServer target("127.0.0.2");
    if (!target.ok())
        GTEST_SKIP() << "127.0.0.2 cannot be bound here";
    TinyServer origin;
    ASSERT_TRUE(origin.ok());
    target.SetReply(HttpOk("moved body"));
    origin.SetReply(
        HttpReply("HTTP/1.0 302 Found", "Location: " + target.Url("/new/place?q=1") + "\r\n", ""));
    std::string url = origin.Url("/old");
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_POST, url.c_str(), "text/plain", "data", 4, &body, nullptr),
              200);
    EXPECT_EQ(Text(body), "moved body");
    ASSERT_EQ(target.Requests().size(), 1u);
    EXPECT_EQ(target.Requests()[0], "POST /new/place?q=1 HTTP/1.0\r\n" +
                                        StandardHeader("127.0.0.2", 4, "text/plain") + "data");
    EXPECT_EQ(
        log->Count(RecordingLog::LOG, "Forwarding to '" + target.Url("/new/place?q=1") + "'..\n"),
        1);
}

// 301, 302, 303 and 307 are followed. 300 and 308 are treated like any other unsuccessful status
// although they carry a usable Location, so the result is KV_HTTP_BAD_REPLY.
TEST_F(HttpTest, EachRedirectStatusIsFollowedAndOthersAreNot) {
    TinyServer target;
    ASSERT_TRUE(target.ok());
    target.SetReply(HttpOk("end"));
    struct Case {
        const char *status_line;
        int result;
    } cases[] = {
        {"HTTP/1.0 301 Moved Permanently", 200},
        {"HTTP/1.0 302 Found", 200},
        {"HTTP/1.0 303 See Other", 200},
        {"HTTP/1.0 307 Temporary Redirect", 200},
        {"HTTP/1.0 308 Permanent Redirect", KV_HTTP_BAD_REPLY},
        {"HTTP/1.0 300 Multiple Choices", KV_HTTP_BAD_REPLY},
    };
    for (const Case &c : cases) {
        // A new origin per case, while the target is shared: the outcome 200 can come from the
        // target alone, since the origin never answers with success.
        TinyServer origin;
        ASSERT_TRUE(origin.ok());
        origin.SetReply(HttpReply(c.status_line, "Location: " + target.Url("/end") + "\r\n", ""));
        KV_FreeBuffer(&body);
        std::string url = origin.Url("/start");
        EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr),
                  c.result)
            << c.status_line;
    }
}

// The server redirects to itself. The first request plus five followed redirects make six
// requests; the sixth redirect reply is not followed, and its header is left in the body buffer as
// for other unsuccessful replies.
TEST_F(HttpTest, ARedirectLoopEndsAfterFiveFollowedRedirects) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    std::string url = server.Url("/loop");
    server.SetReply(HttpReply("HTTP/1.0 302 Found", "Location: " + url + "\r\n", ""));
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr),
              KV_HTTP_BAD_REPLY);
    EXPECT_EQ(server.Requests().size(), (size_t)KV_HTTP_MAX_REDIRECTS + 1);
    EXPECT_EQ(Text(body).substr(0, 18), "HTTP/1.0 302 Found");
    EXPECT_EQ(log->CountContaining(RecordingLog::LOG, "Forwarding to"), KV_HTTP_MAX_REDIRECTS);
    EXPECT_EQ(log->CountContaining(RecordingLog::LOG, "redirects more than 5 times"), 1);
}

TEST_F(HttpTest, RelativeAndSecureRedirectsAreNotFollowed) {
    for (const char *location : {"/elsewhere", "https://127.0.0.1/x"}) {
        TinyServer server;
        ASSERT_TRUE(server.ok());
        server.SetReply(
            HttpReply("HTTP/1.0 301 Moved", std::string("Location: ") + location + "\r\n", ""));
        std::string url = server.Url("/a");
        KV_FreeBuffer(&body);
        EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr),
                  KV_HTTP_BAD_URL)
            << location;
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST_F(HttpTest, UrlsThatCannotBeRequestedGiveMinusOneWithoutNetwork) {
    std::string long_path = "http://127.0.0.1/" + std::string(KV_HTTP_MAX_URL_PART, 'p');
    const char *urls[] = {
        nullptr,
        "https://127.0.0.1/secure",
        "ftp://127.0.0.1/x",
        "HTTP://127.0.0.1/x",
        "127.0.0.1/x",
        long_path.c_str(),
        "http://127.0.0.1/a\r\nX-Injected: 1",
        "http://127.0.0.1/a b\x01",
        "http://127.0.0.1:0/x",
        "http://127.0.0.1:70000/x",
        "http://127.0.0.1:8o/x",
    };
    for (const char *url : urls) {
        KV_FreeBuffer(&body);
        EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url, nullptr, nullptr, 0, &body, nullptr),
                  KV_HTTP_BAD_URL)
            << (url ? url : "(null)");
        EXPECT_EQ(body.data, nullptr);
    }
    // Checked before the request below, which passes the URL check with an empty host and gets as
    // far as locating it. That is why it has a different result and a log line.
    EXPECT_FALSE(KVI_IsNetStarted());
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, "http:///x", nullptr, nullptr, 0, &body, nullptr),
              KV_HTTP_HOST_NOT_FOUND);
    EXPECT_EQ(log->Count(RecordingLog::LOG, "Unable to locate host ''\n"), 1);
}

// A type the client does not know is reported as a popup that names both the number and the URL,
// besides its own result code. Nothing has to listen on the address for this.
TEST_F(HttpTest, UnknownRequestTypeIsAPopup) {
    EXPECT_EQ(kv->HttpRequest(6, "http://127.0.0.1/x", nullptr, nullptr, 0, &body, nullptr),
              KV_HTTP_UNKNOWN_TYPE);
    EXPECT_EQ(log->Count(RecordingLog::POPUP,
                         "Unknown http request type (#6) for url 'http://127.0.0.1/x'"),
              1);
}

TEST_F(HttpTest, RefusedConnectionGivesMinusSix) {
    // Declared outside the block because it outlives the server. The block's end destroys the
    // server, which leaves a port number that was just in use but has no listener, so a connect is
    // refused at once instead of timing out.
    int port;
    {
        TinyServer gone;
        ASSERT_TRUE(gone.ok());
        port = gone.port();
    }
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr),
              KV_HTTP_CONNECT_FAILED);
    EXPECT_EQ(log->Count(RecordingLog::LOG, "Connect to '127.0.0.1' failed.\n"), 1);
}

// A listening socket that never accepts: once its queue is full the kernel drops further
// connection attempts, so a connect neither succeeds nor fails until it is given up.
class FullQueue {
  public:
    FullQueue() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port is left 0, so the kernel picks a free one at bind.
        sockaddr_in where = {};
        where.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
        bind(fd_, (sockaddr *)&where, sizeof(where));
        // With a backlog of 0 a single established connection is enough to fill the queue.
        listen(fd_, 0);
        socklen_t size = sizeof(where);
        // Reads back the chosen port into the same address, which is then used both for the URL
        // and for the filling connection below.
        getsockname(fd_, (sockaddr *)&where, &size);
        port_ = ntohs(where.sin_port);
        // The first connection fills the queue once it is established.
        int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // The socket is non-blocking, so connect returns at once and poll waits at most 2000 ms
        // for the connection to be made.
        connect(c, (sockaddr *)&where, sizeof(where));
        fillers_.push_back(c);
        struct pollfd entry = {c, POLLOUT, 0};
        filled_ = poll(&entry, 1, 2000) == 1;
    }
    // Must be true before a test relies on the queue. If the filling connection was not made in
    // time, a later connect could still be accepted into the queue and succeed.
    bool filled() const { return filled_; }
    ~FullQueue() {
        for (int c : fillers_)
            close(c);
        close(fd_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x"; }

  private:
    int fd_;
    int port_ = 0;
    bool filled_ = false;
    // Kept open until the destructor, because the connection has to go on occupying the queue.
    std::vector<int> fillers_;
};

// Three ways to end a connection attempt that gets no answer: a short time-out, a longer one, and
// the cancel word. The first two report KV_HTTP_CONNECT_FAILED, the third KV_HTTP_CANCELLED.
TEST_F(HttpTest, AConnectionThatIsNeverMadeTimesOutOrIsCancelled) {
    FullQueue queue;
    ASSERT_TRUE(queue.filled());
    std::string url = queue.Url();
    // The time-out given, not the default: five times as long a one, in the same run, takes at
    // least twice as long.
    std::chrono::steady_clock::duration took[2];
    const int timeouts_ms[2] = {300, 1500};
    for (int i = 0; i < 2; i++) {
        // The first argument bounds the wait for the connection, the second the wait for reply
        // bytes, which is not reached here.
        KVI_SetHttpTimeouts(timeouts_ms[i], 300);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr),
                  KV_HTTP_CONNECT_FAILED);
        took[i] = std::chrono::steady_clock::now() - start;
        // 50 ms of slack allows for clock and poll granularity: the 300 ms run must last at least
        // 250 ms.
        EXPECT_GE(took[i], std::chrono::milliseconds(timeouts_ms[i] - 50));
    }
    // The ratio, not an upper bound in milliseconds, shows that the setting is used. A fixed
    // time-out would make both runs last about as long as each other, and a slow machine has room:
    // 1500 ms still passes if the first run took 750.
    EXPECT_GE(took[1], 2 * took[0]);
    EXPECT_EQ(log->Count(RecordingLog::LOG, "Connect to '127.0.0.1' failed.\n"), 2);

    // The cancel word is watched while the connection is awaited: the time-out and the deadline,
    // as long as the hang guard, never come.
    const int guard_ms = (int)HangGuard().count();
    KVI_SetHttpTimeouts(guard_ms, 300);
    KVI_SetHttpDeadline(guard_ms);
    std::atomic<int> cancel{0};
    // The delay gives the request time to be waiting in its connect when the word is set. The
    // thread holds a reference to cancel, so it is joined before that variable goes out of scope.
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = 1;
    });
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, &cancel),
              KV_HTTP_CANCELLED);
    canceller.join();
    KVI_SetHttpDeadline(0);
}

TEST_F(HttpTest, CancelFlagOfOneStopsBeforeAnythingIsSent) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    server.SetReply(HttpOk("x"));
    std::string url = server.Url("/c");
    std::atomic<int> cancel{1};
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, &cancel),
              KV_HTTP_CANCELLED);
    // The raw call is checked separately, as callers can enter there without passing through
    // HttpRequest.
    EXPECT_EQ(
        KVI_HttpRequestRaw(KV_HTTP_GET, url.c_str(), "", 0, nullptr, 0, &header, &body, &cancel),
        KV_HTTP_CANCELLED);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // a connection would be seen now
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(body.data, nullptr);
    // Only the value 1 cancels.
    cancel = 2;
    // This request goes through and makes the one connection counted at the end of the test, so
    // the shutdown case after it must add none.
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, &cancel), 200);
    // So does a shutdown of the core.
    KV_FreeBuffer(&body);
    // The quit flag works without a cancel word: the request passes null and is still reported as
    // cancelled.
    kv_state.quit_requested = true;
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr),
              KV_HTTP_CANCELLED);
    kv_state.quit_requested = false;
    EXPECT_EQ(server.Connections(), 1);
}

TEST_F(HttpTest, CancellingWhileTheServerIsSilentEndsTheWait) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    std::atomic<int> cancel{0};
    // Runs on the server's side once the request has arrived, so the word is set when the client
    // has finished sending and is waiting for the reply. The handler then holds the connection
    // open without a byte, leaving cancellation as the only thing that can end the wait.
    server.SetHandler([&cancel](int fd, const std::string &) {
        cancel = 1; // another thread gives up on the request while it waits
        WaitForClientToClose(fd);
    });
    std::string url = server.Url("/slow");
    // The time-out and the deadline, as long as the hang guard, never come.
    const int guard_ms = (int)HangGuard().count();
    KVI_SetHttpTimeouts(0, guard_ms);
    KVI_SetHttpDeadline(guard_ms);
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, &cancel),
              KV_HTTP_CANCELLED);
    KVI_SetHttpDeadline(0);
    EXPECT_EQ(body.data, nullptr);
}

// Silence counts as a bad reply, both before the header and inside the body. The lower bound of
// 150 ms against a time-out of 200 shows that the client did wait.
TEST_F(HttpTest, ASilentServerTimesOut) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    server.SetHandler([](int fd, const std::string &) { WaitForClientToClose(fd); });
    KVI_SetHttpTimeouts(0, 200);
    std::string url = server.Url("/never");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr),
              KV_HTTP_BAD_REPLY);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    // The time-out given, not the default, as the log names it.
    EXPECT_EQ(log->Count(RecordingLog::LOG,
                         "KVI_HttpRequestRaw: no reply from '" + url + "' in 200 ms.\n"),
              1);

    // A body that stalls halfway times out the same way.
    server.SetHandler([](int fd, const std::string &) {
        SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nhalf");
        WaitForClientToClose(fd);
    });
    KV_FreeBuffer(&body);
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr),
              KV_HTTP_BAD_REPLY);
    // The four bytes received are thrown away after a stall. A server that closes the connection
    // early is treated differently: there the short body is delivered with status 200.
    EXPECT_EQ(body.data, nullptr);
}

// A server may keep the connection open after the reply; a body that holds every announced byte
// is whole then, not a stalled transfer.
TEST_F(HttpTest, ABodyThatHasFullyArrivedIsASuccessEvenIfTheServerThenStalls) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    KVI_SetHttpTimeouts(0, 300);
    std::string url = server.Url("/kept-open");
    // The announced length decides where the body ends. Bytes after it are dropped ("hello" out of
    // "hellotrailing"), an announced 0 is complete as soon as the header is in, and 5000 bytes
    // have to be gathered over several receives.
    struct Case {
        const char *what;
        std::string reply;
        std::string body;
    } cases[] = {
        {"exact length", HttpOk("hello"), "hello"},
        {"more bytes than announced", HttpOk("hello") + "trailing", "hello"},
        {"empty body", HttpOk(""), ""},
        {"a body larger than a receive", HttpOk(std::string(5000, 'b')), std::string(5000, 'b')},
    };
    for (const Case &c : cases) {
        // Captured by value, so the handler owns its text and does not depend on the loop's
        // reference.
        std::string reply = c.reply;
        server.SetHandler([reply](int fd, const std::string &) {
            SendAll(fd, reply);
            WaitForClientToClose(fd);
        });
        KV_FreeBuffer(&body);
        EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr),
                  200)
            << c.what;
        EXPECT_EQ(Text(body), c.body) << c.what;
        EXPECT_EQ(body.expected_length, (int)c.body.size()) << c.what;
    }
    EXPECT_EQ(log->CountContaining(RecordingLog::LOG, "stalled"), 0);
    EXPECT_EQ(log->CountContaining(RecordingLog::POPUP, "Content length"), 0);
}

// Sends the bytes one at a time, a little apart, until they run out or the client goes away.
TinyServer::Handler Drip(const std::string &bytes) {
    return [bytes](int fd, const std::string &) {
        for (char c : bytes) {
            if (!SendAll(fd, std::string(1, c)))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
}

// The silence time-out never fires for a server that sends a byte now and then, so every request
// also has a deadline for the whole of it.
TEST_F(HttpTest, ARequestIsGivenUpAtItsDeadlineHoweverSteadilyTheServerDrips) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    // The gap of 20 ms is far below the 2000 ms of silence allowed, so that time-out keeps
    // starting over. The deadline of 400 ms is what ends the request, after some 20 bytes at most.
    KVI_SetHttpTimeouts(0, 2000);
    KVI_SetHttpDeadline(400);
    std::string url = server.Url("/drip");
    struct Case {
        const char *what;
        TinyServer::Handler handler;
    } cases[] = {
        {"header", Drip("HTTP/1.0 200 OK\r\nX-Filler: " + std::string(500, 'f') + "\r\n\r\n")},
        {"body", [](int fd, const std::string &request) {
             // The header goes out in one piece, so the deadline falls while the body is being
             // read rather than the header.
             SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 500\r\n\r\n");
             Drip(std::string(500, 'b'))(fd, request);
         }},
    };
    for (const Case &c : cases) {
        server.SetHandler(c.handler);
        // Both cases use the same URL and expect the same message, so without clearing the log the
        // second case would count two.
        log->Clear();
        KV_FreeBuffer(&body);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr),
                  KV_HTTP_BAD_REPLY)
            << c.what;
        // Given up at the deadline (the log says so), long before the drip would end.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350))
            << c.what;
        EXPECT_EQ(body.data, nullptr) << c.what;
        EXPECT_EQ(log->Count(RecordingLog::LOG, "KVI_HttpRequestRaw: '" + url +
                                                    "' was not done within 400 ms; given up.\n"),
                  1)
            << c.what;
    }

    // A connection that is never made counts against the same deadline.
    FullQueue queue;
    ASSERT_TRUE(queue.filled());
    // Both waits are longer than the 400 ms deadline, which leaves the deadline as the cause of
    // the failure. The result is KV_HTTP_CONNECT_FAILED, since no connection was made.
    KVI_SetHttpTimeouts(10000, 2000);
    std::string never = queue.Url();
    log->Clear();
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, never.c_str(), nullptr, nullptr, 0, &body, nullptr),
              KV_HTTP_CONNECT_FAILED);
    EXPECT_EQ(log->Count(RecordingLog::LOG, "KVI_HttpRequestRaw: '" + never +
                                                "' was not done within 400 ms; given up.\n"),
              1);
    KVI_SetHttpDeadline(0);
}

TEST_F(HttpTest, AnEndlessHeaderIsRefused) {
    // Before the server: its thread may still be sending when the test body ends.
    std::atomic<size_t> sent{0};
    TinyServer server;
    ASSERT_TRUE(server.ok());
    server.SetHandler([&sent](int fd, const std::string &) {
        std::string line = "X-Filler: " + std::string(100, 'f') + "\r\n";
        if (!SendAll(fd, "HTTP/1.0 200 OK\r\n"))
            return;
        // The 4 MiB cap ends the loop even if the client kept reading. Each line is 112 bytes, so
        // a client with a limit of 16384 bytes has seen too much after about 147 lines, and its
        // closing of the connection makes SendAll fail.
        while (sent < 4 * 1024 * 1024 && SendAll(fd, line))
            sent += line.size();
    });
    std::string url = server.Url("/endless");
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr),
              KV_HTTP_BAD_REPLY);
    EXPECT_EQ(body.data, nullptr);
    EXPECT_EQ(log->CountContaining(RecordingLog::LOG, "goes on past 16384 bytes"), 1);
}

// An orderly close before the announced end is still a 200: the caller gets the 10 bytes that came
// and can see from expected_length, 100, that the body is short. The popup reports the mismatch,
// and callers that need whole files must compare the lengths themselves.
TEST_F(HttpTest, APeerClosingEarlyGivesAShortBodyAndAPopup) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    server.SetReply("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
    std::string url = server.Url("/short");
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr), 200);
    EXPECT_EQ(Text(body), "0123456789");
    EXPECT_EQ(body.expected_length, 100);
    EXPECT_EQ(log->Count(RecordingLog::POPUP, "Content length (100 bytes) doesn't match actually "
                                              "received bytes (10 bytes)."),
              1);

    // Closing before any header at all is a reply without a status.
    server.SetHandler([](int, const std::string &) {});
    KV_FreeBuffer(&body);
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr),
              KV_HTTP_BAD_REPLY);
}

// Sends the bytes, then drops the connection with a reset instead of an orderly close.
TinyServer::Handler ReplyThenReset(const std::string &bytes) {
    return [bytes](int fd, const std::string &) {
        SendAll(fd, bytes);
        // Lingering switched on with a time of zero makes the later close send a reset. The option
        // has to be set before the connection is closed, which happens after the handler returns.
        struct linger hard = {1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    };
}

// Without a Content-Length only an orderly close ends a body; a reset means it was cut off.
TEST_F(HttpTest, AConnectionResetInsideTheBodyIsAFailedTransfer) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    std::string url = server.Url("/data");
    // The same 3000 bytes and the same reset give opposite results. Without a length nothing
    // proves that the body was complete, so it is discarded; with one, the body is whole once the
    // last announced byte is in, and what happens to the connection afterwards does not matter.
    struct Case {
        const char *what;
        std::string reply;
        int result;
        std::string body;
    } cases[] = {
        {"no length", "HTTP/1.0 200 OK\r\n\r\n" + std::string(3000, 'r'), KV_HTTP_BAD_REPLY, ""},
        {"all announced bytes in", HttpOk(std::string(3000, 'r')), 200, std::string(3000, 'r')},
    };
    for (const Case &c : cases) {
        server.SetHandler(ReplyThenReset(c.reply));
        KV_FreeBuffer(&body);
        EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr),
                  c.result)
            << c.what;
        EXPECT_EQ(Text(body), c.body) << c.what;
    }
}

// The limit is inclusive: 1001 bytes are refused and 1000 are accepted. A refused body leaves no
// partial data behind.
TEST_F(HttpTest, BodiesAboveTheLimitAreRefused) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    KVI_SetHttpBodyLimit(1000);
    std::string url = server.Url("/big");
    // Without a Content-Length the limit is found while reading; with one it is found at once.
    server.SetReply("HTTP/1.0 200 OK\r\n\r\n" + std::string(5000, 'b'));
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr),
              KV_HTTP_BAD_REPLY);
    EXPECT_EQ(body.data, nullptr);
    server.SetReply(HttpOk(std::string(1001, 'b')));
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr),
              KV_HTTP_BAD_REPLY);
    EXPECT_EQ(log->CountContaining(RecordingLog::LOG, "more than the 1000 accepted"), 1);
    server.SetReply(HttpOk(std::string(1000, 'b')));
    EXPECT_EQ(kv->HttpRequest(KV_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &body, nullptr), 200);
    EXPECT_EQ(body.length, 1000);
    // 0 does not mean a limit of nothing; it brings back the default, as the getter confirms.
    KVI_SetHttpBodyLimit(0);
    EXPECT_EQ(KVI_GetHttpBodyLimit(), KV_HTTP_DEFAULT_BODY_LIMIT);
}

TEST_F(HttpTest, APeerThatStopsReadingDoesNotKillTheProgram) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    // The server closes as soon as the request header is in; the rest of the body meets a closed
    // socket, which would raise SIGPIPE without MSG_NOSIGNAL and end this test process.
    server.SetReadBody(false);
    // Shuts down both directions, so the client's later sends fail.
    server.SetHandler([](int fd, const std::string &) { shutdown(fd, SHUT_RDWR); });
    // 8 MiB is meant to be far more than the socket buffers hold, so the client is still sending
    // when the connection goes away.
    std::string payload(8 * 1024 * 1024, 'p');
    std::string url = server.Url("/upload");
    int result = kv->HttpRequest(KV_HTTP_POST, url.c_str(), nullptr, payload.data(),
                                 (int)payload.size(), &body, nullptr);
    EXPECT_EQ(result, KV_HTTP_BAD_REPLY);
}

// Freeing clears the pointer and both lengths, which lets the fixture free a buffer again that a
// test has already freed. A size of 0 gives a null pointer rather than an empty allocation, and
// freeing a null buffer pointer is allowed.
TEST_F(HttpTest, BuffersAreCreatedAndFreedWhole) {
    KvBuffer made = kv->CreateBuffer(16);
    ASSERT_NE(made.data, nullptr);
    EXPECT_EQ(made.length, 16);
    EXPECT_EQ(made.expected_length, 16);
    kv->FreeBuffer(&made);
    EXPECT_EQ(made.data, nullptr);
    EXPECT_EQ(made.length, 0);
    EXPECT_EQ(made.expected_length, 0);
    KvBuffer none = kv->CreateBuffer(0);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.length, 0);
    kv->FreeBuffer(nullptr);
}

TEST_F(HttpTest, UrlHelpersNameHostsAndCacheFiles) {
    struct HostCase {
        const char *url;
        const char *host;
    } hosts[] = {
        {"http://example.com/a/b", "example.com"},
        {"http://example.com:8080/a", "example.com"},
        {"http://example.com", "example.com"},
        {"http://", ""},
        {nullptr, ""},
        {"http:/", ""},
    };
    for (const HostCase &c : hosts)
        EXPECT_STREQ(KVI_GetHostFromUrl(c.url).Get(), c.host) << (c.url ? c.url : "(null)");

    struct CacheCase {
        const char *url;
        const char *name;
    } names[] = {
        {"http://host/a/b.png", "cache://http__host_a_b.png"},
        {"http://host:8080/img?id=7&s=2", "cache://http__host8080_imgid7s2"},
        {"http://h/~u/%20x.-_", "cache://http__h_~u_%20x.-_"},
    };
    for (const CacheCase &c : names) {
        char out[260];
        ASSERT_TRUE(KVFS_GetCacheNameForUrl(c.url, out, (int)sizeof(out))) << c.url;
        EXPECT_STREQ(out, c.name);
    }
    // The name and its terminator must fit; one byte less fails and leaves nothing behind.
    const char *url = "http://host/a/b.png";
    // 26 characters and the terminator make 27: a size of 27 succeeds and 26 fails.
    int needed = (int)strlen("cache://http__host_a_b.png") + 1;
    char exact[64];
    EXPECT_TRUE(KVFS_GetCacheNameForUrl(url, exact, needed));
    char small[64] = "untouched";
    // On failure the output becomes an empty string, neither a shortened name nor the old content,
    // so a caller that ignores the result does not open some other file.
    EXPECT_FALSE(KVFS_GetCacheNameForUrl(url, small, needed - 1));
    EXPECT_STREQ(small, "");

    // The 0 at index 2 would stop a C string search; FindBytes has to go past it. " 200 " covers
    // indexes 5 to 9, so it is found within 11 bytes but not within 9, where its last space is cut
    // off.
    const char data[] = "ab\0cd 200 x";
    EXPECT_EQ(KVI_FindBytes(data, " 200 ", (int)sizeof(data) - 1), data + 5);
    EXPECT_EQ(KVI_FindBytes(data, " 200 ", 9), nullptr);
    EXPECT_EQ(KVI_FindBytes(data, "cd", (int)sizeof(data) - 1), data + 3);
}

// Adds a temporary directory tree and an HTTP file opener to the base fixture. The base set-up
// runs first because it resets the core state, and the tear-down goes in the opposite order.
class HttpOpenerTest : public HttpTest {
  protected:
    void SetUp() override {
        HttpTest::SetUp();
        tree = new TempTree();
        // The opener refuses every name while this is false, so it is set after the reset in the
        // base set-up.
        kv_state.initialized = true;
    }
    void TearDown() override {
        delete tree;
        HttpTest::TearDown();
    }

    // Gives the disk path of the cache file for a URL, so tests can look at it or plant one
    // without going through the opener. It uses the same naming function as the name check above.
    std::string CachePath(const std::string &url) {
        char name[260];
        EXPECT_TRUE(KVFS_GetCacheNameForUrl(url.c_str(), name, (int)sizeof(name)));
        return tree->UserPath("cache/" + std::string(name + 8));
    }

    // Takes over the file: it is closed here and must not be used afterwards. The result is cut to
    // the bytes really read, so a short read shows up as a wrong text instead of trailing zeros,
    // and a failed one as "".
    std::string ReadAndClose(kvFile *file) {
        std::string bytes(file->Size(), '\0');
        int got = file->Read(&bytes[0], (int)bytes.size());
        file->Close();
        bytes.resize(got > 0 ? (size_t)got : 0);
        return bytes;
    }

    TempTree *tree = nullptr;
    kvFileOpenerHTTP opener;
};

// The first Open downloads, stores the file and returns the cached copy; the second finds it and
// sends no request. Both files therefore carry the cache name, not the URL.
TEST_F(HttpOpenerTest, DownloadsOnceIntoTheCacheAndServesFromThere) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    server.SetReply(HttpOk("PNGDATA"));
    std::string url = server.Url("/a/b.png");
    kvFile *file = opener.Open(url.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string cache_name = "cache://http__127.0.0.1" + std::to_string(server.port()) + "_a_b.png";
    EXPECT_STREQ(file->Name(), cache_name.c_str());
    EXPECT_EQ(ReadAndClose(file), "PNGDATA");
    EXPECT_EQ(TempTree::Read(CachePath(url)), "PNGDATA");

    file = opener.Open(url.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->Name(), cache_name.c_str());
    EXPECT_EQ(ReadAndClose(file), "PNGDATA");
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(log->Count(RecordingLog::PRINT, "Doesn't exist in cache, starting download.."), 1);
    EXPECT_EQ(log->Count(RecordingLog::PRINT, "Done downloading 7 bytes for '" + url +
                                                  "'. Writing file to local cache."),
              1);
    // Counts the files the opener used internally too: with both returned files closed, none may
    // remain open.
    EXPECT_EQ(KVFS_GetNumFilesOpen(), 0);
}

// A failed download must give a null file and leave the cache without an entry, because a cut-off
// file stored once would be served from then on.
TEST_F(HttpOpenerTest, OnlyCompleteDownloadsAreKept) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    std::string url = server.Url("/img.png");
    struct Case {
        const char *what;
        std::string reply;
    } cases[] = {
        {"a cut-off body",
         "HTTP/1.0 200 OK\r\nContent-Length: 2048\r\n\r\n" + std::string(512, 'x')},
        {"a missing file", HttpReply("HTTP/1.0 404 Not Found", "", "")},
    };
    for (const Case &c : cases) {
        server.SetReply(c.reply);
        EXPECT_EQ(opener.Open(url.c_str(), "rb"), nullptr) << c.what;
        EXPECT_FALSE(TempTree::Exists(CachePath(url))) << c.what;
    }
    // 512 of 2048 bytes is the 25% of 2.0KB in the message. The request itself succeeded with 200,
    // so it is the opener that compares the two lengths and decides not to save.
    EXPECT_EQ(log->Count(RecordingLog::LOG, "Download for '" + url +
                                                "' not complete (25% of 2.0KB done). Not "
                                                "saving.\n"),
              1);
    // Counted before the reset case below, which fails for the same URL with the same result code.
    EXPECT_EQ(log->Count(RecordingLog::PRINT, "Failed to open '" + url + "': return code -3"), 1);
    // A reset cuts a body that has no length to be measured against.
    server.SetHandler(ReplyThenReset("HTTP/1.0 200 OK\r\n\r\n" + std::string(3000, 'x')));
    EXPECT_EQ(opener.Open(url.c_str(), "rb"), nullptr) << "a reset connection";
    EXPECT_FALSE(TempTree::Exists(CachePath(url))) << "a reset connection";
    // Nothing half-written is left beside the cache files either.
    std::vector<std::string> leftovers;
    // The iterator throws if the directory does not exist, so this also relies on the cache
    // directory being there after failed downloads.
    for (const auto &entry : std::filesystem::directory_iterator(tree->UserPath("cache")))
        leftovers.push_back(entry.path().filename().string());
    EXPECT_TRUE(leftovers.empty());
}

TEST_F(HttpOpenerTest, AnEmptyCacheFileIsDownloadedAgain) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    server.SetReply(HttpOk("fresh"));
    std::string url = server.Url("/e.txt");
    // Plants an empty file under the name the opener will look for. It counts as not cached, so
    // one request is made and the new content replaces it.
    ASSERT_TRUE(TempTree::Write(CachePath(url), ""));
    kvFile *file = opener.Open(url.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAndClose(file), "fresh");
    EXPECT_EQ(server.Requests().size(), 1u);
}

// The opener turns down writing, names that are not web URLs, and anything before initialisation.
// The connection count of 0 shows that each refusal comes before any network use, even for the URL
// a server is ready to answer.
TEST_F(HttpOpenerTest, ServesOnlyWebNamesForReadingAfterInitialisation) {
    TinyServer server;
    ASSERT_TRUE(server.ok());
    server.SetReply(HttpOk("x"));
    std::string url = server.Url("/x");
    EXPECT_EQ(opener.Open(url.c_str(), "wb"), nullptr);
    EXPECT_EQ(opener.Open("res://x", "rb"), nullptr);
    kv_state.initialized = false;
    EXPECT_EQ(opener.Open(url.c_str(), "rb"), nullptr);
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_FALSE(opener.UsesSearchPaths());
}

} // namespace
