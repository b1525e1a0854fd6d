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
#include "folder/FolderFiles.h"
#include "regex/WkRegExpr.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

constexpr int64_t MaxUploadBytes = 62914560;   // 60 MiB: per file and per upload
constexpr int MaxUploadDocuments = 10;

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

    void ApplySettings(const TAgentSettings& s) override;

    // ---- State ----
    std::vector<std::string> SentHashes;
    std::vector<TCollectedDocument> Documents;
    int64_t TotalBytes = 0;
    std::vector<std::string> ExceptionRules;
    // A file of the walk was left because it was still changing.
    bool LeftSettlingFile = false;

    bool IsCaptureMode() const;

    // ---- Walk ----
    std::string BuildData() override;
    int LoadReadIndex(const std::string& root, int instance);
    void SaveReadIndex(const std::string& root, int instance, int index);
    // The folder's recorded read time (0 when none); raises for a text that
    // is no "dd/mm/yyyy hh:nn:ss" time. During a walk it answers from the
    // times read when the walk started.
    TDateTime GetFolderReadTime(const std::string& folder);
    static TDateTime ParseFolderReadTime(const std::string& text);
    void MarkFolderRead(const std::string& folder);
    bool FolderChangedSince(const std::string& folder, TDateTime time);
    bool AllFilesKnown(const std::string& folder);
    bool FindExceptionRule(const std::string& folder, std::string& rule);
    bool IsGDrivePath(const std::string& folder) const;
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
    };
    std::string ScanFolder(const FolderFiles::TScanPath& folder, TWalk& walk);
    static bool OwnTimesChangedSince(const FolderFiles::TOpenFolder& folder, TDateTime time);
    void DocumentStep(const FolderFiles::TScanPath& folder, const FolderFiles::TFolderEntry& entry,
                      const FolderFiles::TScanPath& file, int64_t size, const std::string& fingerprint,
                      TWalk& walk, int& folderDocuments, bool& complete);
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
    std::unordered_map<std::string, std::string> readTimes_;   // folder fingerprint -> DATA_HORA
    bool readTimesLoaded_ = false;
    int storedIndex_ = -1;   // the resume position as read from the table; -1 when not read
};
