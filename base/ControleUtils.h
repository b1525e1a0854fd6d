#pragma once
// The log centre and the program-information helpers.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// Receives the monitor echo. DeliverLine is called outside the log centre's
// lock, from any thread, and must never wait for another thread: a window
// layer queues the line to its own thread and returns at once.
class ILogMonitorSink {
public:
    virtual ~ILogMonitorSink() = default;
    virtual void DeliverLine(const std::string& line) = 0;
};

// Appends time-stamped lines to <program folder>Log/log.txt, starting the
// file over at 3000 lines, and echoes lines to the monitor sink. One object
// serves every thread; the lock serialises the whole read-modify-write of the
// file. The Log folder and the log file are readable by the owner only.
class TLogCenter {
public:
    static constexpr int MaxLines = 3000;

    TLogCenter();                                        // under GetProgramFolder()
    explicit TLogCenter(const std::string& programFolder);   // programFolder ends with "/"
    TLogCenter(const TLogCenter&) = delete;
    TLogCenter& operator=(const TLogCenter&) = delete;

    // One line "[dd/mm/yyyy - hh:nn:ss:zzz]:" + text. Errors of reading or
    // saving the file reach the caller (EInOutError), the lock left.
    void WriteLog(const std::string& text);
    // When MonitorEnabled and a sink is set: LastLine becomes
    // "dd/mm/yy hh:nn:ss:zzz [" + text + "]" (an empty text keeps the previous
    // line) and is handed to the sink.
    void ShowInMonitor(const std::string& text);

    const std::string& FileName() const { return fileName_; }
    std::string LastLine() const;
    bool MonitorEnabled() const { return monitorEnabled_.load(); }
    void SetMonitorEnabled(bool v) { monitorEnabled_.store(v); }
    // The monitor window registers itself here (nullptr when it goes away).
    void SetMonitorSink(std::shared_ptr<ILogMonitorSink> sink);

private:
    void DeleteRotatedLogFiles();
    std::string fileName_;
    mutable std::mutex lock_;
    std::string lastLine_;
    std::atomic<bool> monitorEnabled_{false};
    std::shared_ptr<ILogMonitorSink> sink_;
};

// Creates the folder and its missing parents, new ones owner-only (0700);
// false when one cannot be made. (The log centre's folder: a failure here is
// reported by the first write of the log.)
bool ForceDirectories(const std::string& path);

// Folder of the running program file with a trailing "/" (from
// /proc/self/exe), unless overridden.
std::string GetProgramFolder();
// Tests point the program folder elsewhere; the empty text restores the real one.
void SetProgramFolder(const std::string& folder);
// GetProgramFolder() + "vantor.ini".
std::string GetIniFileName();
// The host name; the empty text when the system call fails.
std::string GetComputerNameStr();
// The program version major.minor.release.build (from the build's project version).
std::string GetExeFileVersion();
