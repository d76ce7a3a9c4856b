#include "http.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>

#include "atomic-file.h"
#include "core-state.h"
#include "file-system.h"
#include "report.h"
#include "threads.h"

namespace {

std::atomic<bool> g_net_started{false};
std::atomic<int> g_connect_timeout_ms{KV_HTTP_DEFAULT_TIMEOUT_MS};
std::atomic<int> g_transfer_timeout_ms{KV_HTTP_DEFAULT_TIMEOUT_MS};
std::atomic<int> g_body_limit{KV_HTTP_DEFAULT_BODY_LIMIT};
std::atomic<int> g_deadline_ms{KV_HTTP_DEFAULT_DEADLINE_MS};
// Handed out by KVI_GetDownloadCancelWord and watched by the web-file opener's downloads. Nothing
// here clears it after a cancelled download; only KVI_ResetHttpState puts it back to 0.
std::atomic<int> g_download_cancel{0};

// How often a waiting request looks at its cancel word.
const int kPollSliceMs = 50;
// The body arrives in pieces of this size.
const int kBodyChunk = 1023;

// Outcomes of the socket helpers besides a byte count.
const int kNetError = -100;
// ConnectAny returns descriptors, these codes and KV_HTTP_CONNECT_FAILED (-6) through one int, so
// these values must stay negative and different from -6.
const int kNetTimeout = -101;
const int kNetCancelled = -102;
const int kNetDeadline = -103;

// Only the value 1 cancels; any other value lets the request go on. With a null word a request can
// still be ended by quit_requested, which stops every request at its next check.
bool Cancelled(const std::atomic<int> *cancel) {
    return (cancel != nullptr && cancel->load() == 1) || kv_state.quit_requested.load();
}

// What every wait of one request looks at: the caller's cancel word, and the time by which the
// whole request, redirects included, must be done. The silence time-out alone lets a server that
// sends a byte now and then hold the calling thread for ever.
struct Transfer {
    // Borrowed from the caller and may be null; the word has to outlive the request.
    const std::atomic<int> *cancel;
    int64_t deadline_ms; // on the monotonic clock of KVI_RealMonotonicMs
};

// The deadline is fixed here once, so a later KVI_SetHttpDeadline does not move it for a request
// already running.
Transfer StartTransfer(const std::atomic<int> *cancel) {
    return Transfer{cancel, KVI_RealMonotonicMs() + g_deadline_ms.load()};
}

void ReportDeadline(const char *url) {
    KVI_ReportLog(KV_LOG_WARNING, "KVI_HttpRequestRaw: '%s' was not done within %d ms; given up.\n",
                  url, g_deadline_ms.load());
}

// Forgets the block without freeing it. It is meant for records that own nothing, so a caller must
// free an earlier reply before using the same record for a new request, or that block is lost.
void ClearBuffer(KvBuffer *buffer) {
    if (buffer == nullptr)
        return;
    buffer->data = nullptr;
    buffer->length = 0;
    buffer->expected_length = 0;
}

// Hands the buffer's block to the reply record; the ByteBuffer is left without one.
void TakeOver(KvBuffer *reply, ByteBuffer *bytes, int expected_length) {
    // The length is taken before Release, because afterwards the buffer no longer has the block it
    // describes.
    reply->length = bytes->Length();
    reply->expected_length = expected_length;
    reply->data = bytes->Release();
}

// Waits until the socket is ready for events, in slices so the cancel word is seen while waiting.
int WaitFor(int fd, short events, int timeout_ms, const Transfer &transfer) {
    // The wait ends at the earlier of its own time-out and the request's deadline, and
    // deadline_first remembers which one that was. With a time-out of 5000 ms and 1200 ms left to
    // the deadline, it gives up after 1200 ms and returns kNetDeadline instead of kNetTimeout.
    int64_t until = KVI_RealMonotonicMs() + timeout_ms;
    bool deadline_first = transfer.deadline_ms < until;
    if (deadline_first)
        until = transfer.deadline_ms;
    for (;;) {
        if (Cancelled(transfer.cancel))
            return kNetCancelled;
        int64_t left = until - KVI_RealMonotonicMs();
        if (left <= 0)
            return deadline_first ? kNetDeadline : kNetTimeout;
        struct pollfd entry = {fd, events, 0};
        // With 120 ms left and nothing happening, the polls last 50, 50 and 20 ms, with a look at
        // the cancel word before each.
        int ready = poll(&entry, 1, (int)(left < kPollSliceMs ? left : kPollSliceMs));
        if (ready > 0)
            return 0; // readiness, a hang-up or an error: the next call on the socket tells which
        // An interrupted poll just goes round again. The time left is worked out anew from the
        // clock, so signals cannot lengthen the wait.
        if (ready < 0 && errno != EINTR)
            return kNetError;
    }
}

// Bytes received (0 when the peer closed), or one of the kNet outcomes.
int Receive(int fd, void *buffer, int n, const Transfer &transfer) {
    for (;;) {
        if (Cancelled(transfer.cancel))
            return kNetCancelled;
        // Checked on every round, even when data is ready, because a peer that keeps sending would
        // otherwise never let the code reach the deadline check in WaitFor.
        if (KVI_RealMonotonicMs() >= transfer.deadline_ms)
            return kNetDeadline;
        ssize_t received = recv(fd, buffer, (size_t)n, 0);
        if (received >= 0)
            return (int)received;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return kNetError;
        // Reached only when the socket has nothing to give. The silence time-out starts afresh
        // with each wait, so it measures the gap between arrivals and not the length of the reply.
        int waited = WaitFor(fd, POLLIN, g_transfer_timeout_ms.load(), transfer);
        if (waited != 0)
            return waited;
    }
}

// 0 when every byte went out, else one of the kNet outcomes. A peer that has gone away gives an
// error here instead of a SIGPIPE that would end the program.
int SendAll(int fd, const char *data, int n, const Transfer &transfer) {
    // With n at 0 nothing is touched and the result is 0, which is why an absent header or body
    // may come in as a null pointer with length 0.
    while (n > 0) {
        if (Cancelled(transfer.cancel))
            return kNetCancelled;
        if (KVI_RealMonotonicMs() >= transfer.deadline_ms)
            return kNetDeadline;
        ssize_t sent = send(fd, data, (size_t)n, MSG_NOSIGNAL);
        // The kernel may take only part of the data. If it takes 600 of 1000 bytes, data moves on
        // by 600 and the loop goes on with the remaining 400.
        if (sent > 0) {
            data += sent;
            n -= (int)sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return kNetError;
        // Reached when the send buffer is full; the loop then tries the same remaining bytes
        // again.
        int waited = WaitFor(fd, POLLOUT, g_transfer_timeout_ms.load(), transfer);
        if (waited != 0)
            return waited;
    }
    return 0;
}

// The flags are read first so that the others already set on the descriptor are kept.
bool SetNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Connects to the first address that answers. The socket, or kNetError when no socket could be
// made at all, kNetTimeout/kNetCancelled/kNetDeadline, or -6 (KV_HTTP_CONNECT_FAILED) when none
// answered.
int ConnectAny(struct addrinfo *addresses, const Transfer &transfer) {
    // These two decide the answer when no address connects. If the first address times out and the
    // second refuses, the result is kNetTimeout; kNetError needs every socket call to have failed.
    bool made_socket = false;
    bool timed_out = false;
    for (struct addrinfo *a = addresses; a != nullptr; a = a->ai_next) {
        // SOCK_CLOEXEC keeps the descriptor from being inherited by a program started through exec
        // while the request runs.
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        made_socket = true;
        if (!SetNonBlocking(fd)) {
            close(fd);
            continue;
        }
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            return fd;
        // A connect interrupted by a signal carries on in the background, so EINTR is waited for
        // like EINPROGRESS instead of calling connect again.
        if (errno == EINPROGRESS || errno == EINTR) {
            int waited = WaitFor(fd, POLLOUT, g_connect_timeout_ms.load(), transfer);
            // Cancelling and the deadline concern the whole request, so the remaining addresses
            // are not tried. A plain time-out only gives up this address: the connect time-out
            // counts per address, and three silent ones can take three times as long unless the
            // deadline comes first.
            if (waited == kNetCancelled || waited == kNetDeadline) {
                close(fd);
                return waited;
            }
            if (waited == 0) {
                // A socket also becomes writable when its connect has failed. Only SO_ERROR at 0
                // means that the connection stands.
                int error = 0;
                socklen_t size = sizeof(error);
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                    return fd;
            } else if (waited == kNetTimeout) {
                timed_out = true;
            }
        }
        close(fd);
    }
    if (!made_socket)
        return kNetError;
    return timed_out ? kNetTimeout : KV_HTTP_CONNECT_FAILED;
}

// Any other 3xx status, 308 included, is handled like an ordinary unsuccessful reply and is not
// followed.
bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307;
}

// The trailing space separates the method from the path in the request line, so it has to stay.
// Null means that the type is unknown.
const char *MethodOf(int type) {
    switch (type) {
    case KV_HTTP_POST:
        return "POST ";
    case KV_HTTP_GET:
        return "GET ";
    case KV_HTTP_HEAD:
        return "HEAD ";
    case KV_HTTP_PUT:
        return "PUT ";
    case KV_HTTP_DELETE:
        return "DELETE ";
    default:
        return nullptr;
    }
}

int ReadReply(int fd, int type, const char *url, KvBuffer *header_reply, KvBuffer *body_reply,
              const Transfer &transfer, KvHttpReplyInfo *info);

// Performs one hop and calls itself for the next one, repeating the same type and body whichever
// redirect status came back. Errors found before the reply is read leave both reply records empty.
int RequestRaw(int type, const char *url, const char *header, int header_length, const char *body,
               int body_length, KvBuffer *header_reply, KvBuffer *body_reply,
               const Transfer &transfer, int redirects_followed) {
    const std::atomic<int> *cancel = transfer.cancel;
    ClearBuffer(header_reply);
    ClearBuffer(body_reply);
    if (url == nullptr || strncmp(url, "http://", 7) != 0)
        return KV_HTTP_BAD_URL;
    // The URL goes into the request line as it is; a line break in it would smuggle in header
    // lines of its own.
    for (const char *c = url; *c != 0; c++) {
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there,
        // count as less than 0x20 and get the URL refused.
        if ((unsigned char)*c < 0x20 || *c == 0x7f) {
            KVI_ReportLog(KV_LOG_WARNING,
                          "KVI_HttpRequestRaw: the URL holds a control character; not requested.");
            return KV_HTTP_BAD_URL;
        }
    }
    const char *rest = url + 7;
    size_t rest_length = strlen(rest);
    // This bound is what lets host and path be fixed arrays: each receives at most rest_length
    // characters and the terminating zero.
    if (rest_length > (size_t)KV_HTTP_MAX_URL_PART) {
        KVI_ReportLog(KV_LOG_WARNING,
                      "KVI_HttpRequestRaw: the URL is longer than %d characters after http://; not "
                      "requested.",
                      KV_HTTP_MAX_URL_PART);
        return KV_HTTP_BAD_URL;
    }
    char host[KV_HTTP_MAX_URL_PART + 1];
    char path[KV_HTTP_MAX_URL_PART + 1];
    memcpy(host, rest, rest_length + 1);
    path[0] = 0;
    // Splits at the first slash and drops any further ones directly after it. "host:8080//a/b"
    // becomes host "host:8080" and path "a/b"; the request line puts a single slash back. Without
    // a slash the path stays empty and "/" is requested.
    if (char *slash = strchr(host, '/')) {
        const char *p = slash;
        while (*p == '/')
            p++;
        memcpy(path, p, strlen(p) + 1);
        *slash = 0;
    }

    const char *method = MethodOf(type);
    if (method == nullptr) {
        KVI_ReportPopup(KV_LOG_WARNING, "Unknown http request type (#%d) for url '%s'", type, url);
        return KV_HTTP_UNKNOWN_TYPE;
    }
    // A null pointer or a negative length counts as nothing to send, so the send calls and the
    // redirect copy below can rely on a length of 0 or more.
    if (header == nullptr || header_length < 0)
        header_length = 0;
    if (body == nullptr || body_length < 0)
        body_length = 0;

    if (Cancelled(cancel))
        return KV_HTTP_CANCELLED;
    char port[8] = "80";
    if (char *colon = strchr(host, ':')) {
        const char *digits = colon + 1;
        size_t count = strlen(digits);
        // The digits are checked before strtol, which by itself would accept leading blanks and a
        // sign. "host:8080" gives 8080, "host:" has no digits and gives 0, and 99999 passes the
        // length check but falls to the range check below.
        long number = count > 0 && count <= 5 && strspn(digits, "0123456789") == count
                          ? strtol(digits, nullptr, 10)
                          : 0;
        if (number < 1 || number > 65535) {
            KVI_ReportLog(KV_LOG_WARNING,
                          "KVI_HttpRequestRaw: '%s' has no valid port; not requested.", url);
            return KV_HTTP_BAD_URL;
        }
        snprintf(port, sizeof(port), "%ld", number);
        *colon = 0;
    }
    if (Cancelled(cancel))
        return KV_HTTP_CANCELLED;
    KVI_NetStart();
    if (Cancelled(cancel))
        return KV_HTTP_CANCELLED;

    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    // AF_UNSPEC admits both IPv4 and IPv6 addresses, and ConnectAny tries them in the order
    // returned. SOCK_STREAM keeps the resolver from listing the same address once per socket type.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo *addresses = nullptr;
    if (host[0] == 0 || getaddrinfo(host, port, &hints, &addresses) != 0 || addresses == nullptr) {
        KVI_ReportLog(KV_LOG_WARNING, "Unable to locate host '%s'\n", host);
        return KV_HTTP_HOST_NOT_FOUND;
    }
    // The name lookup blocks and does not look at the cancel word, so a cancel that came meanwhile
    // is noticed here, before connecting.
    if (Cancelled(cancel)) {
        freeaddrinfo(addresses);
        return KV_HTTP_CANCELLED;
    }
    int fd = ConnectAny(addresses, transfer);
    freeaddrinfo(addresses);
    if (fd == kNetCancelled)
        return KV_HTTP_CANCELLED;
    if (fd == kNetDeadline) {
        ReportDeadline(url);
        return KV_HTTP_CONNECT_FAILED;
    }
    // Every failure is negative, so the particular codes have to be tested before the general
    // check for fd < 0.
    if (fd == kNetError)
        return KV_HTTP_NO_SOCKET;
    if (fd < 0) {
        KVI_ReportLog(KV_LOG_WARNING, "Connect to '%s' failed.\n", host);
        return KV_HTTP_CONNECT_FAILED;
    }
    if (Cancelled(cancel)) {
        close(fd);
        return KV_HTTP_CANCELLED;
    }

    // Asking with HTTP/1.0 matters for the reader: servers must not answer such a request with
    // chunked transfer coding, which ReadReply does not decode. Nothing here adds the blank line
    // that ends the header, so the caller's header has to bring it, as the one built in
    // KVI_HttpRequest does.
    OwnedString request_line = OwnedString::Format("%s/%s HTTP/1.0\r\n", method, path);
    int sent = SendAll(fd, request_line.Get(), request_line.Length(), transfer);
    if (sent == 0)
        sent = SendAll(fd, header, header_length, transfer);
    if (sent == 0)
        sent = SendAll(fd, body, body_length, transfer);
    if (sent == 0 && Cancelled(cancel))
        sent = kNetCancelled;
    if (sent != 0) {
        close(fd);
        if (sent == kNetCancelled)
            return KV_HTTP_CANCELLED;
        if (sent == kNetDeadline) {
            ReportDeadline(url);
            return KV_HTTP_BAD_REPLY;
        }
        KVI_ReportLog(KV_LOG_WARNING, "KVI_HttpRequestRaw: sending the request to '%s' %s.\n", host,
                      sent == kNetTimeout ? "timed out" : "failed");
        return KV_HTTP_BAD_REPLY;
    }

    KvHttpReplyInfo info;
    int result = ReadReply(fd, type, url, header_reply, body_reply, transfer, &info);
    close(fd);
    // ReadReply reports every status but 200 as KV_HTTP_BAD_REPLY and fills info on the way. A
    // reply that broke off before its header was parsed leaves status 0, so it is never taken for
    // a redirect.
    if (result != KV_HTTP_BAD_REPLY || !IsRedirect(info.status) || info.location.IsEmpty())
        return result;
    // The first request is made with 0 redirects followed, so a chain makes at most
    // KV_HTTP_MAX_REDIRECTS + 1 requests.
    if (redirects_followed >= KV_HTTP_MAX_REDIRECTS) {
        // The replies keep this last header, as for any reply that is not followed.
        KVI_ReportLog(
            KV_LOG_WARNING,
            "KVI_HttpRequestRaw: '%s' redirects more than %d times in a row; not followed.\n", url,
            KV_HTTP_MAX_REDIRECTS);
        return KV_HTTP_BAD_REPLY;
    }
    KVI_ReportLog(KV_LOG_WARNING, "Forwarding to '%s'..\n", info.location.Get());
    // The caller's header comes with a length and need not end in a zero, so a terminated copy is
    // made for the string class.
    char *header_copy = (char *)malloc((size_t)header_length + 1);
    if (header_copy == nullptr)
        return KV_HTTP_BAD_REPLY;
    if (header_length > 0)
        memcpy(header_copy, header, (size_t)header_length);
    header_copy[header_length] = 0;
    OwnedString new_header(header_copy);
    free(header_copy);
    // The header still names the old server in its Host line, so the old host name is replaced by
    // the new one. An old URL without a host gives nothing to search for and leaves the header as
    // it is.
    OwnedString old_host = KVI_GetHostFromUrl(url);
    OwnedString new_host = KVI_GetHostFromUrl(info.location.Get());
    if (!old_host.IsEmpty())
        new_header.Replace(old_host.Get(), new_host.Get());
    // The nested request fills the replies afresh.
    KV_FreeBuffer(header_reply);
    KV_FreeBuffer(body_reply);
    return RequestRaw(type, info.location.Get(), new_header.Get(), new_header.Length(), body,
                      body_length, header_reply, body_reply, transfer, redirects_followed + 1);
}

// The text need not be terminated: the distance to end is compared first, so nothing is read past
// the line.
bool StartsWithNoCase(const char *text, const char *end, const char *word) {
    size_t length = strlen(word);
    return (size_t)(end - text) >= length && strncasecmp(text, word, length) == 0;
}

} // namespace

// --- Interface-table operations
// -------------------------------------------------------------------

int KV_HttpRequest(int type, const char *url, const char *content_type, const char *body,
                   int body_length, KvBuffer *reply, const std::atomic<int> *cancel) {
    return KVI_HttpRequest(type, url, content_type, body, body_length, nullptr, reply, cancel);
}

int KV_HttpRequestRaw(int type, const char *url, const char *header, int header_length,
                      const char *body, int body_length, KvBuffer *header_reply,
                      KvBuffer *body_reply, const std::atomic<int> *cancel) {
    return KVI_HttpRequestRaw(type, url, header, header_length, body, body_length, header_reply,
                              body_reply, cancel);
}

// The block's contents are not initialised. A size below 1 or a failed allocation gives a record
// with null data and zero lengths, so the caller must look at data before writing.
KvBuffer KV_CreateBuffer(int size) {
    KvBuffer buffer = {nullptr, 0, 0};
    if (size < 1)
        return buffer;
    buffer.data = (char *)malloc((size_t)size);
    if (buffer.data != nullptr) {
        buffer.length = size;
        buffer.expected_length = size;
    }
    return buffer;
}

// Clearing the record after the free makes a second call on the same record harmless. The block
// must come from malloc, as free is used on it.
void KV_FreeBuffer(KvBuffer *buffer) {
    if (buffer == nullptr)
        return;
    free(buffer->data);
    ClearBuffer(buffer);
}

// CreateBuffer and FreeBuffer belong together: a program that frees reply blocks through the table
// uses the allocator they came from.
void KVI_FillHttpInterface(KvInterface *table) {
    if (table == nullptr)
        return;
    table->HttpRequest = KV_HttpRequest;
    table->HttpRequestRaw = KV_HttpRequestRaw;
    table->CreateBuffer = KV_CreateBuffer;
    table->FreeBuffer = KV_FreeBuffer;
}

// --- The client
// -----------------------------------------------------------------------------------

int KVI_HttpRequest(int type, const char *url, const char *content_type, const char *body,
                    int body_length, KvBuffer *header_reply, KvBuffer *body_reply,
                    const std::atomic<int> *cancel) {
    if (content_type == nullptr)
        content_type = "application/octet-stream";
    // Cleared already here because a cancel below returns before RequestRaw would do it.
    ClearBuffer(body_reply);
    // Corrected before the header is built, so that the announced Content-Length equals the number
    // of body bytes sent later.
    if (body == nullptr || body_length < 0)
        body_length = 0;
    OwnedString header = OwnedString::Format(
        "Accept: */*\r\nUser-Agent: Mozilla/4.0\r\nContent-Length: %d\r\nAccept-Language: "
        "en-us\r\nHost: %s\r\nContent-Type: %s\r\n",
        body_length, KVI_GetHostFromUrl(url).Get(), content_type);
    if (Cancelled(cancel))
        return KV_HTTP_CANCELLED;
    // The empty line ends the request header; without it the server would go on waiting for header
    // lines.
    header.Append("\r\n");
    return KVI_HttpRequestRaw(type, url, header.Get(), header.Length(), body, body_length,
                              header_reply, body_reply, cancel);
}

// The deadline clock starts here, before the host lookup, and is not restarted for redirects.
int KVI_HttpRequestRaw(int type, const char *url, const char *header, int header_length,
                       const char *body, int body_length, KvBuffer *header_reply,
                       KvBuffer *body_reply, const std::atomic<int> *cancel) {
    return RequestRaw(type, url, header, header_length, body, body_length, header_reply, body_reply,
                      StartTransfer(cancel), 0);
}

// Works on a block that need not be terminated. Every field is reset first, so calling it with a
// null header is the way to empty a record, as ReadReply does. Missing or malformed values leave
// status 0, content_length -1 and a null location.
void KVI_ParseHttpHeader(const char *header, int length, KvHttpReplyInfo *info) {
    if (info == nullptr)
        return;
    info->status = 0;
    info->content_length = -1;
    info->location = OwnedString();
    if (header == nullptr || length <= 0)
        return;
    // The header ends at its first zero byte or at length, whichever comes first.
    const char *end = (const char *)memchr(header, 0, (size_t)length);
    if (end == nullptr)
        end = header + length;

    bool first = true;
    bool have_length = false;
    for (const char *line = header; line < end;) {
        // A last line without a line feed is still parsed; next then equals end and stops the
        // loop.
        const char *line_end = (const char *)memchr(line, '\n', (size_t)(end - line));
        const char *next = line_end != nullptr ? line_end + 1 : end;
        if (line_end == nullptr)
            line_end = end;
        while (line_end > line && (line_end[-1] == '\r' || line_end[-1] == ' '))
            line_end--;
        if (first) {
            // "HTTP/1.x SSS reason": success is read from here and nowhere else.
            first = false;
            const char *space = (const char *)memchr(line, ' ', (size_t)(line_end - line));
            if (StartsWithNoCase(line, line_end, "HTTP/") && space != nullptr) {
                const char *code = space;
                while (code < line_end && *code == ' ')
                    code++;
                // Exactly three digits are accepted, followed by a blank or the line's end.
                // "HTTP/1.1 200 OK" gives 2 * 100 + 0 * 10 + 0 = 200, while "HTTP/1.1 2000" leaves
                // the status at 0.
                if (line_end - code >= 3 && KV_IsDigit(code[0]) && KV_IsDigit(code[1]) &&
                    KV_IsDigit(code[2]) && (line_end - code == 3 || code[3] == ' '))
                    info->status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
            }
        } else {
            const char *colon = (const char *)memchr(line, ':', (size_t)(line_end - line));
            if (colon != nullptr) {
                const char *value = colon + 1;
                while (value < line_end && (*value == ' ' || *value == '\t'))
                    value++;
                size_t value_length = (size_t)(line_end - value);
                size_t name_length = (size_t)(colon - line);
                if (name_length == 14 && strncasecmp(line, "Content-Length", 14) == 0 &&
                    !have_length) {
                    // Set before the value is checked, so the first Content-Length line counts
                    // even when it is malformed, and a later one cannot replace it.
                    have_length = true;
                    long long number = 0;
                    // Ten digits are enough for any int and cannot overflow the long long.
                    // 2147483647 is accepted; 2147483648 passes this check but exceeds INT_MAX
                    // below, so the length stays unknown (-1).
                    bool valid = value_length > 0 && value_length <= 10;
                    for (size_t i = 0; valid && i < value_length; i++) {
                        valid = KV_IsDigit(value[i]);
                        number = number * 10 + (value[i] - '0');
                    }
                    if (valid && number <= INT_MAX)
                        info->content_length = (int32_t)number;
                } else if (name_length == 8 && strncasecmp(line, "Location", 8) == 0 &&
                           info->location.IsNull()) {
                    // The value ends where the line does, not at a zero, so it is copied out to
                    // get a terminator.
                    char *text = KV_StrAlloc((int)value_length);
                    if (text != nullptr) {
                        memcpy(text, value, value_length);
                        text[value_length] = 0;
                        info->location = text;
                        KV_Free(text);
                    }
                }
            }
        }
        line = next;
    }
}

// Reads a reply from a socket that is already connected, with a deadline of its own. The
// descriptor stays open, but in non-blocking mode; closing it is the caller's task.
int KVI_HttpReadReply(int fd, int type, const char *url, KvBuffer *header_reply,
                      KvBuffer *body_reply, const std::atomic<int> *cancel, KvHttpReplyInfo *info) {
    return ReadReply(fd, type, url, header_reply, body_reply, StartTransfer(cancel), info);
}

namespace {

// Reads the header up to its blank line, parses it, and reads a body only for status 200 when the
// caller wants one. The descriptor is never closed here.
int ReadReply(int fd, int type, const char *url, KvBuffer *header_reply, KvBuffer *body_reply,
              const Transfer &transfer, KvHttpReplyInfo *info) {
    KvHttpReplyInfo local_info;
    if (info == nullptr)
        info = &local_info;
    KVI_ParseHttpHeader(nullptr, 0, info);
    ClearBuffer(header_reply);
    ClearBuffer(body_reply);
    if (url == nullptr)
        url = "";
    // The socket may come from KVI_HttpReadReply in blocking mode. Receive calls recv before it
    // waits, so on a blocking socket neither the cancel word nor the deadline would be seen.
    if (!SetNonBlocking(fd))
        return KV_HTTP_BAD_REPLY;

    // One byte per receive, so nothing of the body is taken before we know we want it.
    ByteBuffer header;
    // Counts the characters of the current line without carriage returns. A line feed at 0 is the
    // blank line that ends the header, so both CR LF pairs and bare line feeds are understood.
    int line_characters = 0;
    for (;;) {
        if (header.Length() >= KV_HTTP_HEADER_LIMIT) {
            KVI_ReportLog(KV_LOG_WARNING,
                          "KVI_HttpRequestRaw: the reply header from '%s' goes on past %d bytes; "
                          "refused.\n",
                          url, KV_HTTP_HEADER_LIMIT);
            return KV_HTTP_BAD_REPLY;
        }
        char c = 0;
        int received = Receive(fd, &c, 1, transfer);
        if (received == kNetCancelled)
            return KV_HTTP_CANCELLED;
        if (received == kNetDeadline) {
            ReportDeadline(url);
            return KV_HTTP_BAD_REPLY;
        }
        if (received == kNetTimeout) {
            KVI_ReportLog(KV_LOG_WARNING, "KVI_HttpRequestRaw: no reply from '%s' in %d ms.\n", url,
                          g_transfer_timeout_ms.load());
            return KV_HTTP_BAD_REPLY;
        }
        if (received <= 0)
            break; // closed or failed: whatever came is the header
        if (!header.Append(&c, 1))
            return KV_HTTP_BAD_REPLY;
        if (c == '\n') {
            if (line_characters == 0)
                break;
            line_characters = 0;
        } else if (c != '\r') {
            line_characters++;
        }
    }
    // The log line below prints the header as text and needs this zero. It is part of the buffer
    // from here on, so the lengths handed out with the header count it too.
    char terminator = 0;
    if (!header.Append(&terminator, 1))
        return KV_HTTP_BAD_REPLY;

    KVI_ParseHttpHeader(header.Data(), header.Length(), info);
    bool success = info->status == KV_HTTP_STATUS_OK;
    if (!success)
        KVI_ReportLog(KV_LOG_WARNING, "Unexpected HTTP header received: '%s'\n", header.Data());
    if (header_reply != nullptr) {
        // The caller gets a copy, because the original block goes to body_reply when the status is
        // not 200. If the allocation fails, the header reply stays empty and the request goes on.
        header_reply->data = (char *)malloc((size_t)header.Length() + 1);
        if (header_reply->data != nullptr) {
            memcpy(header_reply->data, header.Data(), (size_t)header.Length() + 1);
            header_reply->length = header.Length();
            header_reply->expected_length = header.Length();
        }
    }
    if (!success) {
        // For any status but 200 the body reply carries the header, so that a caller without a
        // header reply can still see what came. It owns a block then, and has to be freed although
        // the request failed.
        if (body_reply != nullptr)
            TakeOver(body_reply, &header, header.Length());
        return KV_HTTP_BAD_REPLY;
    }
    if (body_reply == nullptr)
        return KV_HTTP_STATUS_OK;

    // A HEAD reply announces the length of a body it never sends.
    ByteBuffer body;
    // The record gets length 0 with the announced size as expected_length, so a smaller length is
    // normal for HEAD and no sign of a broken transfer.
    if (type == KV_HTTP_HEAD) {
        TakeOver(body_reply, &body, info->content_length >= 0 ? info->content_length : 0);
        return KV_HTTP_STATUS_OK;
    }
    // Read once, so the whole body is measured against the same limit even if the setting changes
    // meanwhile.
    int limit = g_body_limit.load();
    if (info->content_length > limit) {
        KVI_ReportLog(KV_LOG_WARNING,
                      "KVI_HttpRequestRaw: '%s' announces %d bytes, more than the %d accepted.\n",
                      url, info->content_length, limit);
        return KV_HTTP_BAD_REPLY;
    }
    char chunk[kBodyChunk];
    for (;;) {
        int wanted = (int)sizeof(chunk);
        if (info->content_length >= 0) {
            // A body that holds every announced byte is whole: a server that then keeps the
            // connection open without a word owes nothing more.
            int missing = info->content_length - body.Length();
            if (missing <= 0)
                break;
            // Never asks for more than was announced. For a length of 2500 and full pieces the
            // requests are 1023, 1023 and 454 bytes.
            if (missing < wanted)
                wanted = missing;
        }
        int received = Receive(fd, chunk, wanted, transfer);
        if (received == kNetCancelled)
            return KV_HTTP_CANCELLED;
        if (received == kNetDeadline) {
            ReportDeadline(url);
            return KV_HTTP_BAD_REPLY;
        }
        if (received == kNetTimeout) {
            KVI_ReportLog(KV_LOG_WARNING,
                          "KVI_HttpRequestRaw: the body from '%s' stalled for %d ms.\n", url,
                          g_transfer_timeout_ms.load());
            return KV_HTTP_BAD_REPLY;
        }
        // Only an orderly close ends a body; a reset or another error cuts it, and a cut body
        // must not pass for a whole one (the web-file opener would cache it for good). A body
        // that already holds every announced byte is whole whatever follows.
        if (received == kNetError &&
            (info->content_length < 0 || body.Length() < info->content_length)) {
            KVI_ReportLog(KV_LOG_WARNING,
                          "KVI_HttpRequestRaw: the connection to '%s' failed after %d bytes of the "
                          "body: %s.\n",
                          url, body.Length(), strerror(errno));
            return KV_HTTP_BAD_REPLY;
        }
        // An orderly close before all announced bytes came still counts as a result; the
        // difference between length and expected_length tells the caller.
        if (received <= 0)
            break;
        // Compared by subtraction, so that the sum cannot overflow an int. With a limit of 1000
        // and 900 bytes held, a piece of 150 is more than the 100 left and the body is refused.
        if (received > limit - body.Length()) {
            KVI_ReportLog(
                KV_LOG_WARNING,
                "KVI_HttpRequestRaw: the body from '%s' goes on past the %d bytes accepted.\n", url,
                limit);
            return KV_HTTP_BAD_REPLY;
        }
        if (!body.Append(chunk, received)) {
            KVI_ReportLog(KV_LOG_ERROR, "KVI_HttpRequestRaw: no memory for the body from '%s'.\n",
                          url);
            return KV_HTTP_BAD_REPLY;
        }
    }
    // Taken before TakeOver empties the buffer, since the comparison below still needs it.
    int received_total = body.Length();
    int expected = info->content_length >= 0 ? info->content_length : received_total;
    TakeOver(body_reply, &body, expected);
    if (info->content_length >= 0 && info->content_length != received_total)
        KVI_ReportPopup(
            KV_LOG_WARNING,
            "Content length (%d bytes) doesn't match actually received bytes (%d bytes).",
            info->content_length, received_total);
    return KV_HTTP_STATUS_OK;
}

} // namespace

bool KVFS_GetCacheNameForUrl(const char *url, char *out, int out_size) {
    if (out == nullptr || out_size <= 0)
        return false;
    out[0] = 0;
    if (url == nullptr)
        return false;
    int n = 0;
    for (const char *c = "cache://"; *c != 0; c++) {
        // n stays at most out_size - 1, which keeps the last place for the terminating zero.
        if (n >= out_size - 1)
            return (out[0] = 0, false);
        out[n++] = *c;
    }
    for (const char *c = url; *c != 0; c++) {
        char ch = *c;
        // strchr would also find the terminating zero of its list, but the loop has already
        // stopped at a zero in the URL.
        bool keep = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                    (ch >= '0' && ch <= '9') || strchr(".-_~%", ch) != nullptr;
        if (ch == '/')
            ch = '_';
        else if (!keep)
            continue;
        if (n >= out_size - 1)
            return (out[0] = 0, false);
        out[n++] = ch;
    }
    out[n] = 0;
    return true;
}

OwnedString KVI_GetHostFromUrl(const char *url) {
    OwnedString host("");
    if (url == nullptr || strnlen(url, 7) < 7)
        return host;
    const char *start = url + 7;
    size_t length = strcspn(start, "/");
    const char *colon = (const char *)memchr(start, ':', length);
    if (colon != nullptr)
        length = (size_t)(colon - start);
    char *text = KV_StrAlloc((int)length);
    if (text == nullptr)
        return host;
    memcpy(text, start, length);
    text[length] = 0;
    host = text;
    KV_Free(text);
    return host;
}

// The data need not be terminated and may hold zero bytes, but the pattern is a C string and ends
// at its first zero. With n = 5 and a three-byte pattern the offsets 0, 1 and 2 are tried. The
// result points into data; an empty pattern finds nothing.
const char *KVI_FindBytes(const char *data, const char *pattern, int n) {
    if (data == nullptr || pattern == nullptr || n <= 0)
        return nullptr;
    int length = (int)strlen(pattern);
    if (length == 0 || length > n)
        return nullptr;
    for (int i = 0; i + length <= n; i++) {
        if (memcmp(data + i, pattern, (size_t)length) == 0)
            return data + i;
    }
    return nullptr;
}

// The sockets used here need no start-up call, so this only records that the network was asked
// for, and calling it again changes nothing.
bool KVI_NetStart() {
    g_net_started = true;
    return true;
}

bool KVI_IsNetStarted() { return g_net_started.load(); }

// --- Settings
// -------------------------------------------------------------------------------------

void KVI_SetHttpTimeouts(int connect_ms, int transfer_ms) {
    // Zero or a negative value brings the default back. A running request picks up the new values
    // at its next wait.
    g_connect_timeout_ms = connect_ms > 0 ? connect_ms : KV_HTTP_DEFAULT_TIMEOUT_MS;
    g_transfer_timeout_ms = transfer_ms > 0 ? transfer_ms : KV_HTTP_DEFAULT_TIMEOUT_MS;
}

// Takes effect for requests that start afterwards.
void KVI_SetHttpDeadline(int ms) {
    g_deadline_ms = ms > 0 ? ms : KV_HTTP_DEFAULT_DEADLINE_MS;
}

// A body already being read keeps the limit it started with.
void KVI_SetHttpBodyLimit(int bytes) {
    g_body_limit = bytes > 0 ? bytes : KV_HTTP_DEFAULT_BODY_LIMIT;
}

int KVI_GetHttpBodyLimit() { return g_body_limit.load(); }

// The word has static storage, so the pointer stays valid for the whole run. Storing 1 ends a
// download under way and also those begun later, until another value is stored.
std::atomic<int> *KVI_GetDownloadCancelWord() { return &g_download_cancel; }

void KVI_ResetHttpState() {
    g_net_started = false;
    g_connect_timeout_ms = KV_HTTP_DEFAULT_TIMEOUT_MS;
    g_transfer_timeout_ms = KV_HTTP_DEFAULT_TIMEOUT_MS;
    g_body_limit = KV_HTTP_DEFAULT_BODY_LIMIT;
    g_deadline_ms = KV_HTTP_DEFAULT_DEADLINE_MS;
    g_download_cancel = 0;
}

// --- The web-file opener
// --------------------------------------------------------------------------

kvFile *kvFileOpenerHTTP::Open(const char *name, const char *mode) {
    if (name == nullptr || mode == nullptr || strcmp(mode, "rb") != 0 || kv == nullptr ||
        !kv_state.initialized.load() || strncmp(name, "http://", 7) != 0)
        return nullptr;
    KVI_ReportPrint("HTTP trying open '%s'..", name);
    // Done before the lookup and the download, because the finished file is written into this
    // directory.
    if (kv->CreateDirectory != nullptr)
        kv->CreateDirectory("cache://");

    char cache_name[260];
    if (!KVFS_GetCacheNameForUrl(name, cache_name, (int)sizeof(cache_name)))
        return nullptr;
    // An empty cache file counts as missing and is downloaded again. The handle only serves to
    // learn the size; the file is then opened anew as the kvFile that the caller expects.
    if (KvFileHandle *cached = KVFS_CreateHandle(cache_name, "rb")) {
        uint32_t size = cached->size;
        KVFS_CloseHandle(cached);
        if (size > 0)
            return KVFS_OpenPosixFile(cache_name, "rb");
    }

    KVI_ReportPrint("Doesn't exist in cache, starting download..");
    if (kv->HttpRequest == nullptr || kv->FreeBuffer == nullptr)
        return nullptr;
    KvBuffer reply = {nullptr, 0, 0};
    int status = kv->HttpRequest(KV_HTTP_GET, name, "application/octet-stream", "", 0, &reply,
                                 KVI_GetDownloadCancelWord());
    if (status != KV_HTTP_STATUS_OK) {
        KVI_ReportPrint("Failed to open '%s': return code %d", name, status);
        // Needed on failure too: for a status other than 200 the reply holds the server's header
        // block.
        kv->FreeBuffer(&reply);
        return nullptr;
    }
    // A close before the announced end still comes back as status 200, so completeness is checked
    // here. With 300 of 1200 bytes the message says 25% of 1.2KB. The product is formed in 64 bits
    // because large bodies would overflow an int, and expected_length is above 0 whenever this
    // branch is taken.
    if (reply.length < reply.expected_length) {
        KVI_ReportLog(KV_LOG_WARNING,
                      "Download for '%s' not complete (%d%% of %.1fKB done). Not saving.\n", name,
                      (int)((int64_t)reply.length * 100 / reply.expected_length),
                      reply.expected_length / 1024.0);
        kv->FreeBuffer(&reply);
        return nullptr;
    }
    KVI_ReportPrint("Done downloading %d bytes for '%s'. Writing file to local cache.",
                    reply.length, name);
    // Written beside the cache file and renamed into place: a download cut off by a crash or a
    // full disk never leaves a partial file that would be served as complete from then on.
    char native[KVFS_MAX_PATH + 1];
    bool saved = KVFS_MakeNativePath(cache_name, native, (int)sizeof(native)) &&
                 KV_WriteFileAtomically(native, reply.data, (size_t)reply.length);
    // Freed only after the write, which reads straight from the reply's block.
    kv->FreeBuffer(&reply);
    if (!saved) {
        KVI_ReportPrint("Unable to open saved cachefile '%s'.\n", cache_name);
        return nullptr;
    }
    // A fresh download is served from the cache file just as a cached one is, so the caller gets
    // the same kind of file either way.
    return KVFS_OpenPosixFile(cache_name, "rb");
}
