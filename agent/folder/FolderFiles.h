#pragma once
// File-system side of the folder scan: names in their two forms, sorted
// listings, file times as the scan compares them, and moves that never
// replace a file and never lose one.
//
// A name as the file system holds it (bytes, usually UTF-8) is kept for
// every open and move; its Windows-1252 form is what fingerprints, patterns,
// notes and the upload text use.
#include "KivDate.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace FolderFiles {

// The Windows-1252 form of a file-system name: decoded from UTF-8 when it is
// valid UTF-8 (characters without a Windows-1252 form become '?'), else the
// bytes as they are.
std::string AnsiName(const std::string& fsName);
// The file-system form of a Windows-1252 text (UTF-8).
std::string FsName(const std::string& ansi);
// Both forms of one path. The Windows-1252 form is the settings' text for
// the root and grows by "/" + the name's Windows-1252 form.
struct TScanPath {
    std::filesystem::path Fs;
    std::string Ansi;
    static TScanPath FromAnsi(const std::string& ansi);
    TScanPath Child(const std::string& fsName) const;
};

struct TFolderEntry {
    std::string FsName;    // as the file system lists it
    std::string Name;      // Windows-1252 form
    bool IsDir = false;
};
// The folder's subfolders and regular files, in byte order of their names
// (the order the resume position counts in). Symbolic links to folders,
// devices, pipes and sockets are left out; a link to a regular file counts
// as a file. With foldersOnly the files are left out as well. False (and
// nothing listed) when the folder cannot be listed.
bool ListFolder(const std::filesystem::path& folder, std::vector<TFolderEntry>& entries, bool foldersOnly = false);

// A folder opened once for its own times and its listing (one path lookup).
class TOpenFolder {
public:
    explicit TOpenFolder(const std::filesystem::path& folder);
    ~TOpenFolder();
    TOpenFolder(const TOpenFolder&) = delete;
    TOpenFolder& operator=(const TOpenFolder&) = delete;
    bool Exists() const { return exists_; }   // false when missing or no folder
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }   // -1 when not open
    // Last-write and creation times; false when they cannot be read.
    // hasCreated is false on file systems that keep no creation time.
    bool Times(timespec& modified, timespec& created, bool& hasCreated) const;
    // As ListFolder; the folder can be listed once.
    bool List(std::vector<TFolderEntry>& entries, bool foldersOnly);

private:
    int fd_ = -1;
    bool exists_ = false;
    bool listed_ = false;
};

// The extension as ExtractFileExt gives it: from the last "." on, or "".
std::string FileExt(const std::string& name);
// The name with every occurrence of its extension text taken out
// ("a.pdf.pdf" gives "a").
std::string NameWithoutExt(const std::string& name);

// Seconds-since-epoch times as local date-times and as UTC date-times.
TDateTime LocalDateTimeOf(const timespec& t);
TDateTime UtcDateTimeOf(const timespec& t);

// A regular file's size and modification time; false when it cannot be read.
struct TFileInfo {
    int64_t Size = 0;
    timespec Modified{};
    timespec Changed{};     // status change time
    uint64_t Inode = 0;
    uint64_t Device = 0;
    // The same file with the same contents as far as its status tells.
    bool SameAs(const TFileInfo& o) const {
        return Size == o.Size && Inode == o.Inode && Device == o.Device && Modified.tv_sec == o.Modified.tv_sec &&
               Modified.tv_nsec == o.Modified.tv_nsec && Changed.tv_sec == o.Changed.tv_sec &&
               Changed.tv_nsec == o.Changed.tv_nsec;
    }
};
bool GetFileInfo(const std::filesystem::path& file, TFileInfo& info);
// The same for the file `name` of the open folder `folder` (false when the
// folder is not open).
bool GetFileInfoAt(int folder, const std::string& name, TFileInfo& info);
// The file may still be being written: its modification time lies within
// quietSeconds before now (or up to quietSeconds after it).
bool IsSettling(const TFileInfo& info, time_t now, int quietSeconds);

// Moves source to target without replacing an existing file: false with
// error = "exists" when target exists. Within one file system the file is
// renamed; across file systems it is copied to target, flushed to disk,
// read back and compared, and only then the source is removed.
bool MoveNoReplace(const std::filesystem::path& source, const std::filesystem::path& target, std::string& error);
// The cross-device path of MoveNoReplace.
bool CopyFlushVerifyRemove(const std::filesystem::path& source, const std::filesystem::path& target,
                           std::string& error);
// Moves source into folder as fsName; while that name is taken the name
// becomes name-without-extension + " - Move(n)" + extension for n = 2, 3, ...
// Returns the path the file now has, or the empty path on failure (error set).
std::filesystem::path MoveToFreeName(const std::filesystem::path& source, const std::filesystem::path& folder,
                                     const std::string& fsName, std::string& error);

// The whole file's bytes; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes);

}  // namespace FolderFiles
