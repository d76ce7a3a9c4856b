// The engine's HTTP/1.0 client over plain TCP, and the opener that serves http:// names from
// downloads kept in cache://. A request is one blocking call: resolve, connect, send, read the
// reply header byte by byte, follow redirects, read the body into a buffer the caller owns.
//
// Threads: any thread may make requests (program workers and the frame thread do); requests share
// nothing but the settings below. Another thread cancels a request by storing 1 into its (atomic)
// cancel word; the client looks at it before every step and while it waits for the network, and
// gives up the same way when the core is shutting down.
#pragma once

#include <atomic>
#include <cstdint>

#include "file.h"
#include "korva-interface.h"
#include "korva-string.h"

// Results besides the status 200.
enum : int {
    KV_HTTP_STATUS_OK = 200,
    KV_HTTP_BAD_URL = -1, // null, not http://, too long, or a relative redirect
    KV_HTTP_NO_SOCKET = -2,
    KV_HTTP_BAD_REPLY = -3, // not 200 and not a followed redirect, or the transfer failed
    KV_HTTP_CANCELLED = -4,
    KV_HTTP_HOST_NOT_FOUND = -5,
    KV_HTTP_CONNECT_FAILED = -6, // also when the connection is not made in time
    KV_HTTP_UNKNOWN_TYPE = -7,
};

// The host and the path (query included) of a URL each hold at most this many characters.
const int KV_HTTP_MAX_URL_PART = 511;
// A reply header that has not ended after this many bytes is refused.
const int KV_HTTP_HEADER_LIMIT = 16 * 1024;
// Redirects followed in a row; the next one is not followed and the request gives -3.
const int KV_HTTP_MAX_REDIRECTS = 5;
const int KV_HTTP_DEFAULT_TIMEOUT_MS = 10000;
const int KV_HTTP_DEFAULT_DEADLINE_MS = 60000;
const int KV_HTTP_DEFAULT_BODY_LIMIT = 16 * 1024 * 1024;

// --- Interface-table operations -----------------------------------------------------------------

// kv->HttpRequest: KVI_HttpRequest without a header reply.
int KV_HttpRequest(int type, const char *url, const char *content_type, const char *body,
                   int body_length, KvBuffer *reply, const std::atomic<int> *cancel);
// kv->HttpRequestRaw: KVI_HttpRequestRaw.
int KV_HttpRequestRaw(int type, const char *url, const char *header, int header_length,
                      const char *body, int body_length, KvBuffer *header_reply,
                      KvBuffer *body_reply, const std::atomic<int> *cancel);
// A size below 1, or a failed allocation, gives an all-zero record.
KvBuffer KV_CreateBuffer(int size);
// Frees the data and clears the record; null is ignored.
void KV_FreeBuffer(KvBuffer *buffer);

// Fills HttpRequest .. FreeBuffer.
void KVI_FillHttpInterface(KvInterface *table);

// --- The client ---------------------------------------------------------------------------------

// Builds the standard header (Accept, User-Agent, Content-Length, Accept-Language, Host,
// Content-Type; a null content type is application/octet-stream) and runs KVI_HttpRequestRaw.
int KVI_HttpRequest(int type, const char *url, const char *content_type, const char *body,
                    int body_length, KvBuffer *header_reply, KvBuffer *body_reply,
                    const std::atomic<int> *cancel);
// Sends "<METHOD> /<path> HTTP/1.0\r\n", header_length bytes of header (which must end with its
// empty line) and body_length bytes of body. 200 fills body_reply with the body; any other reply
// gives -3 and leaves its header text in body_reply. header_reply, when given, receives the reply
// header. Both replies are the caller's to free with kv->FreeBuffer, whatever the result.
int KVI_HttpRequestRaw(int type, const char *url, const char *header, int header_length,
                       const char *body, int body_length, KvBuffer *header_reply,
                       KvBuffer *body_reply, const std::atomic<int> *cancel);

// What the client reads from a reply header.
struct KvHttpReplyInfo {
    int32_t status;         // from the status line; 0 when there is none
    int32_t content_length; // -1 without a usable Content-Length
    OwnedString location;   // the Location value, or null
};

// Parses a reply header (the bytes up to and including its empty line; NULs end it).
void KVI_ParseHttpHeader(const char *header, int length, KvHttpReplyInfo *info);

// Reads one reply from a connected stream socket (made non-blocking here): the header byte by
// byte, then, for a 200 reply with a body reply and a type other than HEAD, the body: as many
// bytes as Content-Length announces, or without one until the peer closes. The deadline of
// KVI_SetHttpDeadline runs from this call. Fills header_reply and body_reply as KVI_HttpRequestRaw does and returns 200,
// -3 (another status, an overlong header or body, a time-out or the deadline, a connection that
// fails before the body is whole) or -4. Does not close the socket.
// On -3 for a redirect status, info->location names where the reply points.
int KVI_HttpReadReply(int socket_fd, int type, const char *url, KvBuffer *header_reply,
                      KvBuffer *body_reply, const std::atomic<int> *cancel, KvHttpReplyInfo *info);

// The cache:// name of a URL: '/' becomes '_', letters, digits and . - _ ~ % stay, everything else
// is dropped (http://host/a/b.png -> cache://http__host_a_b.png). False when it does not fit in
// out_size bytes with its terminator.
bool KVFS_GetCacheNameForUrl(const char *url, char *out, int out_size);
// The text after "http://" up to the first '/', then up to the first ':'.
OwnedString KVI_GetHostFromUrl(const char *url);
// The first place in the first n bytes of data where pattern occurs; 0 bytes are passed over.
const char *KVI_FindBytes(const char *data, const char *pattern, int n);
// Sets the network-started flag; nothing else needs starting here.
bool KVI_NetStart();
bool KVI_IsNetStarted();

// --- Settings -----------------------------------------------------------------------------------

// Time to make a connection, and the longest the peer may stay silent while a request is sent or
// its reply read. Values below 1 restore the default.
void KVI_SetHttpTimeouts(int connect_ms, int transfer_ms);
// The longest a whole request may take, from the connection to the last byte of the reply,
// redirects included; past it the request gives up (-6 while connecting, else -3), however
// steadily the peer trickles bytes. The host lookup is not covered. Values below 1 restore the
// default (60 s).
void KVI_SetHttpDeadline(int ms);
// The largest reply body accepted; values below 1 restore the default.
void KVI_SetHttpBodyLimit(int bytes);
int KVI_GetHttpBodyLimit();

// The cancel word cache downloads are given; set it to 1 to abandon them.
std::atomic<int> *KVI_GetDownloadCancelWord();

// Part of the core state reset: the settings go back to their defaults, the flag and the download
// cancel word to 0.
void KVI_ResetHttpState();

// --- The web-file opener ------------------------------------------------------------------------

// Serves http:// names for reading once the core has initialised: a cache file that exists and is
// not empty is opened as it is; otherwise the URL is downloaded and, only when complete, stored in
// cache:// (written beside it and renamed into place) and opened from there. The handle's name is
// the cache name.
class kvFileOpenerHTTP : public kvFileOpener {
  public:
    kvFile *Open(const char *name, const char *mode) override;
    bool UsesSearchPaths() override { return false; }
};
