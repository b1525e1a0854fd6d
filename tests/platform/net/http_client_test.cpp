/*
 * Drives THttpClient's multipart POST against a local fake web service and fake proxy. It covers
 * the headers sent, the errors raised, cancellation, proxy authentication and what a reused client
 * carries between posts. Every failure is an EHttpError whose StatusCode is the HTTP status of a
 * refused reply, or 0 when no reply came. The fake service records each request and checks the
 * form fields against ExpectFields, answering a malformed body with 400 and the reason in
 * FormError.
 */
#include "http/HttpClient.h"

#include "FakeWebService.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The boundary XX here must match the delimiters in kBody, which carries the single field A.
const std::string kType = "multipart/form-data; boundary=XX";
const std::string kBody = "--XX\r\nContent-Disposition: form-data; name=\"A\"\r\n\r\n1\r\n--XX--\r\n";

TEST(HttpClient, PostsBodyWithHeadersAndReturnsReply) {
    TFakeWebService svc;
    svc.ExpectFields("/ws/ws/gateway", {});
    svc.Answer("/ws/ws/gateway", TFakeReply::Text("ok RETURN:POSITIVE"));
    THttpClient http;
    http.UserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon)";
    http.CacheControl = "no-cache";
    http.Connection = "Keep-Alive";
    // Large enough that a client would normally ask for 100-continue.
    std::string big = "--XX\r\nContent-Disposition: form-data; name=\"A\"\r\n\r\n" + std::string(2 << 20, 'z') +
                      "\r\n--XX--\r\n";
    EXPECT_EQ(http.Post(svc.BaseUrl() + "/ws/ws/gateway", kType, big), "ok RETURN:POSITIVE");
    EXPECT_EQ(http.LastStatus(), 200);
    auto reqs = svc.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    const TFakeRequest& r = reqs[0];
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.Path, "/ws/ws/gateway");
    EXPECT_EQ(r.Body, big);
    EXPECT_EQ(r.FormError, "");
    EXPECT_EQ(r.Header("Content-Type"), kType);
    EXPECT_EQ(r.Header("User-Agent"), http.UserAgent);
    EXPECT_EQ(r.Header("Accept"), "text/html, */*");
    EXPECT_EQ(r.Header("Cache-Control"), "no-cache");
    EXPECT_EQ(r.Header("Connection"), "Keep-Alive");
    EXPECT_FALSE(r.HasHeader("Expect"));
}

// Every failure raises; the status tells a refused reply from a lost connection.
TEST(HttpClient, FailuresRaise) {
    TFakeWebService svc;
    svc.ExpectFields("/ws/ws/gateway", {});
    // The 16 MiB reply is over the client's limit and fails with status 0, like a lost connection.
    // LowSpeedTimeSec = 1 keeps the stalled case to about a second.
    struct Case { const char* name; TFakeReply reply; int status; } cases[] = {
        {"500", TFakeReply::Error(500, "boom"), 500},
        {"redirect not followed", TFakeReply::Error(302, ""), 302},
        {"closed without reply", TFakeReply::Close(), 0},
        {"stalled", TFakeReply::Stall(), 0},
        {"reply longer than the limit", TFakeReply::Text("RETURN:POSITIVE;" + std::string(16u << 20, 'A')), 0},
    };
    for (const Case& c : cases) {
        svc.Answer("/ws/ws/gateway", c.reply);
        THttpClient http;
        http.LowSpeedTimeSec = 1;
        try {
            http.Post(svc.BaseUrl() + "/ws/ws/gateway", kType, kBody);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EHttpError& e) {
            EXPECT_EQ(e.StatusCode, c.status) << c.name << ": " << e.Message;
            EXPECT_FALSE(e.Message.empty());
            // Only the 500 case checks the status line and reply body kept in the error.
            if (c.status == 500) {
                EXPECT_EQ(e.Message, "HTTP/1.1 500 Internal Server Error");
                EXPECT_EQ(e.ReplyBody, "boom");
            }
        }
    }
    EXPECT_EQ(svc.RequestCount(), 5u);   // the redirect target was never asked for

    // A reply of exactly the limit is taken.
    svc.Answer("/ws/ws/gateway", TFakeReply::Text(std::string(1000, 'A')));
    THttpClient http;
    // The limit is inclusive: 1000 bytes pass at MaxReplyBytes 1000 and fail at 999.
    http.MaxReplyBytes = 1000;
    EXPECT_EQ(http.Post(svc.BaseUrl() + "/ws/ws/gateway", kType, kBody).size(), 1000u);
    http.MaxReplyBytes = 999;
    EXPECT_THROW(http.Post(svc.BaseUrl() + "/ws/ws/gateway", kType, kBody), EHttpError);
}

// A program that is closing gives up a post to a stalled service at once
// instead of waiting for the timeout; a post started after that is refused.
TEST(HttpClient, CancelFlagGivesUpThePost) {
    TFakeWebService svc;
    svc.ExpectFields("/ws/ws/gateway", {});
    svc.Answer("/ws/ws/gateway", TFakeReply::Stall());
    std::atomic<bool> cancel{false};
    THttpClient http;
    http.LowSpeedTimeSec = 60;
    http.Cancel = &cancel;
    // The closer waits until the fake has received the post, so the cancel lands while the reply
    // is stalled, not before sending.
    std::thread closer([&] {
        while (svc.RequestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    try {
        http.Post(svc.BaseUrl() + "/ws/ws/gateway", kType, kBody);
        ADD_FAILURE() << "no error";
    } catch (const EHttpError& e) {
        EXPECT_EQ(e.StatusCode, 0);
        EXPECT_EQ(e.Message, "Erro de comunicação: envio cancelado");
    }
    closer.join();
    // 30 s is half the 60 s low-speed timeout, so passing shows that the cancel cut the wait
    // short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // The flag is still set, so this post raises without reaching the service, and the count stays
    // 1.
    EXPECT_THROW(http.Post(svc.BaseUrl() + "/ws/ws/gateway", kType, kBody), EHttpError);
    EXPECT_EQ(svc.RequestCount(), 1u);
}

TEST(HttpClient, NoListenerRaisesTransportError) {
    // A port that was free a moment ago.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // Closing releases the port, so nothing listens there when the post connects.
    close(fd);
    THttpClient http;
    http.ConnectTimeoutMs = 2000;
    try {
        http.Post("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/ws/ws/token", kType, kBody);
        ADD_FAILURE() << "no error";
    } catch (const EHttpError& e) {
        EXPECT_EQ(e.StatusCode, 0);
    }
}

// Through a proxy, the request path is the full target URL. Proxy-Authorization is "Basic "
// followed by the Base64 of username:password.
TEST(HttpClient, GoesThroughProxyWithBasicAuthentication) {
    TFakeWebService proxy;
    const std::string target = "http://servico.invalid/ws/ws/token";
    proxy.Answer(target, TFakeReply::Text("RETURN:via proxy"));
    THttpClient http;
    http.Proxy.Server = "127.0.0.1";
    http.Proxy.Port = proxy.Port();
    http.Proxy.BasicAuthentication = true;
    http.Proxy.Username = "ana";
    http.Proxy.Password = "s3nha";
    EXPECT_EQ(http.Post(target, kType, kBody), "RETURN:via proxy");
    auto reqs = proxy.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].Path, target);
    EXPECT_EQ(reqs[0].Header("Proxy-Authorization"), "Basic YW5hOnMzbmhh");
}

// One client serves a worker's whole run: each post starts from the
// client's fields as they are now, and the session cookie the service set
// travels on the next posts. (A handle reset per post leaked the cookie
// settings, which the sanitizer build reports at exit.)
TEST(HttpClient, ReusedClientKeepsTheSessionCookieAndNothingElseOfEarlierPosts) {
    TFakeWebService svc;
    svc.ExpectFields("/ws/ws/gateway", {});
    TFakeReply reply = TFakeReply::Text("ok");
    reply.Headers = {"Set-Cookie: SESSAO=abc123; Path=/"};
    svc.Answer("/ws/ws/gateway", reply);
    TFakeWebService proxy;
    proxy.Answer(svc.BaseUrl() + "/ws/ws/gateway", TFakeReply::Text("via proxy"));

    THttpClient http;
    const std::string url = svc.BaseUrl() + "/ws/ws/gateway";
    http.UserAgent = "Agente/1";
    http.Proxy = {true, "127.0.0.1", proxy.Port(), "ana", "s3nha"};
    EXPECT_EQ(http.Post(url, kType, kBody), "via proxy");
    // Defaults again, so the next post goes straight to svc. It must carry no Proxy-Authorization
    // left from the proxied post.
    http.Proxy = {};
    EXPECT_EQ(http.Post(url, kType, kBody), "ok");
    http.UserAgent.clear();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(http.Post(url, kType, kBody), "ok");
    http.AllowCookies = false;
    EXPECT_EQ(http.Post(url, kType, kBody), "ok");

    ASSERT_EQ(proxy.RequestCount(), 1u);
    EXPECT_EQ(proxy.Requests()[0].Header("User-Agent"), "Agente/1");
    // reqs[0] is the first direct post: it is sent before any Set-Cookie, so it has no cookie.
    // Posts 1–3 send the session cookie back without a User-Agent, and the post with AllowCookies
    // off sends none.
    auto reqs = svc.Requests();
    ASSERT_EQ(reqs.size(), 5u);
    EXPECT_EQ(reqs[0].Header("User-Agent"), "Agente/1");
    EXPECT_FALSE(reqs[0].HasHeader("Cookie"));
    EXPECT_FALSE(reqs[0].HasHeader("Proxy-Authorization"));
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(reqs[i].HasHeader("User-Agent"));
        EXPECT_EQ(reqs[i].Header("Cookie"), "SESSAO=abc123");
    }
    EXPECT_FALSE(reqs[4].HasHeader("Cookie"));
}

// The fake service checks the form it receives, so a test posting fields
// out of order or a broken body cannot pass by accident.
TEST(FakeWebService, RefusesFormsThatAreNotAsExpected) {
    // Fields must arrive in ExpectFields order with none missing or extra, and the body must end
    // with the closing boundary. A failed check is answered with 400, which the client raises, and
    // its reason is recorded in FormError, which stays empty for a good form.
    TFakeWebService svc;
    svc.ExpectFields("/ws/ws/token", {"A", "B"});
    auto part = [](const char* name) {
        return std::string("--XX\r\nContent-Disposition: form-data; name=\"") + name + "\"\r\n\r\nv\r\n";
    };
    struct Case { std::string body; const char* error; } cases[] = {
        {part("A") + part("B") + "--XX--\r\n", ""},
        {part("B") + part("A") + "--XX--\r\n", "campo 1 é B, esperado A"},
        {part("A") + "--XX--\r\n", "falta o campo B"},
        {part("A") + part("B") + part("C") + "--XX--\r\n", "campo a mais: C"},
        {part("A") + part("B"), "parte sem boundary seguinte"},
    };
    THttpClient http;
    for (const Case& c : cases) {
        try {
            http.Post(svc.BaseUrl() + "/ws/ws/token", kType, c.body);
            // Reached only when the post succeeded, so only the well-formed case may get here.
            EXPECT_STREQ(c.error, "");
        } catch (const EHttpError& e) {
            EXPECT_EQ(e.StatusCode, 400) << c.error;
        }
        EXPECT_EQ(svc.Requests().back().FormError, c.error);
    }
}

// A file: URL raises instead of being read.
TEST(HttpClient, RefusesOtherSchemes) {
    THttpClient http;
    EXPECT_THROW(http.Post("file:///etc/passwd", kType, kBody), EHttpError);
}

}  // namespace
