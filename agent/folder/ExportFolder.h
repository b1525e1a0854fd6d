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
#include "export/CustomExportData.h"
#include "folder/DocumentRecogniser.h"
#include "folder/FolderChecks.h"
#include "folder/FolderFiles.h"
#include "folder/FolderLook.h"
#include "folder/WalkWrites.h"
#include "regex/WkRegExpr.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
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

class TdmExportFolder : public TdmCustomExportData {
public:
    TdmExportFolder();
    ~TdmExportFolder() override;

    // ---- Settings of the folder scan ----
    std::string GDrivePrefix;          // GDRIVE
    int FolderLimitCount = 2;          // reading instances per folder
    bool UseOcr = false;               // LUMETRA
    // Seconds a file must rest unchanged before a scan takes it.
    int QuietSeconds = 5;
    // The recogniser (the engine unless a test hands another).
    std::shared_ptr<IDocumentRecogniser> Recogniser;
    // Documents recognised at once ahead of the walk; 1: each when the walk
    // reaches it.
    unsigned RecognitionThreads = std::max(1u, std::thread::hardware_concurrency());
    // Threads (each with a database connection of its own) reading the
    // folders a walk is about to enter ahead of it; 0: none.
    unsigned FolderAheadThreads = std::min(4u, std::max(1u, std::thread::hardware_concurrency() / 2));
    // Files looked up ahead after which the fingerprints FILES holds are
    // read in one go (at most 1,000,000 of them) and answered from memory,
    // once they are also one for every 32 rows of FILES.
    size_t FilesReadWholeAfter = 1024;

    void ApplySettings(const TAgentSettings& s) override;

    // ---- State ----
    std::vector<std::string> SentHashes;
    std::vector<TCollectedDocument> Documents;
    int64_t TotalBytes = 0;
    std::vector<std::string> ExceptionRules;
    // A file of the walk was left because it was still changing.
    bool LeftSettlingFile = false;
    // Folders of the walk whose files it found examined ahead.
    int FoldersReadAhead = 0;
    // FILES was read whole for the walk (set by a thread reading ahead;
    // read once the walk ended).
    bool FilesReadWhole = false;

    bool IsCaptureMode() const;

    // ---- Walk ----
    std::string BuildData() override;
    int LoadReadIndex(const std::string& root, int instance);
    void SaveReadIndex(const std::string& root, int instance, int index);
    // The folder's recorded read time (0 when none); raises for a text that
    // is no "dd/mm/yyyy hh:nn:ss" time. During a walk it answers from the
    // times read when the walk started.
    TDateTime GetFolderReadTime(const std::string& folder);
    void MarkFolderRead(const std::string& folder);
    // The change test and the synchronised-drive prefix (TFolderLook).
    bool FolderChangedSince(const std::string& folder, TDateTime time) const;
    bool IsGDrivePath(const std::string& folder) const;
    bool AllFilesKnown(const std::string& folder);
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
    struct TWalk {
        int Counter = 0;
        int StartIndex = 0;
        int DocumentCount = 0;
        std::string Items;
        bool StoppedAtLimit = false;   // the batch filled up with files left to read
        // Documents being recognised ahead of the walk and their bytes.
        int AheadDocuments = 0;
        int64_t AheadBytes = 0;
    };
    // Whether FILES holds the file now (a row committed since the look-up
    // ahead), looked up with the candidates after it in one statement.
    bool KnownNow(std::vector<TFileCheck>& checks, size_t at, bool capture);
    // Hands the files the walk is going to give the document step, from
    // `from` on in this folder, to recognition ahead, as far as the upload's
    // limits leave room for them.
    void RecogniseAhead(const std::vector<FolderFiles::TFolderEntry>& entries, std::vector<TFileCheck>& checks,
                        const FolderFiles::TScanPath& folder, size_t from, TWalk& walk, bool capture);
    void DropAhead(TFileCheck& check, TWalk& walk);
    // In capture mode, after a full upload: offers the files the next task
    // will take, from `from` on, for recognition while this task uploads
    // (RecognitionHandOver).
    void OfferNextDocuments(const std::vector<FolderFiles::TFolderEntry>& entries, const std::vector<TFileCheck>& checks,
                            const FolderFiles::TScanPath& folder, size_t from);
    std::unique_ptr<TRecognitionAhead> ahead_;
    // Folders read ahead of the walk, once the walk met a folder whose files
    // it had to look up (ExportFolderAhead.cpp).
    std::unique_ptr<class TFolderAhead> folderAhead_;
    bool folderAheadWanted_ = false;
    void SubmitFoldersAhead(const FolderFiles::TScanPath& folder,
                            const std::vector<FolderFiles::TFolderEntry>& entries, size_t from);
    // The folders the walk is in, outermost first, with the subfolders it
    // has still to enter: read ahead, from the time the walk wants that.
    struct TWalkFrame {
        const FolderFiles::TScanPath& Folder;
        const std::vector<FolderFiles::TFolderEntry>& Entries;
        size_t Next = 0;          // entries from here on are still to come
        bool Submitted = false;   // or nothing to read ahead
    };
    std::vector<TWalkFrame*> walkFrames_;
    void SubmitWalkAhead();
    // What the walk reads from disk, with the settings it needs.
    TFolderLook Look() const { return TFolderLook(GDrivePrefix, QuietSeconds); }
    // Sets KnownContent and KnownPath of fingerprinted files.
    void LookUpChecks(const std::vector<TFileCheck*>& checks);
    void PrepareChecks(const FolderFiles::TScanPath& folder, const std::vector<FolderFiles::TFolderEntry>& entries,
                       size_t from, bool capture, time_t now, std::vector<TFileCheck>& checks);
    std::string ScanFolder(const FolderFiles::TScanPath& folder, TWalk& walk);
    void DocumentStep(const FolderFiles::TScanPath& folder, const FolderFiles::TFolderEntry& entry,
                      const FolderFiles::TScanPath& file, int64_t size, const std::string& fingerprint,
                      TWalk& walk, int& folderDocuments, bool& complete, uint64_t generation, TFileCheck& check);
    void SetAside(const FolderFiles::TScanPath& file, const FolderFiles::TFolderEntry& entry,
                  const char* folderName, const std::string& suffix, const std::string& logWhat);
    void ResetTree(const FolderFiles::TScanPath& folder);
    std::string ContentFingerprint(const FolderFiles::TScanPath& file, bool logError);
    std::string ProgramFolderPath() const;
    std::string ScanLinePrefix(const TWalk& walk) const;

    std::vector<std::unique_ptr<TRegExpr>> rulePatterns_;
    bool rulesLoaded_ = false;
    // Reads of FOLDERS during the walk run on a read-only transaction of
    // their own with one prepared statement.
    std::unique_ptr<TKivIBTransaction> readTransaction_;
    std::unique_ptr<TWkIBSQL> readTimeSql_;
    void LoadFolderReadTimes();
    // Folder fingerprint -> DATA_HORA, read when the walk started; null
    // when not read.
    std::shared_ptr<const std::unordered_map<std::string, std::string>> readTimes_;
    int storedIndex_ = -1;   // the resume position as read from the table; -1 when not read

    // Writes of a walk are held back and committed together (WalkWrites.h).
    bool walking_ = false;
    TWalkBatch walkWrites_;
    std::unique_ptr<TWalkWriter> writer_;
    TRecordedKeys recorded_;   // the rows this walk recorded
    std::chrono::steady_clock::time_point lastFlush_;
    int dbIndex_ = -1;   // the resume position the table holds; -1 when it holds none or was not read
    void RecordSettled(const std::string& key, const std::string& note, uint64_t generation);
    // Commits what the walk holds (after the batch in the background, if
    // any); raises what a batch met.
    void FlushWalkWrites();
    void FlushWalkWritesWhenDue();
    // Hands the held writes over as one batch: committed here, or on the
    // writer's thread while the walk goes on (at most one at a time).
    void SubmitWalkWrites(bool inBackground);
    // The files of the visit whose read time is being worked out.
    const std::vector<FolderFiles::TFolderEntry>* visitEntries_ = nullptr;
    const std::vector<TFileCheck>* visitChecks_ = nullptr;
    // The visit's open folder, its times taken just before it was listed,
    // and when: a folder whose times are unchanged a moment later holds what
    // the visit listed (AllFilesKnown).
    struct TVisitListing {
        const FolderFiles::TOpenFolder* Folder = nullptr;
        timespec Modified{}, Created{};
        bool HasCreated = false;
        std::chrono::steady_clock::time_point At;
    };
    TVisitListing visitListing_;
    bool VisitListingHolds(const std::string& folder) const;
    uint64_t checkGeneration_ = 0;   // FolderClaims::ResetGeneration() when the visit began
};
