// The folder scan against the local database, the fake web service and a
// recogniser the test controls.
#include "FolderScanEnv.h"

#include "KivText.h"
#include "MD5Digest2002.h"
#include "export/ExportText.h"
#include "folder/FolderClaims.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace fs = std::filesystem;

namespace {

class FolderScan : public ::testing::Test, public TFolderScanEnv {
protected:
    // Default content carries the relative path, so every such file has its own fingerprint.
    std::string Pdf(const std::string& rel, const std::string& bytes = "") {
        std::string path = Root() + "/" + rel;
        WriteFile(path, bytes.empty() ? "%PDF-1.4 " + rel : bytes);
        return path;
    }
    // The content fingerprint is the file's MD5 in hex, the same value the uploads carry.
    std::string Fingerprint(const std::string& path) { return MD5FileHex(path); }
    // The FILES row of a content fingerprint, "PARAMETRO|COMENTARIO".
    std::vector<std::string> FilesRow(const std::string& fingerprint) {
        // FILES is keyed by the MD5 of that hex fingerprint, not by the fingerprint itself.
        return Rows("select PARAMETRO, COMENTARIO from FILES where HASH = '" + MD5StringHex(fingerprint) + "'");
    }
    int DocumentsUploaded() {
        int n = 0;
        // Counts file parts across every request the fake service received.
        for (const TFakeRequest& r : svc.Requests()) n += static_cast<int>(r.Files().size());
        return n;
    }
    int ReadIndex(int instance) {
        auto rows = Rows("select FOLDER_INDEX from FOLDERS_READ_INDEX where HASH = '" + MD5StringHex(Root()) +
                         "' and INSTANCIA = " + std::to_string(instance));
        // -1 means no position is stored for that instance.
        return rows.empty() ? -1 : std::stoi(rows[0]);
    }
    bool MarkedRead(const std::string& folder) {
        // A folder counts as read when FOLDERS holds a row keyed by the MD5 of its path.
        return CountRows("select 1 from FOLDERS where HASH = '" + MD5StringHex(folder) + "'") == 1;
    }
};

// Ten documents go per upload, so 25 files go as 10, 10 and 5, with moreToRead set while files
// remain. A fourth walk finds nothing, posts nothing and puts the position back at zero. Each file
// gets one FILES row with its path and an empty note.
TEST_F(FolderScan, TwentyFivePdfsGoUpAsTenTenFiveAndTheResumePositionReturnsToZero) {
    for (int i = 0; i < 25; ++i) Pdf("lote/d" + std::to_string(100 + i) + ".pdf");
    EXPECT_EQ(Scan(Root()), 10);
    EXPECT_TRUE(moreToRead);
    EXPECT_EQ(Scan(Root()), 10);
    EXPECT_EQ(Scan(Root()), 5);
    EXPECT_FALSE(moreToRead);
    EXPECT_EQ(ReadIndex(1), 2);   // the last visit of a walk that collected fewer than ten
    EXPECT_EQ(Scan(Root()), 0);
    EXPECT_EQ(ReadIndex(1), 0);

    ASSERT_EQ(svc.RequestCount(), 3u);   // nothing to post the fourth time
    std::set<std::string> sent;
    for (const TFakeRequest& r : svc.Requests()) {
        EXPECT_EQ(r.FormError, "");
        EXPECT_EQ(r.Field("COUNT"), std::to_string(r.Files().size()));
        for (const std::string& h : TFakeWebService::HashesInData(r)) sent.insert(h);
    }
    EXPECT_EQ(sent.size(), 25u);
    for (int i = 0; i < 25; ++i) {
        std::string path = Root() + "/lote/d" + std::to_string(100 + i) + ".pdf";
        auto row = FilesRow(Fingerprint(path));
        ASSERT_EQ(row.size(), 1u) << path;
        EXPECT_EQ(row[0], path + "|");
    }
    EXPECT_TRUE(MarkedRead(Root() + "/lote"));
    EXPECT_FALSE(MarkedRead(Root()));   // the task's own folder never gets a read time
    EXPECT_GT(fastInterval.load(), 0);
}

// The subfolder a is listed before b.pdf. Its ten documents fill the upload, which ends the
// listing of the root as well, so b.pdf waits for the next scan.
TEST_F(FolderScan, ASubfolderThatFillsTheUploadEndsTheListingOfTheFoldersAbove) {
    for (int i = 0; i < 10; ++i) Pdf("a/d" + std::to_string(i) + ".pdf");
    Pdf("b.pdf");   // listed after the subfolder "a"
    EXPECT_EQ(Scan(Root()), 10);
    ASSERT_EQ(svc.RequestCount(), 1u);
    EXPECT_EQ(svc.Requests()[0].Files().size(), 10u);
    EXPECT_EQ(Scan(Root()), 1);
}

TEST_F(FolderScan, SecondInstanceResumesWhereItStoppedWhileTheFirstStartsAtTheTop) {
    Instances = 2;
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 4; ++i) Pdf("p" + std::to_string(f) + "/d" + std::to_string(i) + ".pdf");
    // Instance 2 reads the first two folders (8 documents), then stops in the
    // third when it reaches ten.
    EXPECT_EQ(Scan(Root(), 2), 10);
    EXPECT_EQ(ReadIndex(2), 3);   // root, p0, p1 done
    EXPECT_EQ(Scan(Root(), 2), 2);
    // Instance 1 always walks from the top and saves no effect on instance 2.
    Pdf("p0/novo.pdf");
    EXPECT_EQ(Scan(Root(), 1), 1);
    // Four is where instance 2's own second scan left it; instance 1's walk from the top did not
    // change it.
    EXPECT_EQ(ReadIndex(2), 4);
}

TEST_F(FolderScan, AFolderHeldByAnotherVisitIsPassedOverAndItsClaimIsNotDropped) {
    Pdf("a/x.pdf");
    Pdf("b/y.pdf");
    // FolderTempClaim returns false when it takes a free claim, so this line holds /a as another
    // visit would.
    ASSERT_FALSE(FolderClaims::FolderTempClaim(Root() + "/a"));   // another instance is in it
    EXPECT_EQ(Scan(Root()), 1);
    EXPECT_EQ(Recogniser->Seen.size(), 1u);
    EXPECT_EQ(fs::path(Recogniser->Seen[0]).filename(), "y.pdf");
    EXPECT_FALSE(MarkedRead(Root() + "/a"));
    // The visit that did not take the claim leaves it with its owner.
    EXPECT_TRUE(FolderClaims::FolderTempClaim(Root() + "/a"));
    // Only the claim on /a remains; the scan released every claim it took itself.
    EXPECT_EQ(FolderClaims::FolderTempCount(), 1);
}

// Four rounds of two instances scan the 24 files at once. Every fingerprint reaches the service
// once, the recogniser runs 24 times, and no folder claim is left. The 5 ms delay widens the time
// both scans spend in the tree together.
TEST_F(FolderScan, TwoInstancesRunningTogetherNeverTakeOneFile) {
    Instances = 2;
    Recogniser->DelayMs = 5;
    for (int f = 0; f < 4; ++f)
        for (int i = 0; i < 6; ++i) Pdf("q" + std::to_string(f) + "/d" + std::to_string(i) + ".pdf");
    for (int round = 0; round < 4; ++round) {
        std::thread a([&] { Scan(Root(), 1); });
        std::thread b([&] { Scan(Root(), 2); });
        a.join();
        b.join();
    }
    std::multiset<std::string> sent;
    for (const TFakeRequest& r : svc.Requests())
        for (const std::string& h : TFakeWebService::HashesInData(r)) sent.insert(h);
    EXPECT_EQ(sent.size(), 24u);
    EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()).size(), sent.size());
    EXPECT_EQ(Recogniser->Calls.load(), 24);
    EXPECT_EQ(FolderClaims::FolderTempCount(), 0);
}

// Sizes are decimal megabytes while the limit is 60 MiB, 62,914,560 bytes. 20 MB plus 50 MB is
// 70,000,000 bytes and would pass it, so the 50 MB file waits for the next task. The 70 MB file
// gets one row noted " > 60Mb." and is never recognised.
TEST_F(FolderScan, OversizedFilesAreRecordedOnceAndTheUploadStopsAtSixtyMegabytes) {
    auto sized = [&](const std::string& rel, int64_t bytes) {
        std::string path = Pdf(rel, "%PDF");
        fs::resize_file(path, static_cast<uintmax_t>(bytes));
        return path;
    };
    std::string big = sized("a/big70.pdf", 70 * 1000 * 1000);
    std::string d20 = sized("b/d20.pdf", 20 * 1000 * 1000);
    std::string d50 = sized("b/e50.pdf", 50 * 1000 * 1000);

    EXPECT_EQ(Scan(Root()), 1);   // the 20 MB one; the 50 MB one would pass 60 MiB
    auto row = FilesRow(Fingerprint(big));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0], big + "| > 60Mb.");
    EXPECT_EQ(Recogniser->Calls.load(), 1);

    EXPECT_EQ(Scan(Root()), 1);   // the 50 MB one in the next task
    EXPECT_EQ(Scan(Root()), 0);
    EXPECT_EQ(Recogniser->Calls.load(), 2);   // the big one is never offered
    EXPECT_EQ(FilesRow(Fingerprint(big)).size(), 1u);
    EXPECT_EQ(FilesRow(Fingerprint(d50)).size(), 1u);
}

TEST_F(FolderScan, AnExceptionRuleKeepsAChangedFolderAndItsSubfoldersOut) {
    // The rule is in capitals with Windows line ends and still matches Privado. Its subfolder sub
    // is left out too and never marked read.
    WriteFile(folder.Path() + "excecao_pastas.ini", "\r\nPRIVADO\r\n");
    Pdf("Privado/x.pdf");
    Pdf("Privado/sub/y.pdf");
    Pdf("Publico/z.pdf");
    EXPECT_EQ(Scan(Root()), 1);
    ASSERT_EQ(Recogniser->Seen.size(), 1u);
    EXPECT_EQ(fs::path(Recogniser->Seen[0]).filename(), "z.pdf");
    EXPECT_FALSE(MarkedRead(Root() + "/Privado/sub"));
}

// The folder's time is a day old while its file is new. Outside the drive prefix only the folder
// time counts, so nothing changed. Under the prefix, here Root's first six characters, the new
// file counts until it too is aged. A prefix of blanks matches no path.
TEST_F(FolderScan, UnderTheDrivePrefixANewFileIsAChangeEvenWhenTheFolderTimesDidNotMove) {
    std::string sub = Root() + "/s";
    Pdf("s/novo.pdf");
    Age(sub, 86400);
    const TDateTime since = IncDay(Now(), 0) - 1.0 / 24 / 60;   // a minute ago
    TUpload task;
    task.Folder = Root();
    EXPECT_FALSE(Make(task)->FolderChangedSince(sub, since));
    GDrive = Root().substr(0, 6);
    auto m = Make(task);
    EXPECT_TRUE(m->IsGDrivePath(AnsiLowerCase(sub)));
    EXPECT_TRUE(m->FolderChangedSince(sub, since));
    Age(sub + "/novo.pdf", 86400);
    EXPECT_FALSE(m->FolderChangedSince(sub, since));
    GDrive = "  ";
    EXPECT_FALSE(Make(task)->IsGDrivePath(sub));
}

// A .txt file in a monitored folder is passed and left where it is, yet its folder is never marked
// read. The folder holding only a PDF is marked read after a walk that finds nothing new.
TEST_F(FolderScan, AFileOfAnotherTypeKeepsItsFolderFromBeingMarkedRead) {
    Pdf("com_txt/a.pdf");
    WriteFile(Root() + "/com_txt/notas.txt", "x");
    Pdf("so_pdf/b.pdf");
    EXPECT_EQ(Scan(Root()), 2);
    EXPECT_EQ(Scan(Root()), 0);
    EXPECT_TRUE(MarkedRead(Root() + "/so_pdf"));
    EXPECT_FALSE(MarkedRead(Root() + "/com_txt"));
    EXPECT_TRUE(fs::exists(Root() + "/com_txt/notas.txt"));
}

// The unrecognised XML is recorded with its note and its folder marked read. The PDF with blank
// text gets no row and keeps folder y unread, while the one with text is recorded. The second walk
// recognises nothing: three calls in all, the blank one held by its claim.
TEST_F(FolderScan, UnrecognisedXmlIsSettledWhileAScannedPdfWithoutTextStaysOpen) {
    Recogniser->ByName["ret.xml"] = TFakeRecogniser::Unrecognised("<xml/>", "");
    Recogniser->ByName["scan.pdf"] = TFakeRecogniser::Unrecognised("  ", "");
    Recogniser->ByName["texto.pdf"] = TFakeRecogniser::Unrecognised("algo", "algo mais");
    std::string xml = Pdf("x/ret.xml", "<xml/>");
    std::string scan = Pdf("y/scan.pdf");
    std::string text = Pdf("y/texto.pdf");
    EXPECT_EQ(Scan(Root()), 0);
    EXPECT_EQ(ReadIndex(1), 0);   // positions saved on the way, then back to the top
    auto row = FilesRow(Fingerprint(xml));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0], xml + "| Não reconhecido.");
    EXPECT_EQ(FilesRow(Fingerprint(text)).size(), 1u);
    EXPECT_TRUE(FilesRow(Fingerprint(scan)).empty());
    EXPECT_TRUE(MarkedRead(Root() + "/x"));
    EXPECT_FALSE(MarkedRead(Root() + "/y"));
    EXPECT_EQ(Scan(Root()), 0);
    EXPECT_EQ(Recogniser->Calls.load(), 3);   // the scanned one stays claimed in this process
}

// Digits are counted without punctuation. For kind 30, 9, 11 and 14 digits pass while 7, 10 and 15
// fail; kind 41 takes 10, 61 takes 8, and 47 takes 5 but not 3. A period of 2099-12-01 passes and
// the next day fails. Kind 5 needs the tax switch, kind 30 the obligation switch, and kinds 74 and
// 0 fail with both on.
TEST_F(FolderScan, AcceptanceByFamilyPeriodAndDigitCount) {
    TUpload task;
    // A module with the two switches and the start date.
    auto module = [&](bool obrigacao, bool imposto, TDateTime desde) {
        TExportContext c = Context(task);
        c.Settings.SincronizaObrigacao = obrigacao;
        c.Settings.SincronizaImposto = imposto;
        c.Settings.ImpostoDesde = desde;
        return Make(c, Options());
    };
    struct Case {
        bool obrigacao, imposto;
        int kind;
        const char* documento;
        TDateTime periodo;
        bool accepted;
    } cases[] = {
        {true, false, 30, "12.345.678/0001-90", EncodeDate(2024, 1, 31), true},
        {true, false, 30, "1234567890", EncodeDate(2024, 1, 31), false},
        {true, false, 41, "1234567890", EncodeDate(2024, 1, 31), true},
        {true, false, 61, "12345678", EncodeDate(2024, 1, 31), true},
        {true, false, 47, "12345", EncodeDate(2024, 1, 31), true},
        {true, false, 47, "123", EncodeDate(2024, 1, 31), false},
        {true, false, 30, "1234567", EncodeDate(2024, 1, 31), false},
        {true, false, 30, "123456789", EncodeDate(2024, 1, 31), true},
        {true, false, 30, "123456789012345", EncodeDate(2024, 1, 31), false},
        {true, false, 30, "123.456.789-01", EncodeDate(2099, 12, 1), true},
        {true, false, 30, "123.456.789-01", EncodeDate(2099, 12, 2), false},
        {true, false, 30, "123.456.789-01", 0, true},   // no start date: a zero period passes
        {false, true, 30, "12.345.678/0001-90", EncodeDate(2024, 1, 31), false},
        {false, true, 5, "12.345.678/0001-90", EncodeDate(2024, 1, 31), true},
        {true, true, 5, "12.345.678/0001-90", EncodeDate(2024, 1, 31), true},
        {true, true, 74, "12.345.678/0001-90", EncodeDate(2024, 1, 31), false},
        {false, false, 30, "12.345.678/0001-90", EncodeDate(2024, 1, 31), false},
        {true, false, 0, "12.345.678/0001-90", EncodeDate(2024, 1, 31), false},
    };
    for (const Case& c : cases) {
        TGuia g;
        g.TipoGuia = static_cast<uint8_t>(c.kind);
        g.Documento = c.documento;
        g.Periodo = c.periodo;
        EXPECT_EQ(module(c.obrigacao, c.imposto, 0)->IsDocumentAccepted(g), c.accepted)
            << c.kind << " " << c.documento << " " << c.periodo;
    }
    // With a start date set, a zero period falls before it and fails, while a period on the start
    // date itself passes.
    auto m = module(true, false, EncodeDate(2024, 1, 1));
    TGuia g;
    g.TipoGuia = 30;
    g.Documento = "12345678000190";
    EXPECT_FALSE(m->IsDocumentAccepted(g));   // zero period before the start date
    g.Periodo = EncodeDate(2024, 1, 1);
    EXPECT_TRUE(m->IsDocumentAccepted(g));
}

TEST_F(FolderScan, EveryJsonStringIsEscapedAndTheNameKeepsItsCharacters) {
    TUpload task;
    auto m = Make(task);
    TGuia g;
    g.TipoGuia = 30;
    g.Documento = "12\"3";
    g.Periodo = EncodeDate(2024, 2, 29);
    g.Descricao = "RECIBO=a\\b;";
    std::string json = m->BuildDocumentJson(g, "ABC", "/t/a\"b\\c$d\ne\xE9.pdf");
    EXPECT_EQ(json, std::string("{\"tipo_guia\":\"") + JsonEscape(KindNames[30]) +
                        "\",\"documento\":\"12\\\"3\",\"periodo_apuracao\":\"2024-02-29\",\"vencimento\":"
                        "\"1899-12-30\",\"valor\":0,\"descricao\":\"RECIBO=a\\\\b;\",\"hash\":\"ABC\",\"filename\":"
                        "\"\\/t\\/a\\\"b\\\\c$d\\ne\\u00E9.pdf\"}");
}

// The reply confirms a and c only, so both are filed under the month folder and get FILES rows. b
// stays in place unrecorded, yet the scan still counts all three as collected.
TEST_F(FolderScan, OnlyTheFingerprintsTheReplyEchoesAreRecordedAndFiled) {
    std::string capture = Root();
    std::string a = Pdf("a.pdf"), b = Pdf("b.pdf"), c = Pdf("c.pdf");
    std::string fa = Fingerprint(a), fb = Fingerprint(b), fc = Fingerprint(c);
    svc.Respond([&](const TFakeRequest&) { return TFakeReply::Positive({fa, fc}); });
    EXPECT_EQ(Scan(capture, 1, capture), 3);
    const std::string month = folder.Path() + "tree/Retorno/Recibos/" + AnsiToUtf8(KindNames[30]) + "/2024-01/";
    EXPECT_TRUE(fs::exists(month + "a.pdf"));
    EXPECT_TRUE(fs::exists(month + "c.pdf"));
    EXPECT_TRUE(fs::exists(b));
    EXPECT_EQ(FilesRow(fa).size(), 1u);
    EXPECT_EQ(FilesRow(fc).size(), 1u);
    EXPECT_TRUE(FilesRow(fb).empty());
}

// Capture mode moves every file of the top folder. ok.pdf takes Move(3) because ok.pdf and Move(2)
// are already there. The unrecognised PDF, the .xls and the file sent before each go to their own
// folder, the subfolder is untouched, and the log gets four lines.
TEST_F(FolderScan, CaptureModeFilesEveryKindOfFileAndLeavesSubfoldersAlone) {
    const std::string capture = Root();
    const std::string ret = Root() + "/Retorno/";
    Recogniser->ByName["nao.pdf"] = TFakeRecogniser::Unrecognised("", "");
    Pdf("ok.pdf");
    Pdf("nao.pdf");
    WriteFile(Root() + "/planilha.xls", "x");
    std::string again = Pdf("ja.pdf");
    const std::string againHash = Fingerprint(again);
    Pdf("sub/dentro.pdf");
    // ja.pdf was sent before; the receipt folder already holds an ok.pdf.
    RecordSentBefore(again);
    const std::string month = ret + "Recibos/" + AnsiToUtf8(KindNames[30]) + "/2024-01/";
    WriteFile(month + "ok.pdf", "antigo");
    WriteFile(month + "ok - Move(2).pdf", "antigo 2");

    // Only ok.pdf is counted; the other three are set aside, not uploaded.
    EXPECT_EQ(Scan(capture, 1, capture), 1);
    EXPECT_TRUE(fs::exists(month + "ok - Move(3).pdf"));
    EXPECT_TRUE(fs::exists(ret + AnsiToUtf8("Não Reconhecidos") + "/nao.pdf"));
    EXPECT_TRUE(fs::exists(ret + AnsiToUtf8("Inválidos/planilha(não é uma extensão recibo).xls")));
    EXPECT_TRUE(fs::exists(ret + AnsiToUtf8("Já foram enviados/ja(recibo já enviado).pdf")));
    EXPECT_TRUE(fs::exists(Root() + "/sub/dentro.pdf"));
    EXPECT_FALSE(MarkedRead(capture));
    EXPECT_EQ(ReadIndex(1), -1);   // a capture scan keeps no resume position

    std::ifstream in(ret + "Log/" + FormatDateTime("yyyy-mm-dd", Now()) + ".log", std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("ok.pdf Reconhecido, movido para: " + Root() + "/Retorno/Recibos/"), std::string::npos);
    EXPECT_NE(log.find("nao.pdf não reconhecido, movido para: "), std::string::npos);
    EXPECT_NE(log.find("ja.pdf Hash: " + againHash + " já existe o hash"), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
}

// With the capture folder claimed by another visit, neither the PDF nor the .txt is moved.
TEST_F(FolderScan, CaptureFolderHeldByAnotherVisitLeavesItsFilesWhereTheyAre) {
    Pdf("a.pdf");
    WriteFile(Root() + "/b.txt", "x");
    FolderClaims::FolderTempClaim(Root());
    EXPECT_EQ(Scan(Root(), 1, Root()), 0);
    EXPECT_TRUE(fs::exists(Root() + "/a.pdf"));
    EXPECT_TRUE(fs::exists(Root() + "/b.txt"));
}

// The second scan finds the file already moved, and no FILES row is written at all.
TEST_F(FolderScan, ACaptureFileOverSixtyMegabytesIsSetAsideAsTooBigNeverAsSent) {
    std::string big = Pdf("grande.pdf", "%PDF");
    fs::resize_file(big, 70u * 1000 * 1000);
    EXPECT_EQ(Scan(Root(), 1, Root()), 0);
    EXPECT_EQ(Scan(Root(), 1, Root()), 0);
    EXPECT_TRUE(fs::exists(Root() + "/Retorno/Acima de 60Mb/grande.pdf"));
    EXPECT_FALSE(fs::exists(Root() + "/Retorno/" + AnsiToUtf8("Já foram enviados")));
    EXPECT_EQ(CountRows("select 1 from FILES"), 0);
}

// Even once FILES knows the file, the size check comes before FILES is asked. So it lands in Acima
// de 60Mb, never among the files already sent.
TEST_F(FolderScan, ACaptureFileOverSixtyMegabytesRecordedByAMonitoredScanIsStillNotFiledAsSent) {
    std::string big = Pdf("grande.pdf", "%PDF");
    fs::resize_file(big, 70u * 1000 * 1000);
    EXPECT_EQ(Scan(Root()), 0);   // a monitored scan records it as too big
    ASSERT_EQ(FilesRow(Fingerprint(big)).size(), 1u);
    EXPECT_EQ(Scan(Root(), 1, Root()), 0);
    EXPECT_TRUE(fs::exists(Root() + "/Retorno/Acima de 60Mb/grande.pdf"));
    EXPECT_FALSE(fs::exists(Root() + "/Retorno/" + AnsiToUtf8("Já foram enviados")));
}

TEST_F(FolderScan, ANoteLongerThanItsColumnNeverStopsTheWalk) {
    std::string deep;
    // Five folders of 220 characters make a path over 1,100 characters long, which goes into the
    // notes of the too-big and the unrecognised file.
    for (int i = 0; i < 5; ++i) deep += std::string(220, static_cast<char>('a' + i)) + "/";
    std::string big = Pdf(deep + "grande.pdf", "%PDF");
    fs::resize_file(big, 70u * 1000 * 1000);
    std::string xml = Pdf(deep + "nota.xml", "<x/>");
    Recogniser->ByName["nota.xml"] = TFakeRecogniser::Unrecognised("", "");
    Pdf("z.pdf");
    // Both long-path files still get their rows, and z.pdf is still uploaded after them.
    EXPECT_EQ(Scan(Root()), 1);
    EXPECT_EQ(FilesRow(Fingerprint(big)).size(), 1u);
    EXPECT_EQ(FilesRow(Fingerprint(xml)).size(), 1u);
    EXPECT_EQ(DocumentsUploaded(), 1);
}

// The reply confirms the upload, but the file was rewritten after it was sent. It stays in the
// capture folder and no receipt folder is made, though the scan still counts it.
TEST_F(FolderScan, AConfirmedDocumentThatChangedAfterTheUploadIsNotFiled) {
    std::string a = Pdf("a.pdf", "%PDF original");
    svc.Respond([&](const TFakeRequest& r) {
        WriteFile(a, "%PDF outro conteudo");   // rewritten while the upload was on its way
        return TFakeReply::Positive(TFakeWebService::HashesInData(r));
    });
    EXPECT_EQ(Scan(Root(), 1, Root()), 1);
    EXPECT_TRUE(fs::exists(a));
    EXPECT_FALSE(fs::exists(Root() + "/Retorno/Recibos"));
}

// With five quiet seconds, a new file is left alone, recheck is raised once and the recogniser is
// not called. Aged ten seconds, the file goes up and recheck is not raised again.
TEST_F(FolderScan, AFileStillBeingWrittenIsLeftForALaterScan) {
    QuietSeconds = 5;
    std::string a = Pdf("a.pdf");
    EXPECT_EQ(Scan(Root(), 1, Root()), 0);
    EXPECT_EQ(recheck.load(), 1);
    EXPECT_EQ(Recogniser->Calls.load(), 0);
    EXPECT_TRUE(fs::exists(a));
    Age(a, 10);
    EXPECT_EQ(Scan(Root(), 1, Root()), 1);
    EXPECT_EQ(recheck.load(), 1);
    // Outside capture mode the folder is not marked read meanwhile.
    std::string b = Pdf("m/b.pdf");
    EXPECT_EQ(Scan(Root()), 0);
    EXPECT_FALSE(MarkedRead(Root() + "/m"));
}

// ReanalyseFolder on a clears the read marks of a and its subfolder and empties the file claims,
// so both files are offered again.
TEST_F(FolderScan, ResetOffersEveryFileOfTheTreeAgain) {
    Pdf("a/x.pdf");
    Pdf("a/b/y.pdf");
    EXPECT_EQ(Scan(Root()), 2);
    EXPECT_EQ(Scan(Root()), 0);
    EXPECT_TRUE(MarkedRead(Root() + "/a/b"));
    {
        TUpload task;
        task.Folder = Root();
        Make(task)->ReanalyseFolder(Root() + "/a");
    }
    EXPECT_FALSE(MarkedRead(Root() + "/a"));
    EXPECT_FALSE(MarkedRead(Root() + "/a/b"));
    EXPECT_EQ(FolderClaims::FileTempCount(), 0);
    EXPECT_EQ(Scan(Root()), 2);
}

// FILES's answers kept between look-ups follow this process's writes: a
// row it adds ends a negative answer, a re-analysis that deletes rows ends
// the positive ones.
TEST_F(FolderScan, KeptFilesAnswersFollowTheRowsThisProcessWrites) {
    const std::string sent = Pdf("a/x.pdf");
    RecordSentBefore(sent);
    const std::string novo = Pdf("a/y.pdf");
    const std::vector<std::string> keys = {MD5FileHex(sent), MD5FileHex(novo)};
    TUpload task;
    task.Folder = Root();
    auto m = Make(task);
    m->ConnectDatabases();
    // The second look-up gives the same answers from the kept ones, and recording y turns its
    // negative answer. The re-analysis of a, run while disconnected, deletes both rows and ends
    // the positive answers too.
    EXPECT_EQ(m->FilesHaveKeysKept(keys), std::vector<bool>({true, false}));
    EXPECT_EQ(m->FilesHaveKeysKept(keys), std::vector<bool>({true, false}));
    m->FilesRecord(keys[1], novo);
    EXPECT_EQ(m->FilesHaveKeysKept(keys), std::vector<bool>({true, true}));
    m->DisconnectDatabases();
    m->ReanalyseFolder(Root() + "/a");
    m->ConnectDatabases();
    EXPECT_EQ(m->FilesHaveKeysKept(keys), std::vector<bool>({false, false}));
    m->DisconnectDatabases();
}

// At the program's end the reset stops between two files: a folder it
// finished is forgotten whole, the folder it was in and those it had not
// reached keep every row.
TEST_F(FolderScan, ResetStopsBetweenTwoFilesAtTheProgramsEnd) {
    for (const char* f : {"a/1.pdf", "a/2.pdf", "a/3.pdf", "c/1.pdf", "c/2.pdf", "c/3.pdf"}) Pdf(f);
    EXPECT_EQ(Scan(Root()), 6);
    // Walks that find nothing new mark the folders read (a folder whose
    // files were recorded a moment before may wait for the next walk).
    for (int i = 0; i < 3 && !(MarkedRead(Root() + "/a") && MarkedRead(Root() + "/c")); ++i) EXPECT_EQ(Scan(Root()), 0);
    ASSERT_TRUE(MarkedRead(Root() + "/a"));
    ASSERT_TRUE(MarkedRead(Root() + "/c"));

    // The program ends as the reset reaches the second file of the second folder.
    std::atomic<bool> ending{false};
    // Reads the reset's progress lines and keeps the folders in the order first seen. It raises
    // Ending at the second line of the second folder.
    struct TStopAt : ILogMonitorSink {
        std::atomic<bool>& Ending;
        std::vector<std::string> Folders;   // in the order the reset took their files
        int InSecond = 0;
        explicit TStopAt(std::atomic<bool>& e) : Ending(e) {}
        void DeliverLine(const std::string& line) override {
            // "... Preparando a pasta \"<folder>\" para reanalise...\rFile: <name>"
            const std::string head = "Preparando a pasta \"";
            const size_t from = line.find(head), to = line.find("\" para reanalise...\rFile: ");
            if (from == std::string::npos || to == std::string::npos) return;
            const std::string folder = line.substr(from + head.size(), to - from - head.size());
            if (Folders.empty() || Folders.back() != folder) Folders.push_back(folder);
            // Three lines of the first folder come first. The second folder's first line makes two
            // folders with InSecond at 1, and its next line brings InSecond to 2.
            if (Folders.size() == 2 && ++InSecond == 2) Ending = true;
        }
    };
    auto sink = std::make_shared<TStopAt>(ending);
    log.SetMonitorSink(sink);
    log.SetMonitorEnabled(true);
    {
        TUpload task;
        task.Folder = Root();
        TExportContext context = Context(task);
        context.Ending = &ending;
        Make(context, Options())->ReanalyseFolder(Root());
    }
    log.SetMonitorSink(nullptr);
    ASSERT_EQ(sink->Folders.size(), 2u);
    // The reset's folder order is not assumed; the first folder it took is the one that finished.
    const bool aFirst = sink->Folders[0] == Root() + "/a";
    const std::string done = Root() + (aFirst ? "/a" : "/c");
    const std::string cut = Root() + (aFirst ? "/c" : "/a");
    // The finished folder loses its read mark and all three rows. The folder cut after a file
    // keeps its mark and every row, so a folder's rows go only once the reset has been through all
    // its files.
    EXPECT_FALSE(MarkedRead(done));
    EXPECT_TRUE(MarkedRead(cut));
    for (const char* f : {"/1.pdf", "/2.pdf", "/3.pdf"}) {
        EXPECT_TRUE(FilesRow(Fingerprint(done + f)).empty()) << done + f;
        EXPECT_FALSE(FilesRow(Fingerprint(cut + f)).empty()) << cut + f;
    }
    EXPECT_EQ(Scan(Root()), 3);   // the finished folder's files go again, the others not
}

// The program's end during a document's recognition (its OCR runs ended)
// decides nothing about the file: in capture mode it stays where it is,
// unrecorded, for the next start.
TEST_F(FolderScan, ADocumentWhoseRecognitionTheProgramsEndCutIsLeftWhereItIs) {
    const std::string a = Pdf("a.pdf");
    std::atomic<bool> ending{false};
    // Raises Ending from inside Recognise, as the program's end would during OCR, and answers
    // unrecognised.
    struct TCut : IDocumentRecogniser {
        std::atomic<bool>& Ending;
        explicit TCut(std::atomic<bool>& e) : Ending(e) {}
        TRecognitionResult Recognise(const std::string&, bool, const std::string&) override {
            Ending = true;
            return TFakeRecogniser::Unrecognised("", "");
        }
    };
    TUpload task;
    task.Kind = ekGuia;
    // ++tasks gives this direct export a task number of its own.
    task.UpIndex = ++tasks;
    task.Folder = Root();
    task.Instancia = 1;
    task.PastaCaptura = Root();
    {
        TExportContext context = Context(task);
        context.Ending = &ending;
        TFolderScanOptions options = Options();
        options.Recogniser = std::make_shared<TCut>(ending);
        auto m = Make(context, options);
        m->DoExport();
        // Nothing was counted, even though an unrecognised answer in capture would otherwise move
        // the file aside.
        EXPECT_EQ(m->Count, 0);
    }
    EXPECT_TRUE(fs::exists(a));
    EXPECT_FALSE(fs::exists(Root() + "/Retorno"));
    EXPECT_TRUE(FilesRow(Fingerprint(a)).empty());
    EXPECT_EQ(svc.RequestCount(), 0u);
}

TEST_F(FolderScan, AMissingFolderFailsTheExport) {
    // The missing folder throws before anything is posted.
    EXPECT_THROW(Scan(Root() + "/nada"), std::exception);
    EXPECT_EQ(svc.RequestCount(), 0u);
}

}  // namespace
