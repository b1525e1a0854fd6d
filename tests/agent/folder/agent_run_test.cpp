// The road of documents end to end: the headless driver runs the scheduler
// with the folder-scan module over a temporary tree of generated PDFs and
// posts to the fake web service; the test checks what the service received
// and where every file ended.
#include "FakeWebService.h"
#include "FbTestEnv.h"
#include "FederalSamples.h"
#include "KivText.h"
#include "KivUtils.h"
#include "MD5Digest2002.h"
#include "TestPdf.h"
#include "firebird/WkFirebird.h"
#include "ground/RecognitionTypes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

void Age(const fs::path& p) {
    struct timespec t[2];
    clock_gettime(CLOCK_REALTIME, &t[0]);
    t[0].tv_sec -= 60;
    t[1] = t[0];
    utimensat(AT_FDCWD, p.c_str(), t, 0);
}

class AgentRun : public ::testing::Test {
protected:
    void TearDown() override {
        try {
            FbTestEnv::Drop(DatabaseName());
        } catch (...) {
        }
        std::error_code ec;
        fs::remove_all(folder.Path() + "Log", ec);
        fs::remove_all(folder.Path() + "captura", ec);
        fs::remove_all(folder.Path() + "monitorada", ec);
    }
    std::string DatabaseName() const { return "localhost/3050:" + folder.Path() + "Log/Data/DATA.FDB"; }

    FbTestEnv::TempFolder folder;
    TFakeWebService svc;
};

TEST_F(AgentRun, CaptureAndMonitoredFoldersEndToEnd) {
    const std::string capture = folder.Path() + "captura";
    const std::string monitored = folder.Path() + "monitorada";
    fs::create_directories(capture + "/sub");
    fs::create_directories(monitored + "/a");
    const std::vector<std::string> captured = WriteFederalSamples(capture);
    // The monitored copies differ from the captured ones by one line of text.
    std::vector<std::string> watchedA;
    for (const TFederalSample& sample : FederalSamples()) {
        std::vector<TTestPdfPage> pages = sample.Pages;
        pages[0].Texts.push_back({20, 12, 6, "copia da pasta monitorada"});
        watchedA.push_back(monitored + "/a/" + sample.Name + ".pdf");
        WriteTestPdf(watchedA.back(), pages);
    }
    WriteTestPdf(capture + "/lista.pdf", {TTestPdfPage{595, 842, {{50, 790, 10, "Lista de compras da semana"}}}});
    std::ofstream(capture + "/notas.txt") << "x";
    WriteTestPdf(capture + "/sub/dentro.pdf", FederalSamples().front().Pages);
    std::ofstream(monitored + "/a/leia.txt") << "x";
    for (auto& e : fs::recursive_directory_iterator(folder.Path()))
        if (e.is_regular_file()) Age(e.path());
    std::map<std::string, std::string> hashOf;
    for (const std::string& p : captured) hashOf[p] = MD5FileHex(p);
    for (const std::string& p : watchedA) hashOf[p] = MD5FileHex(p);

    svc.Respond([](const TFakeRequest& r) { return TFakeReply::Positive(TFakeWebService::HashesInData(r)); });
    std::ofstream(folder.Path() + "vantor.ini")
        << "[VANTOR]\nPORT_LOCALHOST_FB=3050\nSENHA_PADRAO_FB=" << FbTestEnv::Password()
        << "\nCHAVE_ACESSO=chave\nDOCUMENTO=11222333000181\nUSUARIO=ana\nSINCRONIZA_OBRIGACAO=S\n"
        << "FOLDER_LIMIT_COUNT=1\nFOLDER_COUNT=1\nFOLDER_INDEX_0=" << monitored << "\nPASTA_CAPTURA=" << capture
        << "\nURL_SERVICO=" << svc.BaseUrl() << "\n";

    // The capture folder's remainder after its first ten is read by the
    // follow-up capture check of the same run; the monitored folder's by the
    // second run, as the folders timer would a minute later.
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(RunAndWait(AGENT_RUN_PATH, {folder.Path(), "--capture", "--scan"}, folder.Path()), 0);

    // What the service received: every sample of both folders once, in
    // well-formed uploads of at most ten documents.
    std::multiset<std::string> received;
    for (const TFakeRequest& r : svc.Requests()) {
        if (r.Path != "/ws/ws/gateway") continue;
        EXPECT_EQ(r.FormError, "");
        EXPECT_EQ(r.Field("MODULO"), "GUIA");
        EXPECT_EQ(r.Field("DOCUMENTO"), "11222333000181");
        EXPECT_LE(r.Files().size(), 10u);
        EXPECT_EQ(r.Field("COUNT"), std::to_string(r.Files().size()));
        for (const std::string& h : TFakeWebService::HashesInData(r)) received.insert(h);
    }
    EXPECT_EQ(received.size(), hashOf.size());
    for (const auto& [path, hash] : hashOf) EXPECT_EQ(received.count(hash), 1u) << path;

    // Where every file ended.
    const std::string ret = capture + "/Retorno/";
    const auto& samples = FederalSamples();
    for (size_t i = 0; i < samples.size(); ++i) {
        const std::string filed = ret + "Recibos/" + AnsiToUtf8(KindNames[samples[i].Kind]) + "/" +
                                  samples[i].Periodo.substr(0, 7) + "/" + samples[i].Name + ".pdf";
        EXPECT_TRUE(fs::exists(filed)) << filed;
        EXPECT_FALSE(fs::exists(captured[i]));
        EXPECT_TRUE(fs::exists(watchedA[i])) << "a monitored file stays where it is";
    }
    EXPECT_TRUE(fs::exists(ret + AnsiToUtf8("Não Reconhecidos/lista.pdf")));
    EXPECT_TRUE(fs::exists(ret + AnsiToUtf8("Inválidos/notas(não é uma extensão recibo).txt")));
    EXPECT_TRUE(fs::exists(capture + "/sub/dentro.pdf"));
    EXPECT_TRUE(fs::exists(monitored + "/a/leia.txt"));

    // What the local database keeps: every sent document by its content.
    std::set<std::string> rows;
    for (const std::string& h : FbTestEnv::Rows(DatabaseName(), "select HASH from FILES where MODULO = 'GUIA'")) rows.insert(h);
    for (const auto& [path, hash] : hashOf) EXPECT_TRUE(rows.count(MD5StringHex(hash))) << path;
}

}  // namespace
