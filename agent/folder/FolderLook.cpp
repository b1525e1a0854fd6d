/*
 * Reads the disk to answer a folder walk's questions: whether a folder changed since its recorded
 * read time, and what one file's status and fingerprints are. Read times are parsed from and
 * written as fixed-position text, and the writer subtracts four hours, as the change test does for
 * UTC times. A folder under the synchronised-drive prefix is judged by its entries' write times,
 * any other folder by its own times. ExamineFile fills a caller's TFileCheck and reports whether
 * the walk should look that file up.
 */
#include "folder/FolderLook.h"

#include "KivText.h"
#include "KivUtils.h"
#include "MD5Digest2002.h"
#include "folder/ScanMemory.h"

#include <sys/stat.h>

namespace fs = std::filesystem;
using FolderFiles::TFolderEntry;
using FolderFiles::TScanPath;

TDateTime ParseFolderReadTime(const std::string& value) {
    const std::string text = Trim(value);
    // Copy is 1-based: day at 1, month at 4, year at 7 (four digits), then hour at 12, minute at
    // 15 and second at 18.
    return EncodeDateTime(StrToInt(Copy(text, 7, 4)), StrToInt(Copy(text, 4, 2)), StrToInt(Copy(text, 1, 2)),
                          StrToInt(Copy(text, 12, 2)), StrToInt(Copy(text, 15, 2)), StrToInt(Copy(text, 18, 2)), 0);
}

std::string FolderReadTimeNow() { return FormatDateTime("dd/mm/yyyy hh:nn:ss", AddHours(Now(), -4)); }

std::string FileFingerprint(const TScanPath& file, const FolderFiles::TFileInfo* status) {
    try {
        return TFingerprintMemory::Process().Of(file, status);
    } catch (const std::exception&) {
        // Any exception while fingerprinting falls back to the path's MD5, so the key still exists
        // but no longer follows the content.
        return MD5StringHex(file.Ansi);
    }
}

bool IsDocumentName(const std::string& name) {
    const std::string ext = UpperCase(FolderFiles::FileExt(name));
    return ext == ".PDF" || ext == ".XML";
}

bool TFolderLook::IsGDrivePath(const std::string& folder) const {
    // A blank prefix would match every folder through an empty Copy, so it is ruled out first.
    if (Trim(gdrivePrefix_).empty()) return false;
    return AnsiUpperCase(Copy(folder, 1, static_cast<int>(gdrivePrefix_.size()))) == AnsiUpperCase(gdrivePrefix_);
}

bool TFolderLook::FolderChangedSince(const std::string& folder, TDateTime time) const {
    TScanPath path = TScanPath::FromAnsi(folder);
    if (IsGDrivePath(folder)) {
        // Synchronised drives put new files in without touching the folder.
        std::error_code ec;
        for (fs::directory_iterator it(path.Fs, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            struct stat st;
            // An entry that lstat cannot read is skipped. An iteration error ends the loop, and
            // the folder then counts as unchanged.
            if (lstat(it->path().c_str(), &st) != 0) continue;
            if (FolderFiles::LocalDateTimeOf(st.st_mtim) >= time) return true;
        }
        return false;
    }
    FolderFiles::TOpenFolder open(path.Fs);
    return OwnTimesChangedSince(open, time);
}

bool TFolderLook::ChangedSince(const FolderFiles::TOpenFolder& open, const std::string& folder,
                               TDateTime time) const {
    return IsGDrivePath(folder) ? FolderChangedSince(folder, time) : OwnTimesChangedSince(open, time);
}

bool TFolderLook::OwnTimesChangedSince(const FolderFiles::TOpenFolder& folder, TDateTime time) {
    timespec modified{}, created{};
    bool hasCreated = false;
    // When the folder's times cannot be read it counts as unchanged.
    if (!folder.Times(modified, created, hasCreated)) return false;
    if (FolderFiles::LocalDateTimeOf(modified) >= time) return true;
    if (AddHours(FolderFiles::UtcDateTimeOf(modified), -4) >= time) return true;
    return hasCreated && AddHours(FolderFiles::UtcDateTimeOf(created), -4) >= time;
}

bool TFolderLook::ExamineFile(const TScanPath& file, const TFolderEntry& entry, bool capture, time_t now,
                              TFileCheck& check, const FolderFiles::TOpenFolder* in) const {
    check.HasInfo = in && in->IsOpen() ? FolderFiles::GetFileInfoAt(in->Fd(), entry.FsName, check.Info)
                                       : FolderFiles::GetFileInfo(file.Fs, check.Info);
    // A file whose status cannot be taken, or that is still settling, returns false with
    // Fingerprinted left unset.
    if (!check.HasInfo || FolderFiles::IsSettling(check.Info, now, quietSeconds_)) return false;
    if (!IsDocumentName(entry.Name)) return false;
    if (capture && check.Info.Size > MaxUploadBytes) return false;
    check.PathHash = MD5StringHex(file.Ansi);
    try {
        check.ContentHash = TFingerprintMemory::Process().Of(file, &check.Info);
    } catch (const std::exception& e) {
        check.HashError = e.what();
        // On a hash error the content key equals the path key, and the error text is kept for the
        // walk to log.
        check.ContentHash = check.PathHash;
    }
    check.Fingerprinted = true;
    return true;
}
