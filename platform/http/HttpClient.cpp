#include "http/HttpClient.h"

#include <curl/curl.h>
#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

struct TReplyBody {
    std::string Text;
    size_t Limit = 0;
    bool TooLong = false;
};

// A reply longer than the limit ends the transfer (curl sees a short write):
// a wrong address or a broken proxy streaming without end must not grow the
// agent until the machine runs out of memory.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<TReplyBody*>(user);
    const size_t n = size * count;
    if (n > body->Limit - std::min(body->Limit, body->Text.size())) {
        body->TooLong = true;
        return 0;
    }
    body->Text.append(data, n);
    return n;
}

size_t CollectStatusLine(char* data, size_t size, size_t count, void* user) {
    std::string line(data, size * count);
    // Every reply (an interim one too) starts with its status line.
    if (line.compare(0, 5, "HTTP/") == 0) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        *static_cast<std::string*>(user) = line;
    }
    return size * count;
}

// Called by curl about once a second, and as data moves: a non-zero answer
// aborts the transfer.
int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load() ? 1 : 0;
}

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    void Add(const std::string& name, const std::string& value) {
        std::string line = name + ": " + value;
        if (value.empty()) line = name + ":";   // suppresses a header curl would add
        list = curl_slist_append(list, line.c_str());
    }
};

}  // namespace

THttpClient::THttpClient() {
    GlobalInit();
    curl_ = curl_easy_init();
    if (!curl_) throw EHttpError("Não foi possível iniciar o cliente HTTP", 0);
}

THttpClient::~THttpClient() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

std::string THttpClient::Post(std::string_view url, std::string_view contentType, std::string_view body) {
    CURL* c = static_cast<CURL*>(curl_);
    // Every option is set on every post, so nothing of an earlier post is
    // left over. The handle is not reset: curl_easy_reset would keep the
    // cookie engine running but lose (and leak) the cookie file list, and
    // setting that list again on each post would grow it for ever. The
    // cookie engine is switched on once and off again only when
    // AllowCookies is cleared (which also forgets the cookies).
    lastStatus_ = 0;
    lastStatusLine_.clear();

    TReplyBody replyBody;
    replyBody.Limit = MaxReplyBytes;
    std::string& reply = replyBody.Text;
    std::string statusLine;
    char errbuf[CURL_ERROR_SIZE] = {0};
    std::string urlText(url);

    HeaderList headers;
    if (!contentType.empty()) headers.Add("Content-Type", std::string(contentType));
    if (!Accept.empty()) headers.Add("Accept", Accept);
    if (!CacheControl.empty()) headers.Add("Cache-Control", CacheControl);
    if (!Connection.empty()) headers.Add("Connection", Connection);
    headers.Add("Expect", "");

    curl_easy_setopt(c, CURLOPT_URL, urlText.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(c, CURLOPT_USERAGENT, UserAgent.empty() ? nullptr : UserAgent.c_str());
    if (AllowCookies != cookiesOn_) {
        curl_easy_setopt(c, CURLOPT_COOKIEFILE, AllowCookies ? "" : nullptr);
        cookiesOn_ = AllowCookies;
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, LowSpeedTimeSec);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, LowSpeedLimit);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, VerifyTls ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, VerifyTls ? 2L : 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &replyBody);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, CollectStatusLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &statusLine);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    if (Cancel) {
        if (Cancel->load()) throw EHttpError("Erro de comunicação: envio cancelado", 0);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, CheckCancel);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, Cancel);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    } else {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, nullptr);
    }

    std::string proxyHost = Proxy.Server;
    const bool proxyLogin = !proxyHost.empty() && Proxy.BasicAuthentication;
    curl_easy_setopt(c, CURLOPT_PROXY, proxyHost.c_str());   // "": no proxy, not even the environment's
    curl_easy_setopt(c, CURLOPT_PROXYPORT, proxyHost.empty() ? 0L : static_cast<long>(std::max(Proxy.Port, 0)));
    curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyLogin ? Proxy.Username.c_str() : nullptr);
    curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyLogin ? Proxy.Password.c_str() : nullptr);

    CURLcode rc = curl_easy_perform(c);
    // Drop references to this call's buffers before they go away.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, nullptr);
    if (rc == CURLE_ABORTED_BY_CALLBACK) throw EHttpError("Erro de comunicação: envio cancelado", 0);
    if (rc != CURLE_OK && replyBody.TooLong)
        throw EHttpError("Erro de comunicação: resposta com mais de " + std::to_string(MaxReplyBytes) + " bytes", 0);
    if (rc != CURLE_OK) {
        std::string msg = errbuf[0] ? errbuf : curl_easy_strerror(rc);
        throw EHttpError("Erro de comunicação: " + msg, 0);
    }
    long code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    lastStatus_ = static_cast<int>(code);
    lastStatusLine_ = statusLine;
    if (code < 200 || code > 299)
        throw EHttpError(statusLine.empty() ? "HTTP " + std::to_string(code) : statusLine,
                         static_cast<int>(code), reply);
    return reply;
}
