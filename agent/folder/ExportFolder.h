#pragma once
// The folder-capture module (export kind "GUIA"): walks one folder tree for
// new PDF and XML files, recognises them, uploads up to ten documents (and
// at most 60 MiB) with their data, records what the gateway confirmed and,
// in capture mode, files the documents in the return folder.
//
// One task names one folder and one reading instance. The walk remembers
// where it stopped (FOLDERS_READ_INDEX), reads a folder's files only when
// the folder changed since its recorded read (FOLDERS), and shares the
// process-wide claims (FolderClaims) with every other scan.
//
// Paths: folders come from the settings as Windows-1252 text; every open
// and move uses the file system's own names, while fingerprints, patterns,
// notes and the upload text use the Windows-1252 form (FolderFiles).
//
// One walk is one TFolderWalk (FolderWalk.h), made by BuildData and gone
// when it returns; the module keeps the settings, the connections and the
// upload the walk fills (Documents, SentHashes, TotalBytes).
//
// Threads. The task's worker thread runs the module from DoExport to its
// destruction: the walk, every decision, claim, move and FILES look-up, the
// upload and the filing. It alone uses the module's attachments (FDataBase,
// FTransaction, Database). A walk starts four kinds of thread, each owning
// what it is handed and reading nothing that changes:
//  - read-ahead workers (TFolderAhead, FolderAheadThreads of them, once a
//    monitored walk met a folder whose files it had to look up). Each owns
//    a read-only attachment and the checks of the folders it took up until
//    it hands them over. It reads a copy of the walk's TFolderLook (constant
//    settings: ExamineFile, FolderChangedSince and IsGDrivePath run there)
//    and the read times the walk loaded before the first worker started,
//    which nobody changes. The walk stops and joins them when it ends.
//  - status workers (TStatusAhead, StatusAheadThreads of them, once a
//    monitored walk listed a folder with subfolders): each lists a folder
//    the walk is about to enter and takes its files' statuses, reading the
//    file system alone, and hands the listing over whole.
//  - recognition runs (TRecognitionAhead on the process's recognition
//    threads, RecognitionThreads at once). A run owns its path and options
//    and calls the recogniser, which takes runs at once; the walk takes the
//    result through the run's future. Runs still going are waited for when
//    the module goes; those a capture task offers to the next one
//    (RecognitionHandOver) belong to the process.
//  - the batch writer (TWalkWriter, monitored walks): commits one held batch
//    at a time on an attachment and transaction of its own, handed the
//    batch and nothing else; the walk reads its outcome after joining it,
//    and commits its last batch itself, before the upload.
// Any thread may set the task's Stop and the program's end (the context's
// Ending, both atomic); the walk reads them between two files, and a
// document whose recognition the program's end cut short is left as it is.
//
// What the scans learn and keep for the process's life (ScanMemory.h) is
// the process's, shared by every walk's thread and every read-ahead worker:
// TFingerprintMemory (content fingerprints, taken in ExamineFile and in
// AllFilesKnown), TFilesAnswers (FILES's answers and FILES read whole,
// asked through FilesHaveKeysKept and the workers' look-ups; KnownNow,
// the last look before a file is handed over, always asks the server) and
// TPassedFolders (folders whose files a walk passed all, on walks' threads).
// Each keeps its state under its own lock; none reads a file or asks the
// server while holding it.
//
// Locks. LocalDbLock (the scheduler's, shared by every module) is held for
// each local-database write (RunOnLocalTransaction: a held batch is written
// under it whole) and each FILES look-up of the module; no other thread is
// waited for while it is held. The locks of the read-ahead (TFolderAhead), of the
// claims (FolderClaims), of the scans' memories (TFingerprintMemory,
// TFilesAnswers, TPassedFolders: each its mutex_) and of the move log are innermost:
// nothing else is taken while one is held. The form-building lock is held while a form is
// built, and only the log centre's lock is taken inside it. Recognition
// takes the hand-over's lock, then a TRecognitionAhead's, then the
// recognition threads' (DocumentRecogniser.cpp). The marked state of these
// is checked by clang's analysis (scripts/thread-safety.sh).
#include "export/CustomExportData.h"
#include "folder/DocumentRecogniser.h"
#include "folder/FolderChecks.h"
#include "folder/FolderFiles.h"
#include "folder/FolderLook.h"
#include "folder/FolderWalk.h"
#include "regex/WkRegExpr.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Names of the return folder's tree (Windows-1252; written to disk in UTF-8).
namespace ReturnFolders {
inline constexpr char Retorno[] = "Retorno";
inline constexpr char Recibos[] = "Recibos";
inline constexpr char Invalidos[] = "Inválidos";
inline constexpr char NaoReconhecidos[] = "Não Reconhecidos";
inline constexpr char JaEnviados[] = "Já foram enviados";
inline constexpr char MuitoGrandes[] = "Acima de 60Mb";
inline constexpr char Log[] = "Log";
}  // namespace ReturnFolders

// One collected document.
struct TCollectedDocument {
    std::string Path;                 // Windows-1252 full path
    std::filesystem::path FsPath;     // as the file system names it
    std::string Fingerprint;          // content fingerprint
    TGuia Guia;                       // owned copy; Conteudo holds the bytes
};

// How a folder scan runs, beside the settings (TExportContext): the
// defaults are the program's; tests and benchmarks give others.
struct TFolderScanOptions {
    // Seconds a file must rest unchanged before a scan takes it.
    int QuietSeconds = 5;
    // The recogniser; null: the engine, reporting to the module's log, with
    // the settings' OCR limits (time and memory).
    std::shared_ptr<IDocumentRecogniser> Recogniser;
    // Documents recognised at once ahead of the walk; 1: each when the walk
    // reaches it.
    unsigned RecognitionThreads = std::max(1u, std::thread::hardware_concurrency());
    // Threads (each with a database connection of its own) reading the
    // folders a walk is about to enter ahead of it; 0: none.
    unsigned FolderAheadThreads = std::min(4u, std::max(1u, std::thread::hardware_concurrency() / 2));
    // Threads listing the folders a monitored walk is about to enter and
    // taking their files' statuses ahead of it; 0: none.
    unsigned StatusAheadThreads = std::min(3u, std::max(1u, std::thread::hardware_concurrency() / 2));
    // The oldest listing taken ahead that the walk still uses (the folder's
    // own times must also be as listed).
    std::chrono::steady_clock::duration StatusAheadMostAge = std::chrono::seconds(1);
    // Files looked up ahead after which the fingerprints FILES holds are
    // read in one go and answered from memory, once they are also one for
    // every 32 rows of FILES; and the most rows read so (16 bytes a row:
    // 160 MB at the most, kept for later walks while no row is deleted).
    size_t FilesReadWholeAfter = 1024;
    size_t FilesReadWholeMost = 10000000;
};

class TdmExportFolder : public TdmCustomExportData {
public:
    explicit TdmExportFolder(const TExportContext& context, TFolderScanOptions options = {});
    ~TdmExportFolder() override;

    // ---- How it scans (besides the settings' GDRIVE, FOLDER_LIMIT_COUNT
    // and LUMETRA); constant ----
    const TFolderScanOptions Options;
    const std::shared_ptr<IDocumentRecogniser> Recogniser;   // Options.Recogniser, or the engine

    // ---- The upload the walk fills, and what the walk found ----
    std::vector<std::string> SentHashes;
    std::vector<TCollectedDocument> Documents;
    int64_t TotalBytes = 0;
    std::vector<std::string> ExceptionRules;
    // A file of the walk was left because it was still changing.
    bool LeftSettlingFile = false;
    // Folders of the walk whose files it found examined ahead.
    int FoldersReadAhead = 0;
    // Folders of the walk whose listing it took as listed ahead.
    int FoldersListedAhead = 0;
    // FILES was read whole for the walk.
    bool FilesReadWhole = false;

    bool IsCaptureMode() const;

    // ---- Walk ----
    // Runs one walk of the task's folder (TFolderWalk).
    std::string BuildData() override;
    // The resume position of the folder and instance, and its saving
    // outside a walk (a walk holds its own and commits them together).
    int LoadReadIndex(const std::string& root, int instance);
    void SaveReadIndex(const std::string& root, int instance, int index);
    // The folder's recorded read time (0 when none); raises for a text that
    // is no "dd/mm/yyyy hh:nn:ss" time. A monitored walk answers from the
    // times it read when it started.
    TDateTime GetFolderReadTime(const std::string& folder);
    // Records the folder's read time now, when AllFilesKnown.
    void MarkFolderRead(const std::string& folder);
    // The change test and the synchronised-drive prefix (TFolderLook).
    bool FolderChangedSince(const std::string& folder, TDateTime time) const;
    bool IsGDrivePath(const std::string& folder) const;
    bool AllFilesKnown(const std::string& folder);
    // FilesHaveKeys, answered from what the process keeps of FILES's
    // answers while they hold (TFilesAnswers).
    std::vector<bool> FilesHaveKeysKept(const std::vector<std::string>& keys);
    bool FindExceptionRule(const std::string& folder, std::string& rule);
    // Loads "excecao_pastas.ini" from the program folder (created empty when missing).
    void LoadExceptionRules();
    // Forgets a folder tree (FILES rows of its files, its FOLDERS row, the claims).
    void ReanalyseFolder(const std::string& folder);

    // ---- Documents ----
    bool IsKindSelected(int kind) const;
    bool IsDocumentAccepted(const TGuia& guia) const;
    std::string BuildDocumentJson(const TGuia& guia, const std::string& fingerprint, const std::string& path) const;
    std::unique_ptr<TMultipartForm> CreateMultiPartFormData() override;
    bool CheckResult(const std::string& reply, std::string& message) override;

    // ---- Capture filing ----
    std::string GetReturnFolder();
    static std::string ReceiptFolder(const TGuia& guia);
    // Moves a file into a folder of the return tree (created when missing),
    // under its own name or the next free " - Move(n)" name. Empty when it
    // could not be moved.
    std::filesystem::path MoveDocumentFile(const std::filesystem::path& source, const std::string& ansiFolder,
                                           const std::string& fsName);
    void WriteReturnLog(const std::string& message);

private:
    friend class TFolderWalk;
    // What the walk reads from disk, with the settings it needs.
    TFolderLook Look() const { return TFolderLook(Settings.GDrive, Options.QuietSeconds); }
    // The resume position a walk of the folder and instance starts from.
    TFolderWalk::TStart ReadIndex(const std::string& root, int instance);
    // The runs a walk starts ahead of itself on the recognition threads;
    // those still running when the module goes are waited for then.
    TRecognitionAhead& RecognitionAhead();
    std::unique_ptr<TRecognitionAhead> ahead_;
    // Moves a file of the capture folder into a set-aside folder and logs it.
    void SetAside(const FolderFiles::TScanPath& file, const FolderFiles::TFolderEntry& entry,
                  const char* folderName, const std::string& suffix, const std::string& logWhat);
    void ResetTree(const FolderFiles::TScanPath& folder);

    std::vector<std::unique_ptr<TRegExpr>> rulePatterns_;
    bool rulesLoaded_ = false;
};
