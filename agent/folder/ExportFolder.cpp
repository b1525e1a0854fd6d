/*
 * Carries out the folder-capture module's work. A task runs it in this order: BuildData loads the
 * exception rules and the stored resume position, runs one TFolderWalk and keeps its counts.
 * CreateMultiPartFormData then attaches the collected documents, and CheckResult records what the
 * gateway confirmed and, in capture mode, files it. The recogniser is fixed at construction, while
 * the recognition-ahead pool is made on first use and torn down first. Resume positions and folder
 * read times live in the local database, keyed by the MD5 hex of the folder's Windows-1252 text.
 * ReanalyseFolder forgets a whole tree between two bumps of the reset generation.
 */
#include "folder/ExportFolder.h"

#include "folder/ScanMemory.h"

#include "ControleUtils.h"
#include "KivText.h"
#include "KivTypes.h"
#include "KivUtils.h"
#include "MD5Digest2002.h"
#include "export/ExportText.h"
#include "folder/FolderClaims.h"
#include "folder/ScanMemory.h"
#include "ground/OcrPatterns.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using FolderFiles::TFolderEntry;
using FolderFiles::TScanPath;

namespace {

// Read from the program folder, one rule per line; a blank line is kept but matches nothing.
constexpr char kExceptionFile[] = "excecao_pastas.ini";

// Joins with exactly one slash: "a/" and "b" give "a/b", and so do "a" and "b".
std::string JoinAnsi(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// Currency counts ten-thousandths, and trailing zeros of the fraction are dropped: 123450 gives
// "12.345" and -50000 gives "-5". The magnitude is taken as -(v+1)+1 in unsigned arithmetic so
// that negating the smallest value cannot overflow.
std::string AmountText(Currency v) {
    if (v == 0) return "0";
    bool neg = v < 0;
    uint64_t a = neg ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
    std::string s = std::to_string(a / 10000);
    uint64_t frac = a % 10000;
    if (frac) {
        // Adding 10000 pads the fraction to four digits before the leading 1 is cut off: a
        // fraction of 5 becomes "10005", then "0005".
        std::string f = std::to_string(frac + 10000).substr(1);
        while (!f.empty() && f.back() == '0') f.pop_back();
        s += "." + f;
    }
    return neg ? "-" + s : s;
}

// The engine, when no recogniser is given: its reports go to the module's log.
std::shared_ptr<IDocumentRecogniser> EngineFor(TdmExportFolder& module, const TAgentSettings& settings) {
    // The engine's reports go to this module's file log, and its OCR time and memory limits come
    // from the settings.
    auto engine = std::make_shared<TEngineRecogniser>();
    engine->OnLog = [&module](const std::string& text) { module.LogToFile(text); };
    engine->TakeOcrLimits(settings);
    return engine;
}

}  // namespace

// The engine is made only when the options give no recogniser. Settings is the base class's and is
// already set when EngineFor reads it.
TdmExportFolder::TdmExportFolder(const TExportContext& context, TFolderScanOptions options)
    : TdmCustomExportData(context),
      Options(std::move(options)),
      Recogniser(Options.Recogniser ? Options.Recogniser : EngineFor(*this, Settings)) {
    Modulo = ekGuia;
    Dedupe = false;
    // Scans follow each other all day (a capture drop is read ten
    // documents per task): the next task takes this task's attachment.
    FDataBase.ReuseAttachment = true;
}

// Drops queued runs and waits for running ones before any other member of the module goes.
TdmExportFolder::~TdmExportFolder() { ahead_.reset(); }

// Created lazily, with Options.RecognitionThreads runs at once, on the walk's thread.
TRecognitionAhead& TdmExportFolder::RecognitionAhead() {
    if (!ahead_) ahead_ = std::make_unique<TRecognitionAhead>(Recogniser, Options.RecognitionThreads);
    return *ahead_;
}

// Capture mode means the task's folder is its capture folder; it is false when there is no task.
bool TdmExportFolder::IsCaptureMode() const { return Upload && Upload->Folder == Upload->PastaCaptura; }

// ---- Exception rules ----

void TdmExportFolder::LoadExceptionRules() {
    // Marked loaded before anything can fail, so a missing or empty file is not read again on each
    // FindExceptionRule. ExceptionRules and rulePatterns_ stay parallel, index for index.
    rulesLoaded_ = true;
    ExceptionRules.clear();
    rulePatterns_.clear();
    fs::path file = fs::path(ProgramFolderPath()) / kExceptionFile;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        // A missing file is created empty, so there is a place to write rules and the rule list
        // stays empty.
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Removes the CR of files saved with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ExceptionRules.push_back(line);
        // A blank line gets a null pattern rather than being skipped, keeping the two vectors
        // aligned. Every other line becomes one group around the OCR-style regex built from it.
        rulePatterns_.push_back(Trim(line).empty()
                                    ? nullptr
                                    : std::make_unique<TRegExpr>("(" + BuildOcrRegex(line, 0, false) + ")"));
    }
}

// Returns the raw text of the first rule, in file order, whose pattern finds non-blank text in the
// folder; the rules are loaded on first use.
bool TdmExportFolder::FindExceptionRule(const std::string& folder, std::string& rule) {
    if (!rulesLoaded_) LoadExceptionRules();
    for (size_t i = 0; i < ExceptionRules.size(); ++i) {
        TRegExpr* re = rulePatterns_[i].get();
        if (!re) continue;
        try {
            // A match made only of spaces does not count.
            if (re->Exec(folder) && !Trim(re->Match(0)).empty()) {
                rule = ExceptionRules[i];
                return true;
            }
        } catch (const std::exception&) {
            // A rule that cannot run matches nothing.
        }
    }
    return false;
}

bool TdmExportFolder::IsGDrivePath(const std::string& folder) const { return Look().IsGDrivePath(folder); }

// ---- Resume position ----

TFolderWalk::TStart TdmExportFolder::ReadIndex(const std::string& root, int instance) {
    TFolderWalk::TStart r;
    // With more than one folder limit count, instance 1 starts from a default TStart without
    // reading the database.
    if (Settings.FolderLimitCount > 1 && instance == 1) return r;
    TKivIBTransaction tr(&FDataBase);
    // Read-only: the end of a read-write transaction is a write to disk.
    tr.Params = {"read_committed", "rec_version", "read", "nowait"};
    tr.StartTransaction();
    TWkIBSQL sql(&FDataBase, &tr);
    sql.SetSQL(" select FOLDER_INDEX from FOLDERS_READ_INDEX where HASH = :HASH and INSTANCIA = :INSTANCIA");
    sql.ParamByName("HASH").AsString(MD5StringHex(root));
    sql.ParamByName("INSTANCIA").AsInteger(instance);
    sql.ExecQuery();
    // With no row, StartIndex is 0 and TableIndex is -1, marking that no row exists yet. With a
    // row, both take the stored index.
    r.StartIndex = sql.Eof() ? 0 : sql.Fields(0).AsInteger();
    r.TableIndex = sql.Eof() ? -1 : r.StartIndex;
    sql.Close();
    // Rolled back because nothing was written.
    tr.Rollback();
    r.StoredIndex = r.StartIndex;
    return r;
}

int TdmExportFolder::LoadReadIndex(const std::string& root, int instance) {
    return ReadIndex(root, instance).StartIndex;
}

// Saves with a select-then-update-or-insert inside one local-database write. The FOLDER column is
// set only when the row is first inserted.
void TdmExportFolder::SaveReadIndex(const std::string& root, int instance, int index) {
    const std::string hash = MD5StringHex(root);
    WithLocalDb([&](TWkIBSQL& sql) {
        sql.SetSQL(" select ID from FOLDERS_READ_INDEX where HASH = :HASH and INSTANCIA = :INSTANCIA");
        sql.ParamByName("HASH").AsString(hash);
        sql.ParamByName("INSTANCIA").AsInteger(instance);
        sql.ExecQuery();
        bool found = !sql.Eof();
        sql.Close();
        if (found) {
            sql.SetSQL(" update FOLDERS_READ_INDEX set FOLDER_INDEX = :FOLDER_INDEX where HASH = :HASH and "
                       "INSTANCIA = :INSTANCIA ");
        } else {
            sql.SetSQL(" insert into FOLDERS_READ_INDEX (HASH, FOLDER, FOLDER_INDEX, INSTANCIA ) values (:HASH, "
                       ":FOLDER, :FOLDER_INDEX, :INSTANCIA )");
            sql.ParamByName("FOLDER").AsString(FolderColumnText(root));
        }
        sql.ParamByName("HASH").AsString(hash);
        sql.ParamByName("INSTANCIA").AsInteger(instance);
        sql.ParamByName("FOLDER_INDEX").AsInteger(index);
        sql.ExecQuery();
    });
}

// ---- Folder read times ----

TDateTime TdmExportFolder::GetFolderReadTime(const std::string& folder) {
    // Returns 0 when the folder has no row. A row's text is trimmed and parsed, which raises for
    // text that is not a valid time.
    TKivIBTransaction tr(&FDataBase);
    // read_committed: sees what other scans committed.
    tr.Params = {"read_committed", "rec_version", "read", "nowait"};
    tr.StartTransaction();
    TWkIBSQL sql(&FDataBase, &tr);
    sql.SetSQL(" select DATA_HORA from FOLDERS where HASH = :HASH");
    sql.ParamByName("HASH").AsString(MD5StringHex(folder));
    sql.ExecQuery();
    const bool found = !sql.Eof();
    const std::string text = found ? Trim(sql.Fields(0).AsString()) : std::string();
    sql.Close();
    tr.Rollback();
    return found ? ParseFolderReadTime(text) : 0;
}

void TdmExportFolder::MarkFolderRead(const std::string& folder) {
    // The read time is recorded only when every file of the folder is already known, so a folder
    // with unknown files is read again on the next walk.
    if (!AllFilesKnown(folder)) return;
    const std::string hash = MD5StringHex(folder);
    WithLocalDb([&](TWkIBSQL& sql) {
        // The time is taken inside the write, after the lock is held.
        const std::string when = FolderReadTimeNow();
        sql.SetSQL("select 1 as CREATED from FOLDERS where HASH = :HASH");
        sql.ParamByName("HASH").AsString(hash);
        sql.ExecQuery();
        bool found = !sql.Eof();
        sql.Close();
        if (found) {
            sql.SetSQL(" update FOLDERS set DATA_HORA = :DATA_HORA where HASH = :HASH");
        } else {
            sql.SetSQL(" insert into FOLDERS (HASH, FOLDER, DATA_HORA) values (:HASH, :FOLDER, :DATA_HORA)");
            sql.ParamByName("FOLDER").AsString(FolderColumnText(folder));
        }
        sql.ParamByName("HASH").AsString(hash);
        sql.ParamByName("DATA_HORA").AsString(when);
        sql.ExecQuery();
    });
}

bool TdmExportFolder::FolderChangedSince(const std::string& folder, TDateTime time) const {
    return Look().FolderChangedSince(folder, time);
}

bool TdmExportFolder::AllFilesKnown(const std::string& folder) {
    // Lookups go through FilesHaveKeysKept, so the process's kept answers are used before the
    // server is asked.
    return ::AllFilesKnown(folder, nullptr, TRecordedKeys(), Look(),
                           [this](const std::vector<std::string>& keys) { return FilesHaveKeysKept(keys); });
}

std::vector<bool> TdmExportFolder::FilesHaveKeysKept(const std::vector<std::string>& keys) {
    // Only the keys the kept answers cannot settle ("open") go to FilesHaveKeys.
    return TFilesAnswers::Process().HaveKeys(Context.LocalDatabaseName, keys,
                                             [this](const std::vector<std::string>& open) { return FilesHaveKeys(open); });
}

// ---- The walk ----

std::string TdmExportFolder::BuildData() {
    if (!Upload) throw EKivException("Erro: tarefa não informada.");
    const std::string root = Upload->Folder;
    TScanPath rootPath = TScanPath::FromAnsi(root);
    std::error_code ec;
    // A missing root is logged and raised, so the task fails instead of walking nothing.
    if (!fs::is_directory(rootPath.Fs, ec)) {
        std::string text = "Erro: Pasta \"" + root + "\" não existe.";
        LogToFile(text);
        throw EKivException(text);
    }
    // Reloaded on every walk so that edits to the file apply from the next task on.
    LoadExceptionRules();
    // Milliseconds of the steady clock, unaffected by changes to the wall clock.
    Upload->StartTick = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now().time_since_epoch())
                                                 .count());
    const TFolderWalk::TStart start = ReadIndex(root, Upload->Instancia);
    Upload->StartIndex = start.StartIndex;
    Upload->SaveIndex = true;
    if (Settings.Debug) {
        std::string line = "GUIA [" + IntToStr(Upload->Instancia) + "] Index(" + IntToStr(Upload->UpIndex) +
                           ")Inciar leitura TempList com:" + IntToStr(FolderClaims::FileTempCount());
        LogToFile(line);
        ShowInMonitor(line + " Folder index: " + IntToStr(Upload->StartIndex));
    }
    TFolderWalk walk(*this, *Upload, start);
    walk.Run(rootPath);
    Count = walk.DocumentCount();
    ShowInMonitor("GUIA [" + IntToStr(Upload->Instancia) + "] UpIndex:" + IntToStr(Upload->UpIndex) +
                  ": Encerrado com registros: " + IntToStr(Count));
    // Otherwise the whole tree was walked without finding anything: the
    // next walk starts at the top.
    const bool soonAgain = Count > 0 || Upload->Stop || IsCaptureMode();
    // Asks for the next run in 60000 ms when something was found, the task was stopped, or the
    // folder is a capture folder.
    if (soonAgain) RequestFoldersTimerInterval(60000);
    walk.Finish(!soonAgain);
    LeftSettlingFile = walk.LeftSettlingFile();
    FoldersReadAhead += walk.FoldersReadAhead();
    FoldersListedAhead += walk.FoldersListedAhead();
    FilesReadWhole = walk.FilesReadWhole();
    // The recheck waits one second longer than the quiet time: with QuietSeconds 5, 6000 ms.
    if (LeftSettlingFile && IsCaptureMode()) Upload->RecheckDelayMs = (Options.QuietSeconds + 1) * 1000;
    if (walk.StoppedAtLimit()) Upload->MoreToRead = true;
    if (Count == 0) HasData = false;
    // The walk's items are joined into a JSON array.
    return "[" + walk.Items() + "]";
}

// ---- Documents ----

bool TdmExportFolder::IsKindSelected(int kind) const {
    // Both switches select kinds 1 to 73, obligations alone 26 to 73 and taxes alone 1 to 25. With
    // neither, nothing is selected.
    if (Settings.SincronizaObrigacao && Settings.SincronizaImposto) return kind >= 1 && kind <= 73;
    if (Settings.SincronizaObrigacao) return kind >= 26 && kind <= 73;
    if (Settings.SincronizaImposto) return kind >= 1 && kind <= 25;
    return false;
}

// The kind must be selected, and the period must fall between ImpostoDesde and December 2099. The
// count of digits in Documento must then fit the kind. Kind 47 with "12-34" has 4 digits and is
// accepted. Kind 41 with 10 digits is accepted, but kind 10 with 10 digits is rejected, since only
// 8, 9 or 11 to 14 digits pass for it.
bool TdmExportFolder::IsDocumentAccepted(const TGuia& guia) const {
    if (!IsKindSelected(guia.TipoGuia)) return false;
    if (guia.Periodo < Settings.ImpostoDesde || guia.Periodo > EncodeDate(2099, 12, 1)) return false;
    const int digits = static_cast<int>(OnlyDigits(guia.Documento).size());
    const int k = guia.TipoGuia;
    if ((k == 47 || k == 48 || k == 60) && digits >= 4) return true;
    if ((k == 41 || k == 61) && digits >= 8 && digits <= 10) return true;
    if (digits >= 11 && digits <= 14) return true;
    return digits == 8 || digits == 9;
}

std::string TdmExportFolder::BuildDocumentJson(const TGuia& guia, const std::string& fingerprint,
                                               const std::string& path) const {
    // Every string value is escaped. Only "valor" is written as a bare number, in AmountText's
    // form.
    auto quoted = [](const char* name, std::string_view value) {
        return std::string("\"") + name + "\":\"" + JsonEscape(value) + "\"";
    };
    // A kind at or past KindCount is named as kind 0.
    const char* kind = guia.TipoGuia < KindCount ? KindNames[guia.TipoGuia] : KindNames[0];
    return "{" + quoted("tipo_guia", kind) + "," + quoted("documento", guia.Documento) + "," +
           quoted("periodo_apuracao", FormatDateTime("yyyy-mm-dd", guia.Periodo)) + "," +
           quoted("vencimento", FormatDateTime("yyyy-mm-dd", guia.Vencimento)) + ",\"valor\":" +
           AmountText(guia.Valor) + "," + quoted("descricao", guia.Descricao) + "," + quoted("hash", fingerprint) +
           "," + quoted("filename", path) + "}";
}

std::unique_ptr<TMultipartForm> TdmExportFolder::CreateMultiPartFormData() {
    // The process-wide lock means only one module at a time builds a form.
    std::lock_guard<std::mutex> lock(FolderClaims::FormBuildLock());
    auto form = TdmCustomExportData::CreateMultiPartFormData();
    // Files are named "file1", "file2" and so on, in Documents order, and no more than Count of
    // them are added.
    for (size_t i = 0; i < Documents.size() && static_cast<int>(i) < Count; ++i) {
        const TCollectedDocument& d = Documents[i];
        try {
            form->AddFile("file" + IntToStr(static_cast<int64_t>(i) + 1), d.Path, "multipart/form-data",
                          d.Guia.Conteudo ? *d.Guia.Conteudo : std::string());
        } catch (const std::exception&) {
            // When one file cannot be added, every collected document's kind and path is logged
            // and adding stops. The form goes out with the files added so far.
            for (size_t n = 0; n < Documents.size(); ++n) {
                const TGuia& g = Documents[n].Guia;
                std::string line = std::string(g.TipoGuia < KindCount ? KindNames[g.TipoGuia] : KindNames[0]) +
                                   " File(" + IntToStr(static_cast<int64_t>(n)) + "):" + Documents[n].Path;
                LogToFile(line);
                ShowInMonitor(line);
            }
            break;
        }
    }
    return form;
}

bool TdmExportFolder::CheckResult(const std::string& reply, std::string& message) {
    bool ok = TdmCustomExportData::CheckResult(reply, message);
    // A failed reply is returned untouched: nothing is recorded or moved.
    if (!ok) return ok;
    message += IntToStr(Count) + " guias enviados para web.\rResultado Post: " + reply;
    const bool capture = IsCaptureMode();
    // Every confirmed document and the upload text in one commit, before
    // any file is moved: a kill before it leaves all of them to be sent
    // again, a kill after it leaves them recorded (and, in capture mode,
    // filed as already sent by the next walk).
    std::vector<const TCollectedDocument*> confirmed;
    std::vector<std::pair<std::string, std::string>> rows;
    for (const TCollectedDocument& d : Documents) {
        // The message now ends with the reply, so a document counts as confirmed when its
        // fingerprint appears anywhere in it. Pos returns 0 when it is absent.
        if (Pos(d.Fingerprint, message) == 0) continue;
        confirmed.push_back(&d);
        rows.emplace_back(d.Fingerprint, d.Path);
    }
    // The upload text goes in as the last row, with an empty path, in the same commit as the
    // documents.
    rows.emplace_back(GetData(), "");
    FilesRecordAll(rows);
    UploadTextRecorded = true;
    for (const TCollectedDocument* doc : confirmed) {
        const TCollectedDocument& d = *doc;
        // Outside capture mode the confirmed files are recorded but stay where they are.
        if (!capture) continue;
        const std::string fsName = d.FsPath.filename().string();
        const std::string name = FolderFiles::AnsiName(fsName);
        // What is filed must be what was sent.
        std::string now;
        try {
            now = MD5FileHex(d.FsPath.string());
        } catch (const std::exception&) {
        }
        // A file that cannot be read leaves now empty, which never equals a stored fingerprint, so
        // the file is not moved.
        if (now != d.Fingerprint) {
            WriteReturnLog(name + " mudou depois do envio, não foi movido.");
            continue;
        }
        // The file goes to Recibos/<kind name>/<period as yyyy-mm> under the return folder.
        const std::string target = ReceiptFolder(d.Guia);
        fs::path moved = MoveDocumentFile(d.FsPath, target, fsName);
        if (!moved.empty())
            WriteReturnLog(name + " Reconhecido, movido para: " + JoinAnsi(GetReturnFolder(), target) + "/");
        else
            WriteReturnLog(name + " não foi possível mover o arquivo.");
    }
    return ok;
}

// ---- Capture filing ----

std::string TdmExportFolder::GetReturnFolder() {
    std::error_code ec;
    // The task's own return folder is used only when it exists as a directory. Otherwise "Retorno"
    // under the capture folder is used, created when missing.
    if (Upload && !Upload->PastaRetorno.empty() &&
        fs::is_directory(FolderFiles::FsName(Upload->PastaRetorno), ec))
        return Upload->PastaRetorno;
    std::string folder = JoinAnsi(Upload ? Upload->PastaCaptura : std::string(), ReturnFolders::Retorno);
    fs::create_directories(FolderFiles::FsName(folder), ec);
    return folder;
}

std::string TdmExportFolder::ReceiptFolder(const TGuia& guia) {
    const char* kind = guia.TipoGuia < KindCount ? KindNames[guia.TipoGuia] : KindNames[0];
    return std::string(ReturnFolders::Recibos) + "/" + kind + "/" + FormatDateTime("yyyy-mm", guia.Periodo);
}

fs::path TdmExportFolder::MoveDocumentFile(const fs::path& source, const std::string& ansiFolder,
                                           const std::string& fsName) {
    // The target folder is built in the file system's names and created when missing. A name
    // already taken makes MoveToFreeName choose a free one, and a failure is logged with its
    // reason.
    fs::path folder = fs::path(FolderFiles::FsName(GetReturnFolder())) / FolderFiles::FsName(ansiFolder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string error;
    fs::path moved = FolderFiles::MoveToFreeName(source, folder, fsName, error);
    if (moved.empty()) LogToFile("Erro movendo " + FolderFiles::AnsiName(source.string()) + ": " + error);
    return moved;
}

void TdmExportFolder::SetAside(const TScanPath& file, const TFolderEntry& entry, const char* folderName,
                               const std::string& suffix, const std::string& logWhat) {
    std::string fsName = entry.FsName;
    // A suffix goes between the name and its extension, so "a.pdf" with suffix "_x" becomes
    // "a_x.pdf".
    if (!suffix.empty()) {
        const std::string ext = FolderFiles::FileExt(fsName);
        fsName = FolderFiles::NameWithoutExt(fsName) + FolderFiles::FsName(suffix) + ext;
    }
    fs::path moved = MoveDocumentFile(file.Fs, folderName, fsName);
    if (!moved.empty())
        WriteReturnLog(logWhat + JoinAnsi(GetReturnFolder(), folderName) + "/");
    else
        WriteReturnLog(entry.Name + " não foi possível mover o arquivo.");
}

void TdmExportFolder::WriteReturnLog(const std::string& message) {
    // The move-log lock keeps lines from several modules whole.
    std::lock_guard<std::mutex> lock(FolderClaims::MoveLogLock());
    fs::path folder = fs::path(FolderFiles::FsName(GetReturnFolder())) / ReturnFolders::Log;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // One file per day in the return folder's Log folder, with "hh:nn:ss:" before each message.
    // O_APPEND adds each line at the end, and a file that cannot be opened drops the line without
    // an error.
    fs::path file = folder / (FormatDateTime("yyyy-mm-dd", Now()) + ".log");
    std::string line = FormatDateTime("hh:nn:ss", Now()) + ":" + message + "\r\n";
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t n = write(fd, line.data(), line.size());
    (void)n;
    close(fd);
}

// ---- Reset ----

void TdmExportFolder::ResetTree(const TScanPath& folder) {
    // Descends depth first, resetting each subfolder as it is met. A folder's fingerprints are all
    // gathered before any FILES row is deleted, and its FOLDERS row is deleted last. A file whose
    // fingerprint comes back empty is skipped.
    std::vector<std::string> fingerprints;
    const std::string line = "Preparando a pasta \"" + folder.Ansi + "\" para reanalise...";
    ShowInMonitor(line);
    std::vector<TFolderEntry> entries;
    FolderFiles::ListFolder(folder.Fs, entries);
    // At the program's end the walk stops between two files or rows: this
    // folder's FOLDERS row stays, so what it forgot is read again only once
    // the folder changes, as after a reset that never reached it.
    for (const TFolderEntry& e : entries) {
        if (ProgramEnding()) return;
        TScanPath child = folder.Child(e.FsName);
        if (e.IsDir) {
            ResetTree(child);
            continue;
        }
        ShowInMonitor(line + "\rFile: " + e.Name);
        std::string fp = FileFingerprint(child);
        if (!fp.empty()) fingerprints.push_back(fp);
    }
    for (const std::string& fp : fingerprints) {
        if (ProgramEnding()) return;
        FilesDelete(fp);
    }
    WithLocalDb([&](TWkIBSQL& sql) {
        sql.SetSQL("delete from FOLDERS where HASH = :HASH");
        sql.ParamByName("HASH").AsString(MD5StringHex(folder.Ansi));
        sql.ExecQuery();
    });
}

void TdmExportFolder::ReanalyseFolder(const std::string& folder) {
    // Walks that checked a folder's files before or during the reset do not
    // record its read time afterwards.
    FolderClaims::BumpResetGeneration();
    // The guard bumps the generation again when the method ends, even by an exception, so the
    // reset is closed on every path out.
    struct TResetEnd {
        ~TResetEnd() { FolderClaims::BumpResetGeneration(); }
    } resetEnd;
    ConnectDatabases();
    try {
        TScanPath path = TScanPath::FromAnsi(folder);
        std::error_code ec;
        if (fs::is_directory(path.Fs, ec)) {
            ResetTree(path);
            FolderClaims::ClearFolderTemp();
            FolderClaims::ClearFileTemp();
        }
    } catch (...) {
        DisconnectDatabases();
        throw;
    }
    DisconnectDatabases();
}
