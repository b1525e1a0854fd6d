/*
 * Lists folders as sorted entries carrying both name forms and reads folder and file times and
 * status. It also moves files without overwriting: first a no-replace rename, then a hard link,
 * then a verified copy that removes the source last. TOpenFolder holds one descriptor, which
 * serves both its times and a single listing through a duplicate. Every descriptor is opened
 * close-on-exec.
 */
#include "folder/FolderFiles.h"

#include "KivText.h"
#include "MD5Digest2002.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace FolderFiles {

std::string AnsiName(const std::string& fsName) {
    return Utf8OrAnsiToAnsi(fsName);
}

std::string FsName(const std::string& ansi) { return AnsiToUtf8(ansi); }

TScanPath TScanPath::FromAnsi(const std::string& ansi) { return {fs::path(FsName(ansi)), ansi}; }

TScanPath TScanPath::Child(const std::string& fsName) const {
    std::string ansi = Ansi;
    // Example: "docs" and "docs/" both give "docs/a.pdf" for the child "a.pdf", while an empty
    // root gives "/a.pdf".
    if (ansi.empty() || ansi.back() != '/') ansi += '/';
    return {Fs / fsName, ansi + AnsiName(fsName)};
}

namespace {

// Lists an open folder; takes the descriptor over.
bool ListFolderFd(int fd, std::vector<TFolderEntry>& entries, bool foldersOnly) {
    entries.clear();
    // Once fdopendir succeeds, the stream owns fd, so closedir closes it; on failure fd is closed
    // by hand.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    const int dfd = dirfd(dir);
    while (dirent* d = readdir(dir)) {
        const char* name = d->d_name;
        // "." and ".." are skipped, while other names starting with a dot are kept.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        unsigned char type = d->d_type;
        // Some file systems report no type in the entry, so the type is read without following a
        // link; anything else is mapped to a type that is skipped below.
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_FIFO;
        }
        bool isDir = type == DT_DIR;
        if (type == DT_LNK) {
            // Followed only to a regular file: a linked folder could lead the
            // walk out of the tree or round in a circle.
            struct stat st;
            // Passing 0 as the flags follows the link, so a broken link or a link to a folder is
            // skipped.
            if (fstatat(dfd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        } else if (!isDir && type != DT_REG) {
            continue;
        }
        if (foldersOnly && !isDir) continue;
        entries.push_back({name, AnsiName(name), isDir});
    }
    closedir(dir);
    // Byte order of the file-system names keeps the listing order the same between runs, whatever
    // order readdir returns.
    std::sort(entries.begin(), entries.end(),
              [](const TFolderEntry& a, const TFolderEntry& b) { return a.FsName < b.FsName; });
    return true;
}

}  // namespace

bool ListFolder(const fs::path& folder, std::vector<TFolderEntry>& entries, bool foldersOnly) {
    entries.clear();
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    return ListFolderFd(fd, entries, foldersOnly);
}

TOpenFolder::TOpenFolder(const fs::path& folder) {
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) {
        exists_ = true;
    } else if (errno != ENOENT && errno != ENOTDIR) {
        // There, but not readable: a visit that lists nothing.
        struct stat st;
        // The folder could not be opened, but a stat can still show that it is there as a folder,
        // which makes a visit that lists nothing.
        exists_ = stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
}

TOpenFolder::~TOpenFolder() {
    if (fd_ >= 0) close(fd_);
}

bool TOpenFolder::Times(timespec& modified, timespec& created, bool& hasCreated) const {
    if (fd_ < 0) return false;
    struct statx sx;
    // An empty path with AT_EMPTY_PATH reads the status of the open descriptor itself, with no
    // second path lookup.
    if (statx(fd_, "", AT_EMPTY_PATH, STATX_MTIME | STATX_BTIME, &sx) != 0) return false;
    modified = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    // The creation time counts only when the file system reports it in the returned mask.
    hasCreated = (sx.stx_mask & STATX_BTIME) != 0;
    if (hasCreated) created = {sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec};
    return true;
}

bool TOpenFolder::List(std::vector<TFolderEntry>& entries, bool foldersOnly) {
    entries.clear();
    // A second call lists nothing and returns false.
    if (fd_ < 0 || listed_) return false;
    listed_ = true;
    // The folder stays open for its times.
    const int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    return ListFolderFd(fd, entries, foldersOnly);
}

std::string FileExt(const std::string& name) {
    size_t dot = name.find_last_of("./");
    // The search also stops at "/", so a dot in a folder name is not an extension: "a.b/c" gives
    // "".
    if (dot == std::string::npos || name[dot] != '.') return {};
    return name.substr(dot);
}

std::string NameWithoutExt(const std::string& name) {
    std::string ext = FileExt(name);
    if (ext.empty()) return name;
    // Example: "a.pdfx.pdf" has the extension ".pdf" and gives "ax".
    return StringReplace(name, ext, "", rfReplaceAll);
}

namespace {
TDateTime FromTm(const std::tm& tm, long nsec) {
    TDateTime dt;
    // An unencodable date falls back to the current time rather than failing.
    if (!TryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, dt)) return Now();
    TDateTime t;
    // A leap second of 60 is clamped to 59, and nanoseconds become milliseconds: 123456789 gives
    // 123.
    int sec = std::min(tm.tm_sec, 59);
    if (!TryEncodeTime(tm.tm_hour, tm.tm_min, sec, static_cast<int>(nsec / 1000000), t)) return Now();
    return dt + t;
}
}  // namespace

TDateTime LocalDateTimeOf(const timespec& t) {
    std::tm tm{};
    time_t s = t.tv_sec;
    if (!localtime_r(&s, &tm)) return Now();
    return FromTm(tm, t.tv_nsec);
}

TDateTime UtcDateTimeOf(const timespec& t) {
    std::tm tm{};
    time_t s = t.tv_sec;
    if (!gmtime_r(&s, &tm)) return Now();
    return FromTm(tm, t.tv_nsec);
}

bool GetFileInfo(const fs::path& file, TFileInfo& info) { return GetFileInfoAt(AT_FDCWD, file.string(), info); }

bool GetFileInfoAt(int folder, const std::string& name, TFileInfo& info) {
    struct stat st;
    // A negative descriptor other than AT_FDCWD is refused. fstatat follows links, so a link to a
    // regular file passes.
    if ((folder < 0 && folder != AT_FDCWD) || fstatat(folder, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))
        return false;
    info.Size = st.st_size;
    info.Modified = st.st_mtim;
    info.Changed = st.st_ctim;
    info.Inode = st.st_ino;
    info.Device = st.st_dev;
    return true;
}

bool IsSettling(const TFileInfo& info, time_t now, int quietSeconds) {
    time_t m = info.Modified.tv_sec;
    // Example: with now at 1000 and 30 quiet seconds, times from 971 to 1029 count as settling. A
    // time further in the future counts as settled.
    return m > now - quietSeconds && m < now + quietSeconds;
}

bool ReadWholeFile(const fs::path& file, std::string& bytes) {
    bytes.clear();
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            // A read interrupted by a signal is retried instead of failing.
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return ok;
}

namespace {

std::string ErrnoText(int e) { return std::strerror(e); }

bool WriteAll(int fd, const char* data, size_t size) {
    // write may take only part of the buffer, so the loop continues from where it stopped.
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void SyncFolderOf(const fs::path& file) {
    int dfd = open(file.parent_path().empty() ? "." : file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        // Syncing the folder makes the new name itself durable, not only the file's bytes.
        fsync(dfd);
        close(dfd);
    }
}

}  // namespace

namespace {

// Copies what is left of `in` to `out`, adding it to `written`.
bool CopyAll(int in, int out, MD5Context& written, std::string& error) {
    char buf[1 << 16];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = ErrnoText(errno);
            return false;
        }
        if (n == 0) return true;
        // The digest covers the bytes as they were read, before they are written.
        MD5Update(written, buf, static_cast<size_t>(n));
        if (!WriteAll(out, buf, static_cast<size_t>(n))) {
            error = ErrnoText(errno);
            return false;
        }
    }
}

// What reached the copy must be what was read from the source, and the
// source must not have changed meanwhile.
bool CopyMatches(MD5Context& written, const std::string& copy, const fs::path& source, std::string& error) {
    MD5Digest copied;
    MD5Final(written, copied);
    const std::string expected = MD5DigestToHex(copied);
    std::string onTarget, onSource;
    try {
        onTarget = MD5FileHex(copy);
        onSource = MD5FileHex(source.string());
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // All three must match: the bytes read, the copy as re-read from disk, and the source re-read
    // now. A source that changed during the copy fails here.
    if (onTarget == expected && onSource == expected) return true;
    error = "a cópia difere do original";
    return false;
}

// Gives the copy the target's name unless that name is taken.
bool NameCopy(const std::string& copy, const fs::path& target, std::string& error) {
    // RENAME_NOREPLACE fails with EEXIST rather than overwrite a file that took the name
    // meanwhile.
    if (renameat2(AT_FDCWD, copy.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    const int e = errno;
    if (e == EINVAL || e == ENOSYS || e == ENOTSUP) {
        // No no-replace rename here: a hard link fails on an existing name too.
        if (link(copy.c_str(), target.c_str()) == 0) return true;
        error = errno == EEXIST ? "exists" : ErrnoText(errno);
        return false;
    }
    error = e == EEXIST ? "exists" : ErrnoText(e);
    return false;
}

}  // namespace

bool CopyFlushVerifyRemove(const fs::path& source, const fs::path& target, std::string& error) {
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = ErrnoText(errno);
        return false;
    }
    struct stat st;
    if (fstat(in, &st) != 0) {
        error = ErrnoText(errno);
        close(in);
        return false;
    }
    struct stat existing;
    // lstat makes even a dangling link at the target count as taken. NameCopy still refuses a name
    // that appears later.
    if (lstat(target.c_str(), &existing) == 0) {
        error = "exists";
        close(in);
        return false;
    }
    // The copy is written under a hidden name beside the target and takes
    // the target's name only when it is whole: a kill half-way leaves the
    // source and a stray ".part" file, never a truncated file under the
    // final name.
    std::string aside = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX.part")).string();
    // mkstemps fills in the six X characters and keeps the five-character ".part" suffix.
    int out = mkstemps(aside.data(), 5);
    if (out < 0) {
        error = ErrnoText(errno);
        close(in);
        return false;
    }
    // Only the permission bits of the source are carried over.
    fchmod(out, st.st_mode & 0777);
    MD5Context written;
    MD5Init(written);
    bool ok = CopyAll(in, out, written, error);
    close(in);
    if (ok) {
        // The copy keeps the source's access and modification times.
        timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
        if (fsync(out) != 0) {
            error = ErrnoText(errno);
            ok = false;
        }
    }
    // close can report a write error that was deferred, so its result is checked only while the
    // copy still counts as good.
    if (close(out) != 0 && ok) {
        error = ErrnoText(errno);
        ok = false;
    }
    ok = ok && CopyMatches(written, aside, source, error) && NameCopy(aside, target, error);
    unlink(aside.c_str());   // after a link, or a failure; gone after a rename
    if (!ok) return false;
    SyncFolderOf(target);
    if (unlink(source.c_str()) != 0) {
        // The copy stays; a source that cannot be removed is reported, the
        // file now exists twice rather than not at all.
        error = ErrnoText(errno);
        return false;
    }
    return true;
}

bool MoveNoReplace(const fs::path& source, const fs::path& target, std::string& error) {
    // Within one file system the rename is atomic and refuses an existing target.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    int e = errno;
    if (e == EEXIST) {
        error = "exists";
        return false;
    }
    // Across file systems the file has to be copied.
    if (e == EXDEV) return CopyFlushVerifyRemove(source, target, error);
    if (e == EINVAL || e == ENOSYS || e == ENOTSUP) {
        // A file system without the no-replace rename: a hard link fails on an
        // existing name as well.
        if (link(source.c_str(), target.c_str()) == 0) {
            // When the source cannot be removed after the link, the new name is removed, so the
            // file stays only at its source.
            if (unlink(source.c_str()) != 0) {
                error = ErrnoText(errno);
                unlink(target.c_str());
                return false;
            }
            return true;
        }
        if (errno == EEXIST) {
            error = "exists";
            return false;
        }
        // A link that fails for any other reason falls back to the verified copy.
        return CopyFlushVerifyRemove(source, target, error);
    }
    error = ErrnoText(e);
    return false;
}

fs::path MoveToFreeName(const fs::path& source, const fs::path& folder, const std::string& fsName,
                        std::string& error) {
    fs::path target = folder / fsName;
    const std::string base = NameWithoutExt(fsName);
    const std::string ext = FileExt(fsName);
    for (int n = 2; n < 100000; ++n) {
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link also counts as a taken name.
        bool taken = fs::exists(fs::symlink_status(target, ec));
        if (!taken) {
            if (MoveNoReplace(source, target, error)) return target;
            // A name taken in a race moves on to the next number, and any other error ends the
            // attempt.
            if (error != "exists") return {};
        }
        // Example: when "a.pdf" is taken it tries "a - Move(2).pdf", then "a - Move(3).pdf".
        target = folder / (base + " - Move(" + std::to_string(n) + ")" + ext);
    }
    error = "nenhum nome livre";
    return {};
}

}  // namespace FolderFiles
