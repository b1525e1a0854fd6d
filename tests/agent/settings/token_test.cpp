/*
 * Tests RequestAccessKey against a local fake web service. It posts a form to /ws/ws/token under
 * the settings' ServiceUrl and returns the key taken from the reply text. The fake records each
 * request, so the tests check the form field names and values, the headers, and that a refusal
 * gives an empty key. They also check that an HTTP error or a closed connection throws EHttpError
 * without a retry, and that a configured proxy is used.
 */
#include "settings/AgentSettings.h"

#include "FakeWebService.h"
#include "http/HttpClient.h"

#include <gtest/gtest.h>

namespace {

TEST(RequestAccessKey, PostsTheTokenFormAndReadsTheKey) {
    TFakeWebService svc;
    svc.Answer("/ws/ws/token", TFakeReply::Text("RETURN:CHAVE-99"));
    TAgentSettings s;
    s.Version = "1.0.0.1";
    s.ServiceUrl = svc.BaseUrl();
    EXPECT_EQ(RequestAccessKey(s, "12345678000190", "ana", "s%nh\xE1"), "CHAVE-99");
    auto reqs = svc.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    const TFakeRequest& r = reqs[0];
    EXPECT_EQ(r.Path, "/ws/ws/token");
    // An empty FormError means the fake could parse the body as a form. The field names must then
    // equal the fake's token field list.
    EXPECT_EQ(r.FormError, "");
    EXPECT_EQ(r.FieldNames(), TFakeWebService::TokenFields());
    EXPECT_EQ(r.Field("MAX_FILE_SIZE"), "67108864");
    EXPECT_EQ(r.Field("VERSION_VANTOR_DESKTOP"), "1.0.0.1");
    EXPECT_EQ(r.Field("DOCUMENTO"), "12345678000190");
    EXPECT_EQ(r.Field("USUARIO"), "ana");
    EXPECT_EQ(r.Field("SENHA"), "s%nh\xE1");   // byte for byte
    EXPECT_EQ(r.Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    // The post goes out without an Expect header.
    EXPECT_FALSE(r.HasHeader("Expect"));
}

TEST(RequestAccessKey, RefusalsGiveNoKeyAndErrorsPropagate) {
    TFakeWebService svc;
    TAgentSettings s;
    s.ServiceUrl = svc.BaseUrl();
    svc.Answer("/ws/ws/token", TFakeReply::Text("RETURN:USUARIO_INEXISTENTE"));
    EXPECT_EQ(RequestAccessKey(s, "1", "u", "p"), "");
    svc.Answer("/ws/ws/token", TFakeReply::Error(500));
    EXPECT_THROW(RequestAccessKey(s, "1", "u", "p"), EHttpError);
    svc.Answer("/ws/ws/token", TFakeReply::Close());
    EXPECT_THROW(RequestAccessKey(s, "1", "u", "p"), EHttpError);
    EXPECT_EQ(svc.RequestCount(), 3u);   // no retry
}

TEST(RequestAccessKey, GoesThroughTheConfiguredProxy) {
    TFakeWebService proxy;
    // The fake acts as the proxy, so it is answered for the absolute URL of the token path. With
    // no proxy user set, no Proxy-Authorization header is sent.
    proxy.Answer("http://servico.invalid/ws/ws/token", TFakeReply::Text("RETURN:VIA-PROXY"));
    TAgentSettings s;
    s.ServiceUrl = "http://servico.invalid";
    s.Proxy.Server = "127.0.0.1";
    s.Proxy.Port = proxy.Port();
    EXPECT_EQ(RequestAccessKey(s, "1", "u", "p"), "VIA-PROXY");
    ASSERT_EQ(proxy.RequestCount(), 1u);
    EXPECT_FALSE(proxy.Requests()[0].HasHeader("Proxy-Authorization"));
}

}  // namespace
