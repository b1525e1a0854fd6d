/*
 * Holds the process-wide program folder, taken from the running executable unless a test has set
 * an override, plus small system queries and TLogCenter. Each WriteLog call, under the object's
 * lock, first removes numbered rotation files and reloads the whole log. When the log has reached
 * MaxLines it saves, renames and deletes the file, so the new line begins an empty file.
 * ShowInMonitor keeps the last formatted line and passes it to the sink outside the lock.
 */
#include "ControleUtils.h"

#include "KivDate.h"
#include "KivText.h"
#include "KivTypes.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef WK_PROGRAM_VERSION
#define WK_PROGRAM_VERSION "0.0.0.0"
#endif

namespace {

// This guards gProgramFolderOverride, where the empty text means no override is set.
std::mutex gProgramFolderLock;
std::string gProgramFolderOverride;

bool FileExists(const std::string& name) {
    struct stat st;
    // Only regular files count, so a directory with the log's name is treated as no file.
    return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool ForceDirectories(const std::string& path) {
    size_t i = 0;
    // Creates each "/"-ended prefix in turn. For "/a/b" the empty prefix before the first slash is
    // skipped, then "/a" and "/a/b" are made. A trailing slash just retries the full path and gets
    // EEXIST.
    while (i <= path.size()) {
        size_t next = path.find('/', i);
        if (next == std::string::npos) next = path.size();
        const std::string partial = path.substr(0, next);
        // EEXIST is accepted, so existing folders are fine, and so is any existing non-folder with
        // that name.
        if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        i = next + 1;
    }
    return true;
}

std::string GetProgramFolder() {
    {
        std::lock_guard<std::mutex> guard(gProgramFolderLock);
        if (!gProgramFolderOverride.empty()) return gProgramFolderOverride;
    }
    char buf[4096];
    // readlink does not add a terminator, so only the n bytes it reports are used, with one byte
    // of the buffer held back.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string path(buf, static_cast<size_t>(n));
    // The trailing "/" is kept so callers can append file names directly.
    return path.substr(0, path.rfind('/') + 1);
}

void SetProgramFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(gProgramFolderLock);
    gProgramFolderOverride = folder;
    // A trailing "/" is added so the override has the same shape as the real folder.
    if (!gProgramFolderOverride.empty() && gProgramFolderOverride.back() != '/') gProgramFolderOverride += '/';
}

std::string GetIniFileName() { return GetProgramFolder() + "vantor.ini"; }

std::string GetComputerNameStr() {
    char buf[256];
    if (gethostname(buf, sizeof buf) != 0) return {};
    // gethostname may leave a truncated name unterminated, so the last byte is forced to zero.
    buf[sizeof buf - 1] = '\0';
    return buf;
}

std::string GetExeFileVersion() {
    // Each part as a plain decimal number.
    TStringList parts;
    parts.StrictDelimiter = true;
    parts.Delimiter = '.';
    parts.SetDelimitedText(WK_PROGRAM_VERSION);
    std::string out;
    for (int i = 0; i < 4; ++i) {
        if (i) out += '.';
        out += IntToStr(i < parts.Count() ? StrToIntDef(parts[i], 0) : 0);
    }
    return out;
}

// ---- TLogCenter ----
TLogCenter::TLogCenter() : TLogCenter(GetProgramFolder()) {}

TLogCenter::TLogCenter(const std::string& programFolder) {
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += "Log";
    // The result is ignored here; a folder that cannot be made shows up later as a write error.
    ForceDirectories(folder);
    fileName_ = folder + "/log.txt";
}

void TLogCenter::DeleteRotatedLogFiles() {
    // Removes log.txt.1 ... log.txt.10000 (the number as written by IntToStr).
    const size_t slash = fileName_.rfind('/');
    const std::string folder = fileName_.substr(0, slash + 1);
    const std::string stem = fileName_.substr(slash + 1) + ".";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> doomed;
    while (dirent* e = readdir(dir)) {
        const std::string_view name(e->d_name);
        // Only names that continue past "log.txt." qualify, so log.txt itself is never touched.
        if (name.size() <= stem.size() || name.substr(0, stem.size()) != stem) continue;
        const std::string_view number = name.substr(stem.size());
        // At most five digits with no leading zero, so "log.txt.01" or "log.txt.123456" are left
        // alone.
        if (number.size() > 5 || number[0] == '0') continue;
        bool digits = true;
        for (char c : number) digits = digits && c >= '0' && c <= '9';
        if (!digits) continue;
        const int n = StrToIntDef(number, 0);
        if (n >= 1 && n <= 10000) doomed.emplace_back(name);
    }
    closedir(dir);
    // Names are gathered first and deleted after closedir, so the directory is not changed while
    // readdir walks it.
    for (const auto& name : doomed) unlink((folder + name).c_str());   // a failure is ignored
}

void TLogCenter::WriteLog(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    // This runs on every write, so rotation files never build up between writes.
    DeleteRotatedLogFiles();
    TStringList lines;
    if (FileExists(fileName_)) lines.LoadFromFile(fileName_);
    std::string line = "[" + FormatDateTime("dd/mm/yyyy - hh:nn:ss:zzz", Now()) + "]:" + text;
    if (lines.Count() >= MaxLines) {
        try {
            int n = 1;
            while (FileExists(fileName_ + "." + IntToStr(n))) ++n;
            const std::string rotated = fileName_ + "." + IntToStr(n);
            lines.SaveToFile(fileName_);
            if (rename(fileName_.c_str(), rotated.c_str()) != 0)
                throw EInOutError(std::string("rename: ") + std::strerror(errno));
            // The rotated copy is deleted right away, so reaching MaxLines in effect empties the
            // log. Clear then makes the new line the first line of the fresh file.
            if (unlink(rotated.c_str()) != 0) throw EInOutError(std::string("unlink: ") + std::strerror(errno));
            lines.Clear();
        } catch (const std::exception&) {
            // On failure the old lines are kept and the note goes on this same line, so the file
            // keeps growing past MaxLines.
            line += "Não foi possível renomear o arquivo. O limite de linhas no arquivo de log é " +
                    IntToStr(MaxLines) +
                    ". Se você leu este log, verifique se a pasta possui permissões para renomear o arquivo.";
        }
    }
    lines.Add(line);
    lines.SaveToFile(fileName_);
}

void TLogCenter::ShowInMonitor(const std::string& text) {
    if (!MonitorEnabled()) return;
    std::shared_ptr<ILogMonitorSink> sink;
    std::string copy;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The shared_ptr is copied under the lock, so the sink stays alive through DeliverLine
        // even if SetMonitorSink(nullptr) runs at the same time.
        sink = sink_;
        if (!sink) return;
        // "hh:mm" reads mm as minutes and "zzzz" prints three-digit milliseconds. An empty text
        // resends the previous line unchanged.
        if (!text.empty()) lastLine_ = FormatDateTime("dd/mm/yy hh:mm:ss:zzzz [", Now()) + text + "]";
        copy = lastLine_;
    }
    sink->DeliverLine(copy);   // never under the lock
}

std::string TLogCenter::LastLine() const {
    std::lock_guard<std::mutex> guard(lock_);
    return lastLine_;
}

void TLogCenter::SetMonitorSink(std::shared_ptr<ILogMonitorSink> sink) {
    std::lock_guard<std::mutex> guard(lock_);
    // Passing nullptr makes every later ShowInMonitor return without building a line.
    sink_ = std::move(sink);
}
