// The HTTP reply reader, fed through a socket pair: whatever the peer sends, the header stays
// within its cap, the body within the body limit, replies end with a 0 byte, and the result is
// 200 or -3.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz-files.h"
#include "http.h"

namespace {

const int kBodyLimit = 8192;
const size_t kMostSent = 64 * 1024;
static_assert(KV_HTTP_HEADER_LIMIT + kBodyLimit < (int)kMostSent, "the limits lie in what is sent");

void Fail(const char *what) {
    fprintf(stderr, "http-reply-fuzz: %s\n", what);
    abort();
}

void CheckReply(const KvBuffer &buffer, int limit) {
    if (buffer.data == nullptr) {
        if (buffer.length != 0)
            Fail("a reply without data has a length");
        return;
    }
    if (buffer.length < 0 || buffer.length > limit)
        Fail("a reply is longer than its limit");
    if (buffer.data[buffer.length] != 0)
        Fail("a reply does not end with a 0 byte");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_files::Install();
    KVI_SetHttpBodyLimit(kBodyLimit);
    KVI_SetHttpTimeouts(1000, 1000);

    KvHttpReplyInfo parsed;
    KVI_ParseHttpHeader((const char *)data, (int)size, &parsed);
    if (parsed.status < 0 || parsed.status > 999 || parsed.content_length < -1)
        Fail("the parser read an impossible status or length");

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    int buffer_size = 256 * 1024;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer_size, sizeof(buffer_size));
    setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer_size, sizeof(buffer_size));
    // What is sent must fit the socket pair's buffer, so the writer never waits. The reader's
    // limits (the header's and the body's) lie well inside it: an input past them (tools/fuzz's
    // second pass) reaches them with its first bytes, as the header parser above did with all.
    size_t sending = size < kMostSent ? size : kMostSent;
    size_t sent = 0;
    while (sent < sending) {
        ssize_t n = send(fds[1], data + sent, sending - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += (size_t)n;
    }
    close(fds[1]);

    static int round = 0;
    int type = (round++ % 4 == 3) ? KV_HTTP_HEAD : KV_HTTP_GET;
    KvBuffer header = {nullptr, 0, 0};
    KvBuffer body = {nullptr, 0, 0};
    KvHttpReplyInfo info;
    int result = KVI_HttpReadReply(fds[0], type, "http://fuzz/", &header, &body, nullptr, &info);
    close(fds[0]);
    if (result != KV_HTTP_STATUS_OK && result != KV_HTTP_BAD_REPLY)
        Fail("an unexpected result");
    if (result == KV_HTTP_STATUS_OK && info.status != 200)
        Fail("success without a 200 status line");
    CheckReply(header, KV_HTTP_HEADER_LIMIT + 1);
    CheckReply(body, result == KV_HTTP_STATUS_OK ? kBodyLimit : KV_HTTP_HEADER_LIMIT + 1);
    KV_FreeBuffer(&header);
    KV_FreeBuffer(&body);
    return 0;
}
