#pragma once
// A synchronous HTTP client on libcurl: one object per worker thread (the
// object keeps one connection handle and is not shared between threads).
// It posts a body and returns the reply body; a transport failure or a
// status outside 200-299 raises EHttpError. Redirects are never followed,
// "Expect: 100-continue" is never sent, and a connection that cannot be
// made in time or a reply that stalls raises instead of hanging.
#include "KivTypes.h"

#include <atomic>
#include <string>
#include <string_view>

// StatusCode is the HTTP status of an unaccepted reply, 0 for a transport
// failure (no connection, timeout, connection closed, bad certificate).
class EHttpError : public EKivException {
public:
    EHttpError(std::string message, int statusCode, std::string replyBody = {})
        : EKivException(std::move(message)), StatusCode(statusCode), ReplyBody(std::move(replyBody)) {}
    int StatusCode;
    std::string ReplyBody;
};

struct THttpProxy {
    bool BasicAuthentication = false;
    std::string Server;   // empty = no proxy (the environment's proxy is ignored too)
    int Port = 0;
    std::string Username;
    std::string Password;
};

class THttpClient {
public:
    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // Request headers; empty ones are not sent (Content-Type is per post).
    std::string UserAgent;
    std::string Accept = "text/html, */*";
    std::string CacheControl;
    std::string Connection;
    bool AllowCookies = true;

    THttpProxy Proxy;

    long ConnectTimeoutMs = 30000;
    // The transfer is given up when fewer than LowSpeedLimit bytes per second
    // move for LowSpeedTimeSec seconds.
    long LowSpeedTimeSec = 120;
    long LowSpeedLimit = 1;
    // When set, the post is given up (a transport failure) within about a
    // second of the flag turning true: a program that is closing does not
    // wait for a stalled service's timeout.
    const std::atomic<bool>* Cancel = nullptr;
    // A longer reply body is given up as a transport failure.
    size_t MaxReplyBytes = 16u << 20;
    // Certificate and host name checks on https addresses.
    bool VerifyTls = true;

    // Posts the body with the given content type and returns the reply body.
    std::string Post(std::string_view url, std::string_view contentType, std::string_view body);

    // Status code and status line of the last reply (0 and empty before any).
    int LastStatus() const { return lastStatus_; }
    const std::string& LastStatusLine() const { return lastStatusLine_; }

private:
    void* curl_;
    bool cookiesOn_ = false;   // the handle's cookie engine runs
    int lastStatus_ = 0;
    std::string lastStatusLine_;
};
