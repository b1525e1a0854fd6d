// The folder scan with the real recognition engine: file names that a shell,
// a JSON text or a multipart header would take apart go through the walk,
// the text layer and OCR, the upload and the move untouched.
#include "FolderScanEnv.h"

#include "FederalSamples.h"
#include "HostilePdfs.h"
#include "KivText.h"
#include "MD5Digest2002.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// The engine, with what it answered kept for the test.
class TRecordingEngine : public TEngineRecogniser {
public:
    TRecognitionResult Recognise(const std::string& fsPath, bool useOcr, const std::string& ocrDocument) override {
        TRecognitionResult r = TEngineRecogniser::Recognise(fsPath, useOcr, ocrDocument);
        std::lock_guard<std::mutex> lock(mutex);
        results[fs::path(fsPath).filename().string()] = r;
        return r;
    }
    std::mutex mutex;
    std::map<std::string, TRecognitionResult> results;
};

class FolderEngine : public ::testing::Test, public TFolderScanEnv {
protected:
    // One capture scan of Root() by the engine, with the build's OCR
    // programs; gives the documents the module collected.
    int ScanCaptureWith(const std::shared_ptr<TRecordingEngine>& engine) {
        SetProgramFolder(WK_OCR_TOOLS_DIR);   // where the OCR programs are
        TUpload task;
        task.Kind = ekGuia;
        task.UpIndex = 1;
        task.Folder = Root();
        task.PastaCaptura = Root();
        task.Instancia = 1;
        int count = 0;
        {
            TExportContext context = Context(task);
            context.Settings.UseLumetra = true;
            TFolderScanOptions options = Options();
            options.Recogniser = engine;
            auto m = Make(context, options);
            m->DoExport();
            count = m->Count;
        }
        SetProgramFolder("");
        return count;
    }
};

TEST_F(FolderEngine, HostileFileNamesGoThroughScanOcrUploadAndMove) {
    const TFederalSample& sample = FederalSamples().front();
    const std::string textName = "a\"b\\c$d\ne '$(touch x)'.pdf";
    const std::string scanName = "o\"c\\r$HOME\nscan.pdf";
    WriteTestPdf(Root() + "/" + textName, sample.Pages);
    std::vector<TTestPdfPage> image = sample.Pages;
    image[0].ImageOnly = true;
    WriteTestPdf(Root() + "/" + scanName, image);
    const std::string textHash = MD5FileHex(Root() + "/" + textName);

    auto engine = std::make_shared<TRecordingEngine>();
    EXPECT_GE(ScanCaptureWith(engine), 1);

    // The text layer was read and recognised; OCR read the scanned one.
    ASSERT_EQ(engine->results.size(), 2u);
    EXPECT_EQ(engine->results[textName].Guia.TipoGuia, sample.Kind);
    EXPECT_FALSE(Trim(engine->results[scanName].OcrText).empty());

    // The upload: one well-formed JSON text naming the file as it is, and a
    // file part whose header the name could not break.
    ASSERT_GE(svc.RequestCount(), 1u);
    const TFakeRequest r = svc.Requests()[0];
    EXPECT_EQ(r.FormError, "");
    const std::string data = r.Field("DATA");
    EXPECT_NE(data.find("\"hash\":\"" + textHash + "\""), std::string::npos);
    EXPECT_NE(data.find("a\\\"b\\\\c$d\\ne '$(touch x)'.pdf\"}"), std::string::npos) << data;
    auto files = r.Files();
    ASSERT_GE(files.size(), 1u);
    EXPECT_EQ(files[0]->Name, "file1");
    EXPECT_EQ(files[0]->FileName.find('\n'), std::string::npos);
    EXPECT_EQ(files[0]->Value, [&] {
        std::string bytes;
        FolderFiles::ReadWholeFile(Root() + "/Retorno/Recibos/" + AnsiToUtf8(KindNames[sample.Kind]) + "/" +
                                       sample.Periodo.substr(0, 7) + "/" + textName,
                                   bytes);
        return bytes;
    }());

    // Both files left the capture folder under their own names; nothing was
    // created by a command hidden in a name.
    EXPECT_FALSE(fs::exists(Root() + "/" + textName));
    EXPECT_FALSE(fs::exists(Root() + "/" + scanName));
    bool filedScan = fs::exists(Root() + "/Retorno/" + AnsiToUtf8("Não Reconhecidos") + "/" + scanName);
    for (auto& e : fs::recursive_directory_iterator(Root() + "/Retorno/Recibos"))
        if (e.path().filename() == scanName) filedScan = true;
    EXPECT_TRUE(filedScan);
    EXPECT_FALSE(fs::exists("x"));
    EXPECT_FALSE(fs::exists(Root() + "/x"));
}

// A payment guide whose media box was made 64,940 points wide goes to OCR
// (it is no declaration); the page is refused there instead of being drawn
// at gigabytes for a minute, twice. The scan ends well within one OCR time
// limit, no OCR program grew past its memory limit, and the documents of
// the same folder are sent and filed.
TEST_F(FolderEngine, PageDrawnHugeIsRefusedAndTheDocumentsBesideItAreSentAndFiled) {
    WriteMediaBoxMutatedGuide(Root() + "/guia.pdf");
    const std::vector<TFederalSample> good(FederalSamples().begin(), FederalSamples().begin() + 3);
    std::set<std::string> goodHashes;
    for (const TFederalSample& sample : good) {
        WriteTestPdf(Root() + "/" + sample.Name + ".pdf", sample.Pages);
        goodHashes.insert(MD5FileHex(Root() + "/" + sample.Name + ".pdf"));
    }
    auto engine = std::make_shared<TRecordingEngine>();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ScanCaptureWith(engine), 3);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    // Not a speed target: a page drawn in full ran into two limits of 60 s.
    EXPECT_LT(elapsed, std::chrono::seconds(70));
    struct rusage children {};
    getrusage(RUSAGE_CHILDREN, &children);
    EXPECT_LT(children.ru_maxrss, 1L << 20) << "KB of the largest OCR program";

    EXPECT_EQ(engine->results["guia.pdf"].Guia.TipoGuia, 0);
    EXPECT_EQ(Trim(engine->results["guia.pdf"].OcrText), "");
    EXPECT_TRUE(fs::exists(Root() + "/Retorno/" + AnsiToUtf8("Não Reconhecidos") + "/guia.pdf"));
    std::set<std::string> received;
    for (const TFakeRequest& r : svc.Requests())
        for (const std::string& h : TFakeWebService::HashesInData(r)) received.insert(h);
    EXPECT_EQ(received, goodHashes);
    for (const TFederalSample& sample : good)
        EXPECT_TRUE(fs::exists(Root() + "/Retorno/Recibos/" + AnsiToUtf8(KindNames[sample.Kind]) + "/" +
                               sample.Periodo.substr(0, 7) + "/" + sample.Name + ".pdf"))
            << sample.Name;
    std::ifstream in(folder.Path() + "Log/log.txt", std::ios::binary);
    const std::string logText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(logText.find("maior que 14400 pontos de lado (página 1 de " + Root() + "/guia.pdf)"),
              std::string::npos)
        << logText;
}

}  // namespace
