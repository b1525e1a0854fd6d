// What the folder scan records, uploads and files, step by step, for a
// monitored tree and a capture folder, written out as text and compared
// with the record of the same trees taken before the local-database work
// of a walk was batched. Also: a process killed between an upload and the
// commit of its FILES rows re-sends, never records or files unconfirmed
// documents.
#include "FolderScanEnv.h"

#include "KivText.h"
#include "MD5Digest2002.h"
#include "export/ExportText.h"
#include "folder/FolderClaims.h"
#include "folder/ScanMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A record as the tests write it: per task a "TASK n COUNT c" line, the
// first rows of `files` (FILES only grows, in the order of its ID), then
// the rest of the task's lines.
struct TTaskRecord {
    int Count;
    size_t FilesRows;
    const char* Rest;
};
std::string Record(const std::string& files, std::initializer_list<TTaskRecord> tasks) {
    std::string out;
    int task = 0;
    for (const TTaskRecord& t : tasks) {
        size_t end = 0;
        for (size_t i = 0; i < t.FilesRows; ++i) end = files.find('\n', end) + 1;
        out += "TASK " + std::to_string(task++) + " COUNT " + std::to_string(t.Count) + "\n";
        out += files.substr(0, end) + t.Rest;
    }
    return out;
}

extern const std::string kMonitored;
extern const std::string kCapture;

class FolderBatch : public ::testing::Test, public TFolderScanEnv {
protected:
    FolderBatch() {
        FolderClaims::ClearFileTemp();
        FolderClaims::ClearFolderTemp();
    }
    std::string Put(const std::string& rel, const std::string& bytes) {
        std::string path = Root() + "/" + rel;
        WriteFile(path, bytes);
        for (const std::string& key : {MD5StringHex(MD5FileHex(path)), MD5FileHex(path)}) {
            std::string& name = names_[key];
            name += (name.empty() ? "" : "=") + rel;   // files of one content
        }
        return path;
    }
    std::string Pdf(const std::string& rel) { return Put(rel, "%PDF-1.4 " + rel); }
    // The fake recogniser, but `first` runs when the file `name` is recognised.
    struct TAtFile : IDocumentRecogniser {
        FolderBatch* t;
        std::string Name;
        std::function<void()> First;
        TRecognitionResult Recognise(const std::string& fsPath, bool ocr, const std::string& doc) override {
            if (fs::path(fsPath).filename() == Name) First();
            return t->Recogniser->Recognise(fsPath, ocr, doc);
        }
    };
    std::shared_ptr<TAtFile> AtFile(const std::string& name, std::function<void()> first) {
        auto r = std::make_shared<TAtFile>();
        r->t = this;
        r->Name = name;
        r->First = std::move(first);
        return r;
    }
    // A walk of the root with the recogniser, one document at a time; the
    // documents it collected.
    int WalkRecognisingWith(std::shared_ptr<IDocumentRecogniser> recogniser) {
        TUpload task;
        ForRoot(task);
        auto m = Make(task, [&](TFolderScanOptions& o) {
            o.Recogniser = std::move(recogniser);
            o.RecognitionThreads = 1;
        });
        m->DoExport();
        return m->Count;
    }
    // A walk of the root that sends one document, with `threads` reading
    // folders ahead; how many folders they read.
    // Whether it read FILES whole goes to `readWhole`, when given.
    int WalkReadingAhead(unsigned threads, size_t readWholeAfter = 1000000, bool* readWhole = nullptr,
                         size_t readWholeMost = TFolderScanOptions().FilesReadWholeMost) {
        TUpload task;
        ForRoot(task);
        task.UpIndex = ++tasks;
        auto m = Make(task, [&](TFolderScanOptions& o) {
            o.FolderAheadThreads = threads;
            o.FilesReadWholeAfter = readWholeAfter;
            o.FilesReadWholeMost = readWholeMost;
        });
        m->DoExport();
        EXPECT_EQ(m->Count, 1);
        if (readWhole) *readWhole = m->FilesReadWhole;
        return m->FoldersReadAhead;
    }
    // A walk of one new file and then twelve folders of files sent before,
    // read ahead by two threads: whether it read FILES whole.
    // With at most `readWholeMost` rows read whole.
    bool WalkOfSentFolders(size_t readWholeMost = TFolderScanOptions().FilesReadWholeMost) {
        for (int s = 0; s < 12; ++s)
            for (int f = 0; f < 20; ++f)
                RecordSentBefore(Pdf("s" + std::to_string(10 + s) + "/f" + std::to_string(10 + f) + ".pdf"));
        // The walk waits half a second for the new file's document: time
        // for the workers to read the folders after it, on a busy machine too.
        Pdf("s09/novo.pdf");
        Recogniser->DelayMs = 500;
        bool readWhole = false;
        EXPECT_GT(WalkReadingAhead(2, 1, &readWhole, readWholeMost), 0);
        EXPECT_EQ(Recogniser->Calls.load(), 1);
        return readWhole;
    }
    // What walks wrote after the FILES row `lastId`, and their claims, forgotten.
    void ForgetWalksAfter(const std::string& lastId) {
        FbTestEnv::Exec(dm.ConnectionName(), {"delete from FILES where ID > " + lastId, "delete from FOLDERS",
                                              "delete from FOLDERS_READ_INDEX"});
        FolderClaims::ClearFileTemp();
        FolderClaims::ClearFolderTemp();
        ForgetScanMemory();
    }
    // A re-analysis of the folder `rel` comes first (after `waitMs`) when
    // the file `name` is recognised.
    std::shared_ptr<TAtFile> ResettingAt(const std::string& name, const std::string& rel, int waitMs = 0) {
        return AtFile(name, [this, rel, waitMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            TUpload task;
            task.Folder = Root();
            Make(task)->ReanalyseFolder(Root() + "/" + rel);
        });
    }
    // The text with the tree's root (also in its JSON form) named, and
    // bytes outside ASCII written as \xHH.
    std::string Rel(std::string text) const {
        for (const std::string& root : {Root(), JsonEscape(Root())})
            for (size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "<root>");
        std::string out;
        for (unsigned char c : text) {
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                char hex[8];
                snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            }
        }
        return out;
    }
    // Compares with the record taken before; WK_RECORD_DIR keeps the new one.
    void ExpectRecord(const std::string& record, const char* name, const std::string& before) {
        if (const char* dir = getenv("WK_RECORD_DIR")) std::ofstream(std::string(dir) + "/" + name) << record;
        EXPECT_EQ(record, before);
    }
    std::string Name(const std::string& hash) const {
        auto it = names_.find(hash);
        return it == names_.end() ? "other" : it->second;
    }

    // FILES, FOLDERS, FOLDERS_READ_INDEX and the uploads since the last
    // call, as text with the tree's root and the fingerprints named.
    std::string State() {
        std::ostringstream out;
        for (const std::string& row : Rows("select MODULO, HASH, PARAMETRO, COMENTARIO from FILES order by ID")) {
            std::vector<std::string> f;
            std::stringstream ss(row);
            for (std::string part; std::getline(ss, part, '|');) f.push_back(part);
            f.resize(4);
            out << "FILES " << f[0] << " " << Name(f[1]) << " [" << Rel(f[2]) << "][" << Rel(f[3]) << "]\n";
        }
        std::vector<std::string> folders;
        for (const std::string& row : Rows("select FOLDER from FOLDERS")) folders.push_back(Rel(row));
        std::sort(folders.begin(), folders.end());
        for (const std::string& f : folders) out << "FOLDERS " << f << "\n";
        for (const std::string& row : Rows("select FOLDER, FOLDER_INDEX, INSTANCIA from FOLDERS_READ_INDEX"))
            out << "INDEX " << Rel(row) << "\n";
        auto requests = svc.Requests();
        for (; seenRequests_ < requests.size(); ++seenRequests_) {
            const TFakeRequest& r = requests[seenRequests_];
            out << "POST COUNT=" << r.Field("COUNT") << " DATA=" << Rel(r.Field("DATA")) << "\n";
            for (const TFakePart* p : r.Files()) out << "  PART " << p->Name << " " << Rel(p->FileName) << "\n";
        }
        return out.str();
    }
    // Every file under the root, relative, sorted.
    std::string Files() {
        std::vector<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(Root()))
            if (e.is_regular_file()) all.push_back(Rel(e.path().string()));
        std::sort(all.begin(), all.end());
        std::string out;
        for (const std::string& f : all) {
            if (f.find("/Log/") != std::string::npos) continue;
            out += "FILE " + f + "\n";
        }
        return out;
    }
    std::string ReturnLog(const std::string& ret) {
        std::ifstream in(ret + "Log/" + FormatDateTime("yyyy-mm-dd", Now()) + ".log", std::ios::binary);
        std::string out;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out += "LOG " + Rel(line.size() > 9 ? line.substr(9) : line) + "\n";
        }
        return out;
    }

    // Makes the task a first-instance task of the tree's root.
    void ForRoot(TUpload& task) {
        task.Kind = ekGuia;
        task.Folder = Root();
        task.Instancia = 1;
    }
    // The given number of scan tasks of the tree (capture mode when
    // capture), each as "TASK n COUNT c" and the State() after it.
    std::string Tasks(int count, const std::string& capture = "") {
        std::string record;
        for (int task = 0; task < count; ++task) {
            int n = capture.empty() ? Scan(Root()) : Scan(Root(), 1, capture);
            record += "TASK " + std::to_string(task) + " COUNT " + std::to_string(n) + "\n" + State();
        }
        return record;
    }
    // The service confirms every document but the given file.
    void ConfirmAllBut(const std::string& path) {
        const std::string left = MD5FileHex(path);
        svc.Respond([left](const TFakeRequest& r) {
            std::vector<std::string> echo;
            for (const std::string& h : TFakeWebService::HashesInData(r))
                if (h != left) echo.push_back(h);
            return TFakeReply::Positive(echo);
        });
    }
    // The capture folder's documents a kill left where they were.
    void ExpectCaptureUnfiled() {
        for (const char* name : {"ok1.pdf", "ok2.pdf", "igual1.pdf", "igual2.pdf", "fica.pdf"})
            EXPECT_TRUE(fs::exists(Root() + "/" + name)) << name;
    }

    // What a kill does to a task: nothing after it runs. Not an Exception,
    // so no handler of the module takes it for an error to deal with.
    struct TKilled {};
    // One scan task killed at its n-th commit of the local database: just
    // before the commit is sent, or just after the server took it. The next
    // task is the first of a new process (no claims).
    void ScanKilledAt(int n, bool afterCommit, const std::string& capture = "") {
        TUpload task;
        ForRoot(task);
        task.UpIndex = ++tasks;
        task.PastaCaptura = capture;
        int commits = 0;
        {
            auto m = Make(task);
            m->FTransaction.OnCommit = [&](bool done) {
                if (done == afterCommit && ++commits == n) throw TKilled{};
            };
            EXPECT_THROW(m->DoExport(), TKilled);
        }
        EXPECT_EQ(commits, n);
        FolderClaims::ClearFileTemp();
        FolderClaims::ClearFolderTemp();
    }
    // The lines of a record from the last "TASK" line on, without it.
    static std::string LastTask(const std::string& record) {
        size_t at = record.rfind("TASK ");
        return record.substr(record.find('\n', at) + 1);
    }
    // The lines of a text that start with the prefix, sorted.
    static std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
        std::vector<std::string> out;
        std::stringstream ss(text);
        for (std::string line; std::getline(ss, line);)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        std::sort(out.begin(), out.end());
        return out;
    }
    void MonitoredTree();
    void CaptureFolder();

    std::map<std::string, std::string> names_;
    size_t seenRequests_ = 0;
};

// A monitored tree: collected PDFs over several uploads, a settled XML, a
// scanned PDF without text, a file of another type, a file sent before,
// two files of one content and a reply that leaves one document out.
void FolderBatch::MonitoredTree() {
    Recogniser->ByName["nota.xml"] = TFakeRecogniser::Unrecognised("", "");
    Recogniser->ByName["scan.pdf"] = TFakeRecogniser::Unrecognised("", "");
    Recogniser->ByName["texto.pdf"] = TFakeRecogniser::Unrecognised("algo", "ocr");
    Pdf("a/d1.pdf");
    Pdf("a/d2.pdf");
    Put("a/nota.xml", "<xml/>");
    Pdf("b/scan.pdf");
    Pdf("b/d3.pdf");
    Put("c/planilha.xls", "x");
    Pdf("c/d4.pdf");
    Pdf("d/texto.pdf");
    Put("d/igual1.pdf", "%PDF mesmo");
    Put("d/igual2.pdf", "%PDF mesmo");
    for (int i = 0; i < 12; ++i) Pdf("e/f/n" + std::to_string(10 + i) + ".pdf");
    Pdf("e/antigo.pdf");
    Pdf("raiz.pdf");
    RecordSentBefore(Root() + "/e/antigo.pdf");
    ConfirmAllBut(Root() + "/e/f/n15.pdf");
}

// A capture folder: filed by kind and month, set aside by kind of file,
// and the unconfirmed document left where it is.
void FolderBatch::CaptureFolder() {
    Recogniser->ByName["nao.pdf"] = TFakeRecogniser::Unrecognised("", "");
    Pdf("ok1.pdf");
    Pdf("ok2.pdf");
    Pdf("nao.pdf");
    Put("planilha.xls", "x");
    std::string again = Pdf("ja.pdf");
    Put("igual1.pdf", "%PDF mesmo");
    Put("igual2.pdf", "%PDF mesmo");
    Pdf("fica.pdf");
    Pdf("sub/dentro.pdf");
    RecordSentBefore(again);
    ConfirmAllBut(Root() + "/fica.pdf");
}

TEST_F(FolderBatch, MonitoredTreeRecordsUploadsAndMarksAsBefore) {
    MonitoredTree();
    ExpectRecord(Tasks(6), "monitored", kMonitored);
}

TEST_F(FolderBatch, CaptureFolderFilesAndRecordsAsBefore) {
    CaptureFolder();
    std::string record = Tasks(3, Root());
    record += Files() + ReturnLog(Root() + "/Retorno/");
    ExpectRecord(record, "capture", kCapture);
}

// The records taken before the batching.
const std::string kMonitored = Record(R"(FILES GUIA e/antigo.pdf [<root>/e/antigo.pdf][]
FILES GUIA a/nota.xml [<root>/a/nota.xml][ N\xE3o reconhecido.]
FILES GUIA d/texto.pdf [<root>/d/texto.pdf][ N\xE3o reconhecido.]
FILES GUIA a/d1.pdf [<root>/a/d1.pdf][]
FILES GUIA a/d2.pdf [<root>/a/d2.pdf][]
FILES GUIA b/d3.pdf [<root>/b/d3.pdf][]
FILES GUIA c/d4.pdf [<root>/c/d4.pdf][]
FILES GUIA d/igual1.pdf=d/igual2.pdf [<root>/d/igual1.pdf][]
FILES GUIA e/f/n10.pdf [<root>/e/f/n10.pdf][]
FILES GUIA e/f/n11.pdf [<root>/e/f/n11.pdf][]
FILES GUIA e/f/n12.pdf [<root>/e/f/n12.pdf][]
FILES GUIA e/f/n13.pdf [<root>/e/f/n13.pdf][]
FILES GUIA e/f/n14.pdf [<root>/e/f/n14.pdf][]
FILES GUIA other [][]
FILES GUIA e/f/n16.pdf [<root>/e/f/n16.pdf][]
FILES GUIA e/f/n17.pdf [<root>/e/f/n17.pdf][]
FILES GUIA e/f/n18.pdf [<root>/e/f/n18.pdf][]
FILES GUIA e/f/n19.pdf [<root>/e/f/n19.pdf][]
FILES GUIA e/f/n20.pdf [<root>/e/f/n20.pdf][]
FILES GUIA e/f/n21.pdf [<root>/e/f/n21.pdf][]
FILES GUIA other [][]
FILES GUIA raiz.pdf [<root>/raiz.pdf][]
FILES GUIA other [][]
)", {
    {10, 14, R"(FOLDERS <root>/e
INDEX <root>|5|1
POST COUNT=10 DATA=[{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"6C73F0CC58EABDDDE0933C04E53429A0","filename":"<root>\/a\/d1.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"387F13AAA67EB5A9FBA50AD48A49FE18","filename":"<root>\/a\/d2.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"105456E4D6881D94397AB3F2B7C64860","filename":"<root>\/b\/d3.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"F31BEFE151495C59723C27D55E393938","filename":"<root>\/c\/d4.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"363A374A1F09D1C530111207424CD4D7","filename":"<root>\/d\/igual1.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"8DBDCE486AC52C7F20F24584DC2121D9","filename":"<root>\/e\/f\/n10.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"47417A8C8691D9B087C553548D28B9EE","filename":"<root>\/e\/f\/n11.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"F5837D580CB9AEB773A4AFF9FAD68E74","filename":"<root>\/e\/f\/n12.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"59E7E642F307338CEB03416D8E5E0548","filename":"<root>\/e\/f\/n13.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"A32710556ECC99B1932738A3CD546E46","filename":"<root>\/e\/f\/n14.pdf"}]
  PART file1 <root>/a/d1.pdf
  PART file2 <root>/a/d2.pdf
  PART file3 <root>/b/d3.pdf
  PART file4 <root>/c/d4.pdf
  PART file5 <root>/d/igual1.pdf
  PART file6 <root>/e/f/n10.pdf
  PART file7 <root>/e/f/n11.pdf
  PART file8 <root>/e/f/n12.pdf
  PART file9 <root>/e/f/n13.pdf
  PART file10 <root>/e/f/n14.pdf
)"},
    {7, 21, R"(FOLDERS <root>/d
FOLDERS <root>/e
INDEX <root>|7|1
POST COUNT=7 DATA=[{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"0CC261902B5CC84702747747E90A462D","filename":"<root>\/e\/f\/n15.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"5AECD70383727B87D76E5FB2E99318B6","filename":"<root>\/e\/f\/n16.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"16D3344373EEA183BFC748E515DEBCF7","filename":"<root>\/e\/f\/n17.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"F64A27BC08C115D9A20758238ADC9511","filename":"<root>\/e\/f\/n18.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"6CADB8752CFCE02B5CBC49EDD77C0736","filename":"<root>\/e\/f\/n19.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"A06A0D7AEC3245603B236DB108F7C6E1","filename":"<root>\/e\/f\/n20.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"342C83F778D0A497C70BC7D93E8EA136","filename":"<root>\/e\/f\/n21.pdf"}]
  PART file1 <root>/e/f/n15.pdf
  PART file2 <root>/e/f/n16.pdf
  PART file3 <root>/e/f/n17.pdf
  PART file4 <root>/e/f/n18.pdf
  PART file5 <root>/e/f/n19.pdf
  PART file6 <root>/e/f/n20.pdf
  PART file7 <root>/e/f/n21.pdf
)"},
    {0, 21, R"(FOLDERS <root>/d
FOLDERS <root>/e
INDEX <root>|0|1
)"},
    {1, 23, R"(FOLDERS <root>/a
FOLDERS <root>/d
FOLDERS <root>/e
INDEX <root>|7|1
POST COUNT=1 DATA=[{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"386CC3AA6EB7FAFB374B2D1ADF54ED9E","filename":"<root>\/raiz.pdf"}]
  PART file1 <root>/raiz.pdf
)"},
    {0, 23, R"(FOLDERS <root>/a
FOLDERS <root>/d
FOLDERS <root>/e
INDEX <root>|0|1
)"},
    {0, 23, R"(FOLDERS <root>/a
FOLDERS <root>/d
FOLDERS <root>/e
INDEX <root>|0|1
)"},
});
const std::string kCapture = Record(R"(FILES GUIA ja.pdf [<root>/ja.pdf][]
FILES GUIA igual1.pdf=igual2.pdf [<root>/igual1.pdf][]
FILES GUIA ok1.pdf [<root>/ok1.pdf][]
FILES GUIA ok2.pdf [<root>/ok2.pdf][]
FILES GUIA other [][]
)", {
    {4, 5, R"(POST COUNT=4 DATA=[{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"284BB19B9C7F7CCC02CC4C0D8107B355","filename":"<root>\/fica.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"363A374A1F09D1C530111207424CD4D7","filename":"<root>\/igual1.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"6B94948A35D0F0723D8A616EFE00F94A","filename":"<root>\/ok1.pdf"},{"tipo_guia":"DIFPapelImune","documento":"12.345.678\/0001-90","periodo_apuracao":"2024-01-31","vencimento":"1899-12-30","valor":0,"descricao":"DATA_BAIXA=10\/02\/2024;","hash":"7D12827EF996B3705FC7223AA91974C4","filename":"<root>\/ok2.pdf"}]
  PART file1 <root>/fica.pdf
  PART file2 <root>/igual1.pdf
  PART file3 <root>/ok1.pdf
  PART file4 <root>/ok2.pdf
)"},
    {0, 5, ""},
    {0, 5, ""},
}) + R"(FILE <root>/Retorno/Inv\xC3\xA1lidos/planilha(n\xC3\xA3o \xC3\xA9 uma extens\xC3\xA3o recibo).xls
FILE <root>/Retorno/J\xC3\xA1 foram enviados/igual2(recibo j\xC3\xA1 enviado).pdf
FILE <root>/Retorno/J\xC3\xA1 foram enviados/ja(recibo j\xC3\xA1 enviado).pdf
FILE <root>/Retorno/N\xC3\xA3o Reconhecidos/nao.pdf
FILE <root>/Retorno/Recibos/DIFPapelImune/2024-01/igual1.pdf
FILE <root>/Retorno/Recibos/DIFPapelImune/2024-01/ok1.pdf
FILE <root>/Retorno/Recibos/DIFPapelImune/2024-01/ok2.pdf
FILE <root>/fica.pdf
FILE <root>/sub/dentro.pdf
LOG ja.pdf Hash: 9703D59115EBCC7BC8294A927B7C7B65 j\xE1 existe o hash, movido para: <root>/Retorno/J\xE1 foram enviados/
LOG nao.pdf n\xE3o reconhecido, movido para: <root>/Retorno/N\xE3o Reconhecidos/
LOG planilha.xls movido para: <root>/Retorno/Inv\xE1lidos/
LOG igual1.pdf Reconhecido, movido para: <root>/Retorno/Recibos/DIFPapelImune/2024-01/
LOG ok1.pdf Reconhecido, movido para: <root>/Retorno/Recibos/DIFPapelImune/2024-01/
LOG ok2.pdf Reconhecido, movido para: <root>/Retorno/Recibos/DIFPapelImune/2024-01/
LOG igual2.pdf Hash: 363A374A1F09D1C530111207424CD4D7 j\xE1 existe o hash, movido para: <root>/Retorno/J\xE1 foram enviados/
)";

// Killed before the commit of the rows of a confirmed upload: nothing is
// recorded or filed; the next task sends the same documents again and
// ends where an uninterrupted run ends.
TEST_F(FolderBatch, CaptureKilledBeforeTheUploadIsCommittedSendsAgain) {
    CaptureFolder();
    ScanKilledAt(1, false, Root());
    EXPECT_EQ(Lines(State(), "FILES "), std::vector<std::string>{"FILES GUIA ja.pdf [<root>/ja.pdf][]"});
    ExpectCaptureUnfiled();
    EXPECT_EQ(Scan(Root(), 1, Root()), 4);
    EXPECT_EQ(Scan(Root(), 1, Root()), 0);
    EXPECT_EQ(Lines(State(), "FILES "), Lines(LastTask(kCapture), "FILES "));
    EXPECT_EQ(Lines(Files(), "FILE <"), Lines(kCapture, "FILE <"));
    EXPECT_EQ(svc.RequestCount(), 2u);
    EXPECT_EQ(svc.Requests()[0].Field("DATA"), svc.Requests()[1].Field("DATA"));
}

// Killed right after that commit, before any move: the confirmed
// documents are recorded and the next task files them as already sent;
// the unconfirmed one is sent again.
TEST_F(FolderBatch, CaptureKilledAfterTheUploadIsCommittedFilesTheRecordedAsSent) {
    CaptureFolder();
    ScanKilledAt(1, true, Root());
    EXPECT_EQ(Lines(State(), "FILES "), Lines(LastTask(kCapture), "FILES "));
    ExpectCaptureUnfiled();
    EXPECT_EQ(Scan(Root(), 1, Root()), 1);
    std::vector<std::string> rows = Lines(LastTask(kCapture), "FILES ");
    rows.push_back("FILES GUIA other [][]");   // the text of the second upload
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(Lines(State(), "FILES "), rows);
    const std::string sent = Root() + "/Retorno/" + AnsiToUtf8("Já foram enviados") + "/";
    for (const char* name : {"ok1", "ok2", "igual1", "igual2"})
        EXPECT_TRUE(fs::exists(sent + name + AnsiToUtf8("(recibo já enviado).pdf"))) << name;
    EXPECT_TRUE(fs::exists(Root() + "/fica.pdf"));
    ASSERT_EQ(svc.RequestCount(), 2u);
    EXPECT_EQ(svc.Requests()[1].Files().size(), 1u);
}

// Killed at the commit that ends the walk (settled files, read times,
// resume position), before the upload: none of it is written, and the
// tasks that follow do exactly what the uninterrupted tasks did.
TEST_F(FolderBatch, MonitoredKilledAtTheEndOfTheWalkReadsAgain) {
    MonitoredTree();
    ScanKilledAt(1, false);
    EXPECT_EQ(Lines(State(), "FILES ").size(), 1u);   // only the file sent before
    EXPECT_EQ(Lines(State(), "FOLDERS ").size(), 0u);
    EXPECT_EQ(svc.RequestCount(), 0u);
    EXPECT_EQ(Tasks(6), kMonitored);
}

// Killed before the commit of the first upload's rows: the walk's own
// writes stand (its resume position too, so the documents go again once
// a walk from the top takes them) and every document ends recorded once.
TEST_F(FolderBatch, MonitoredKilledBeforeTheUploadIsCommittedSendsAgain) {
    MonitoredTree();
    ScanKilledAt(2, false);
    EXPECT_EQ(svc.RequestCount(), 1u);
    for (int task = 0; task < 7; ++task) Scan(Root());
    const std::string state = State();
    std::vector<std::string> rows = Lines(state, "FILES ");
    rows.erase(std::remove(rows.begin(), rows.end(), "FILES GUIA other [][]"), rows.end());
    std::vector<std::string> before = Lines(LastTask(kMonitored), "FILES ");
    before.erase(std::remove(before.begin(), before.end(), "FILES GUIA other [][]"), before.end());
    EXPECT_EQ(rows, before);
    EXPECT_EQ(Lines(state, "FOLDERS "), Lines(LastTask(kMonitored), "FOLDERS "));
}

// A walk of more folders than one batch holds commits its read times while
// it goes on: a kill at a commit leaves whole batches (the first one or
// none), nothing after it is written, and the next walk ends with every
// folder marked.
TEST_F(FolderBatch, ALongWalkCommitsWholeBatchesWhileItGoesOn) {
    constexpr int kFolders = 1100;   // more than one batch of read times
    for (int f = 0; f < kFolders; ++f) fs::create_directories(Root() + "/p" + std::to_string(10000 + f));
    ScanKilledAt(1, false);
    EXPECT_EQ(CountRows("select 1 from FOLDERS"), 0);
    ScanKilledAt(1, true);
    const int first = CountRows("select 1 from FOLDERS");
    EXPECT_GE(first, 1024);
    EXPECT_LT(first, kFolders);
    EXPECT_EQ(CountRows("select 1 from FOLDERS_READ_INDEX"), 1);
    Scan(Root());
    EXPECT_EQ(CountRows("select 1 from FOLDERS"), kFolders);
}

// A file rewritten while its folder's visit recognised another one: the
// folder is not marked read, and the next walk takes the new contents.
TEST_F(FolderBatch, AFileRewrittenWhileItsFolderWasVisitedKeepsTheFolderUnread) {
    Recogniser->ByName["nota.xml"] = TFakeRecogniser::Unrecognised("", "");
    const std::string sent = Pdf("a/k.pdf");
    RecordSentBefore(sent);
    Put("a/nota.xml", "<xml/>");
    EXPECT_EQ(WalkRecognisingWith(AtFile("nota.xml", [&] { WriteFile(sent, "%PDF-1.4 outro conteudo"); })), 0);
    EXPECT_EQ(CountRows("select 1 from FOLDERS where HASH = '" + MD5StringHex(Root() + "/a") + "'"), 0);
    EXPECT_EQ(Scan(Root()), 1);
    ASSERT_EQ(Recogniser->Seen.size(), 2u);
    EXPECT_EQ(fs::path(Recogniser->Seen[1]).filename(), "k.pdf");
}

// A re-analysis of a folder while a walk holds writes for it: the walk
// leaves out what it worked out before the reset, so the folder's files
// are offered again as the reset asked.
TEST_F(FolderBatch, AResetDuringTheWalkWinsOverItsHeldWrites) {
    Recogniser->ByName["x.xml"] = TFakeRecogniser::Unrecognised("", "");
    const std::string xml = Put("a/x.xml", "<xml/>");
    Pdf("b/y.pdf");
    auto resetting = ResettingAt("y.pdf", "a");
    TUpload task;
    ForRoot(task);
    {
        auto m = Make(task, [&](TFolderScanOptions& o) { o.Recogniser = resetting; });
        m->DoExport();
        EXPECT_EQ(m->Count, 1);
    }
    EXPECT_EQ(CountRows("select 1 from FILES where HASH = '" + MD5StringHex(MD5FileHex(xml)) + "'"), 0);
    EXPECT_EQ(CountRows("select 1 from FOLDERS where HASH = '" + MD5StringHex(Root() + "/a") + "'"), 0);
    // The walk saved its resume position past "a": the next walk that
    // starts at the top reads it again.
    EXPECT_EQ(Scan(Root()), 0);
    EXPECT_EQ(Scan(Root()), 0);
    EXPECT_EQ(Recogniser->Calls.load(), 3);   // x.xml recognised again
    EXPECT_EQ(CountRows("select 1 from FILES where HASH = '" + MD5StringHex(MD5FileHex(xml)) + "'"), 1);
    EXPECT_EQ(CountRows("select 1 from FOLDERS where HASH = '" + MD5StringHex(Root() + "/a") + "'"), 1);
}

// A file another module records while the walk recognises the file before
// it (both looked up again together when the walk reached the first) is
// not taken: a FILES write that ended since makes the walk look it up anew.
TEST_F(FolderBatch, AFileRecordedWhileTheWalkRecognisesTheOneBeforeItIsNotTaken) {
    Pdf("a1.pdf");
    const std::string second = Pdf("a2.pdf");
    struct TRecording : IDocumentRecogniser {
        FolderBatch* t;
        std::string path;
        std::shared_ptr<TFakeRecogniser> inner;
        TRecognitionResult Recognise(const std::string& fsPath, bool ocr, const std::string& doc) override {
            if (fs::path(fsPath).filename() == "a1.pdf") t->RecordSentBefore(path);
            return inner->Recognise(fsPath, ocr, doc);
        }
    };
    auto recording = std::make_shared<TRecording>();
    recording->t = this;
    recording->path = second;
    recording->inner = Recogniser;
    TUpload task;
    ForRoot(task);
    task.PastaCaptura = Root();
    {
        auto m = Make(task, [&](TFolderScanOptions& o) {
            o.Recogniser = recording;
            o.RecognitionThreads = 1;   // a1 is recognised after both were looked up
        });
        m->DoExport();
        EXPECT_EQ(m->Count, 1);
    }
    ASSERT_EQ(svc.RequestCount(), 1u);
    ASSERT_EQ(svc.Requests()[0].Files().size(), 1u);
    EXPECT_EQ(Recogniser->Calls.load(), 1);
    EXPECT_TRUE(fs::exists(Root() + "/Retorno/" + AnsiToUtf8("Já foram enviados") + "/a2" +
                           AnsiToUtf8("(recibo já enviado).pdf")));
}

// A capture task that filled its upload has the files the next task will
// take recognised while it uploads and files; the next task takes those
// results instead of recognising again, unless the file changed since.
TEST_F(FolderBatch, TheNextCaptureTaskTakesTheDocumentsRecognisedWhileTheLastUploaded) {
    for (int i = 0; i < 14; ++i) Pdf("d" + std::to_string(10 + i) + ".pdf");
    EXPECT_EQ(Scan(Root(), 1, Root()), 10);
    // The four left are recognised without a task asking for them.
    for (int wait = 0; wait < 500 && Recogniser->Calls.load() < 14; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Recogniser->Calls.load(), 14);
    // One of them changes before the next task: its run is not taken.
    const std::string changed = MD5FileHex(Put("d22.pdf", "%PDF-1.4 outro"));
    Recogniser->ByName["d22.pdf"].Guia.TipoGuia = 31;
    Recogniser->ByName["d22.pdf"].Guia.Documento = "12.345.678/0001-90";
    Recogniser->ByName["d22.pdf"].Guia.Periodo = EncodeDate(2024, 1, 31);
    EXPECT_EQ(Scan(Root(), 1, Root()), 4);
    EXPECT_EQ(Recogniser->Calls.load(), 15);
    ASSERT_EQ(svc.RequestCount(), 2u);
    const std::string data = svc.Requests()[1].Field("DATA");
    EXPECT_NE(data.find(changed), std::string::npos);
    EXPECT_EQ(std::count(data.begin(), data.end(), '{'), 4);
    // The changed file's own result went out.
    const std::string kind31 = "\"tipo_guia\":\"" + std::string(KindNames[31]) + "\"";
    ASSERT_NE(data.find(kind31), std::string::npos);
    EXPECT_EQ(data.find(kind31), data.rfind(kind31));
    EXPECT_EQ(Scan(Root(), 1, Root()), 0);
}

// Documents of one folder are recognised on several threads at once, and
// never one the walk does not take: the upload stops at ten and the
// eleventh file is not recognised; what is sent is what one thread sends.
TEST_F(FolderBatch, DocumentsOfAFolderAreRecognisedTogetherAndNoneBeyondTheUpload) {
    Recogniser->DelayMs = 100;
    for (int i = 0; i < 14; ++i) Pdf("f/d" + std::to_string(10 + i) + ".pdf");
    Recogniser->ByName["d12.pdf"] = TFakeRecogniser::Unrecognised("", "");   // takes no place in the upload
    auto run = [&](unsigned threads) {
        TUpload task;
        ForRoot(task);
        auto m = Make(task, [&](TFolderScanOptions& o) { o.RecognitionThreads = threads; });
        m->DoExport();
        return m->Count;
    };
    EXPECT_EQ(run(4), 10);
    EXPECT_EQ(Recogniser->Calls.load(), 11);
    EXPECT_GE(Recogniser->MostInside.load(), 2);
    const std::string parallel = State();
    // The same tree again on one thread, from the start.
    FbTestEnv::Exec(dm.ConnectionName(),
                    {"delete from FILES", "delete from FOLDERS", "delete from FOLDERS_READ_INDEX"});
    FolderClaims::ClearFileTemp();
    ForgetScanMemory();
    Recogniser->MostInside = 0;
    EXPECT_EQ(run(1), 10);
    EXPECT_EQ(Recogniser->MostInside.load(), 1);
    EXPECT_EQ(State(), parallel);
}

// A re-read of a tree of many folders, with its folders read ahead of the
// walk (their files looked up one by one, or against FILES read whole) and
// by the walk alone: the same FILES rows, read times and upload. A second
// re-read writes every folder's read time over the old one.
TEST_F(FolderBatch, FoldersReadAheadRecordAsTheWalkAlone) {
    Recogniser->ByName["nota.xml"] = TFakeRecogniser::Unrecognised("", "");
    for (int g = 0; g < 3; ++g) {
        for (int s = 0; s < 14; ++s) {
            const std::string folder = "g" + std::to_string(g) + "/s" + std::to_string(10 + s) + "/";
            RecordSentBefore(Pdf(folder + "sent1.pdf"));
            RecordSentBefore(Pdf(folder + "sent2.pdf"));
            if (s % 5 == 0) Put(folder + "nota.xml", "<xml " + folder + "/>");
        }
    }
    Pdf("g1/s12/novo.pdf");
    // Recognition takes a while: the workers are under way before the walk
    // is through.
    Recogniser->DelayMs = 50;
    const std::string sentBefore = Rows("select max(ID) from FILES").at(0);
    EXPECT_EQ(WalkReadingAhead(0), 0);
    const std::string alone = State();
    EXPECT_EQ(Lines(alone, "FOLDERS ").size(), 44u);   // more than one statement's worth (not the one sent from)
    EXPECT_EQ(Lines(alone, "FILES ").size(), 84u + 9u + 2u);
    for (size_t readWholeAfter : {1000000, 1}) {
        ForgetWalksAfter(sentBefore);
        EXPECT_GT(WalkReadingAhead(4, readWholeAfter), 0) << readWholeAfter;
        EXPECT_EQ(State(), alone) << readWholeAfter;
    }
    EXPECT_EQ(Recogniser->Calls.load(), 3 * (9 + 1));

    FbTestEnv::Exec(dm.ConnectionName(), {"update FOLDERS set DATA_HORA = '01/01/2000 00:00:00'"});
    for (int i = 0; i < 2; ++i) {
        TUpload task;
        ForRoot(task);
        auto m = Make(task);
        m->DoExport();
        EXPECT_EQ(m->Count, 0);
    }
    EXPECT_EQ(Recogniser->Calls.load(), 3 * (9 + 1));
    EXPECT_EQ(CountRows("select 1 from FOLDERS"), 45);   // now with the one sent from
    EXPECT_EQ(CountRows("select 1 from FOLDERS where DATA_HORA = '01/01/2000 00:00:00'"), 0);
}

// Once the walk wants folders read ahead, the folders after the ones it is
// in, and the folders in those, are read ahead too (found by the workers),
// while the walk waits for a document: the same FILES rows, read times and
// upload as the walk alone.
TEST_F(FolderBatch, FoldersAfterTheWalksOwnAreReadAheadWithWhatTheyHold) {
    Pdf("a/novo.pdf");
    for (const char* f : {"b/", "b/c/", "b/c/d/"}) RecordSentBefore(Pdf(std::string(f) + "sent.pdf"));
    Recogniser->DelayMs = 500;
    const std::string sentBefore = Rows("select max(ID) from FILES").at(0);
    EXPECT_EQ(WalkReadingAhead(0), 0);
    const std::string alone = State();
    ForgetWalksAfter(sentBefore);
    EXPECT_EQ(WalkReadingAhead(2), 3);   // b, b/c and b/c/d
    EXPECT_EQ(State(), alone);
}

// FILES read whole comes many fingerprints to a row: with more rows than
// one holds, every file sent before is still known, and the new one is not.
TEST_F(FolderBatch, FilesReadWholeOverManyRowsKnowsEverySentFile) {
    EXPECT_TRUE(WalkOfSentFolders());
}

// FILES is read whole up to ten million rows (16 bytes each); above the
// most rows given it is asked key by key, and the walk knows the same.
TEST_F(FolderBatch, FilesIsReadWholeUpToTheMostRowsGiven) {
    EXPECT_GE(TFolderScanOptions().FilesReadWholeMost, 10000000u);
    EXPECT_FALSE(WalkOfSentFolders(100));   // 240 rows
}

// A walk that looks up few fingerprints for the rows FILES holds asks the
// server for them and does not read FILES whole.
TEST_F(FolderBatch, FilesIsNotReadWholeForAFewLookUps) {
    FbTestEnv::Exec(dm.ConnectionName(),
                    {"execute block as declare i integer = 0; begin while (i < 10000) do begin "
                     "insert into FILES (MODULO, HASH, PARAMETRO, COMENTARIO) values ('GUIA', 'OUTRO' || :i, '', ''); "
                     "i = i + 1; end end"});
    EXPECT_FALSE(WalkOfSentFolders());
}

// A folder read ahead and then reset before the walk reaches it: the walk
// does not take what was found before the reset (its file counted as sent),
// it reads the folder again and offers the file as the reset asked.
TEST_F(FolderBatch, AResetAfterAFolderWasReadAheadIsSeenByTheWalk) {
    RecordSentBefore(Pdf("a/k.pdf"));
    const std::string reset = Pdf("a/z/x.pdf");
    RecordSentBefore(reset);
    Pdf("a/m.pdf");
    // "a/z" was handed ahead when the walk looked "a"'s files up.
    EXPECT_EQ(WalkRecognisingWith(ResettingAt("m.pdf", "a/z", 500)), 2);   // m.pdf and x.pdf
    EXPECT_EQ(Recogniser->Calls.load(), 2);
    EXPECT_EQ(CountRows("select 1 from FILES where HASH = '" + MD5StringHex(MD5FileHex(reset)) + "'"), 1);
}

// A folder listed ahead of the walk that gains a file before the walk
// reaches it: the walk lists it again and offers the file. Folders that
// did not change are taken as listed ahead.
TEST_F(FolderBatch, AFolderChangedAfterItWasListedAheadIsListedAgain) {
    Pdf("a/m.pdf");
    for (const std::string f : {"b", "c", "d"}) RecordSentBefore(Pdf(f + "/k.pdf"));
    // Folders changed within the last two seconds are listed by the walk.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    TUpload task;
    ForRoot(task);
    auto m = Make(task, [&](TFolderScanOptions& o) {
        o.Recogniser = AtFile("m.pdf", [this] {
            // The workers are through the few folders meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            Pdf("b/novo.pdf");
        });
        o.RecognitionThreads = 1;
        o.StatusAheadThreads = 2;
        // However slow the build, the listings are still young enough.
        o.StatusAheadMostAge = std::chrono::minutes(1);
    });
    m->DoExport();
    EXPECT_EQ(m->Count, 2);   // m.pdf and novo.pdf
    // The unchanged folders "c" and "d" are taken as listed ahead (on a
    // slow build the workers may also get to a folder before the walk does).
    EXPECT_GE(m->FoldersListedAhead, 2);
}

// A folder whose files a walk all passed with nothing to do (a sent
// document and another file) is passed as a whole by the next walk; each
// row then changes one thing, and the walk after decides as one that
// examines every file: what it sends and whether it marks the folder read.
TEST_F(FolderBatch, AFolderPassedAsBeforeSeesEveryChangeOfItsFilesAndOfFiles) {
    struct TCase {
        const char* name;
        std::function<void(const std::string& dir)> change;
        int sent;
        bool markedRead;
    };
    const TCase cases[] = {
        {"nothing changed", [](const std::string&) {}, 0, false},
        {"the sent document rewritten in place with its size and modification time",
         [](const std::string& dir) {
             const std::string k = dir + "/a/k.pdf";
             struct stat st;
             ASSERT_EQ(stat(k.c_str(), &st), 0);
             std::string bytes = "%PDF-1.4 " + k.substr(k.find("linha"));
             bytes.back() = 'X';
             WriteFile(k, bytes);
             const timespec t[2] = {st.st_atim, st.st_mtim};
             utimensat(AT_FDCWD, k.c_str(), t, 0);
         },
         1, false},
        {"a new document", [this](const std::string& dir) { Put(dir.substr(Root().size() + 1) + "/a/novo.pdf", "%PDF-1.4 novo"); }, 1, false},
        {"the other file removed", [](const std::string& dir) { fs::remove(dir + "/a/nota.txt"); }, 0, true},
        {"the other file's bytes recorded in FILES by this process",
         [this](const std::string& dir) { RecordSentBefore(dir + "/a/nota.txt"); }, 0, true},
        {"the folder reset for re-analysis",
         [this](const std::string& dir) {
             TUpload task;
             task.Folder = dir;
             Make(task)->ReanalyseFolder(dir + "/a");
         },
         1, false},
    };
    const size_t n = std::size(cases);
    for (size_t i = 0; i < n; ++i) {
        const std::string rel = "linha" + std::to_string(i) + "/a/";
        RecordSentBefore(Pdf(rel + "k.pdf"));
        Put(rel + "nota.txt", "anotacao " + std::to_string(i));
    }
    // Files changed within the last two seconds are examined at every walk.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string dir = Root() + "/linha" + std::to_string(i);
        const std::string readTime = "select 1 from FOLDERS where HASH = '" + MD5StringHex(dir + "/a") + "'";
        EXPECT_EQ(Scan(dir), 0);
        const uint64_t passes = TPassedFolders::Process().Passes();
        EXPECT_EQ(Scan(dir), 0);
        EXPECT_EQ(TPassedFolders::Process().Passes() - passes, 2u);   // the task's folder and "a"
        EXPECT_EQ(CountRows(readTime), 0);
        cases[i].change(dir);
        EXPECT_EQ(Scan(dir), cases[i].sent);
        EXPECT_EQ(CountRows(readTime), cases[i].markedRead ? 1 : 0);
    }
}

}  // namespace
