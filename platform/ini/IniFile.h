#pragma once
// INI files with the Windows profile semantics the agent relies on:
// - section and key names are compared without regard to ASCII case and
//   with surrounding blanks ignored; the first matching section and key win;
// - a missing key reads as the default (empty unless given); values are
//   trimmed and lose one pair of enclosing double or single quotes; a value
//   ends at its first NUL byte, as a profile read hands it over;
// - lines are kept as they stand: order, comments, blank lines and keys the
//   program does not know survive every write; the file's line ending (CR LF
//   unless the file uses LF) is kept;
// - a new key goes after the last key line of its section, a new section at
//   the end of the file.
// Bytes are taken as they are (Windows-1252), with two exceptions:
// - a file that starts with the UTF-8 byte order mark (Notepad's "UTF-8")
//   keeps it; its values are handed over in Windows-1252 (a value that is not
//   valid UTF-8 is taken as it stands) and what is written into it is UTF-8;
// - a file saved as UTF-16 has no keys for this class and is never written
//   (Status() says so).
//
// Writing never leaves half a file and never loses the old one: the new text
// is written aside in the folder of the file, flushed, read back and
// compared, and only then renamed over the old file. Besides:
// - a symbolic link is written through: the file it points to is replaced,
//   the link stays;
// - the new file keeps the old one's permission bits, owner, group and access
//   list, and is never readable by more than the old one (when the group
//   cannot be kept, the group loses its rights); a new file is readable by its
//   owner only (the file holds passwords);
// - a read-only file (no write permission bit, or not writable by this
//   account), a folder, a file that cannot be read and a UTF-16 file are not
//   written: the write raises EKivException and the file stays as it is;
// - a write that changes no value leaves the file untouched.
//
// The object holds only the file name: every call reads the file again, so
// several objects on one file see each other's writes; or, after Hold(), the
// text read once, which writes change in memory until UpdateFile() writes it
// back in one swap. Callers serialise writers themselves (the agent's INI lock).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the file is, for a caller that must tell the user why it cannot be used.
enum class TIniFileState {
    Ready,        // a regular file with text in it
    Missing,      // no file by that name: every key reads as missing; a write creates it
    BrokenLink,   // a symbolic link to a file that does not exist
    NotAFile,     // a folder or another kind of file (Error is EISDIR for a folder)
    Unreadable,   // there but cannot be read (Error)
    Empty,        // no bytes but blanks
    Utf16,        // saved as UTF-16: its text is not Windows-1252
};

struct TIniFileStatus {
    TIniFileState State = TIniFileState::Ready;
    int Error = 0;        // errno of NotAFile and Unreadable
    std::string Target;   // the file a symbolic link leads to; the file name itself when it is no link
};

class TIniFile {
public:
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

    const std::string& FileName() const { return fileName_; }

    TIniFileStatus Status() const;

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def = {}) const;
    // Section, key and value end at their first NUL, as the C strings of a
    // profile write. Raises EKivException when the file cannot be written
    // (see above), or when the section, key or value holds a line break (it
    // would forge other keys) or the key holds "=". DeleteKey, EraseSection
    // and DeleteLinesContaining raise the same way.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // StrToIntDef of the value read.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    void WriteInteger(std::string_view section, std::string_view key, int value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // Key names of a section, in file order (first spelling of each).
    std::vector<std::string> ReadSection(std::string_view section) const;
    std::vector<std::string> ReadSections() const;
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);
    // The file as plain lines: removes every line, of any section or none,
    // whose text contains one of the texts (case-sensitive).
    void DeleteLinesContaining(const std::vector<std::string_view>& texts);

    // Reads the file once and keeps its text: later reads use it and writes
    // change it only, until UpdateFile(). A file that cannot be written
    // (see above) makes the first write raise, as without Hold().
    void Hold();
    // Writes the kept text back in one swap, when a write changed a value.
    void UpdateFile();

private:
    struct Held;
    std::string fileName_;
    std::shared_ptr<Held> held_;
};
