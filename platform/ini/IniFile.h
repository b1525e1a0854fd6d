#pragma once
// INI files with the Windows profile semantics the agent relies on:
// - section and key names are compared without regard to ASCII case and
//   with surrounding blanks ignored; the first matching section and key win;
// - a missing key reads as the default (empty unless given); values are
//   trimmed and lose one pair of enclosing double or single quotes;
// - lines are kept as they stand: order, comments, blank lines and keys the
//   program does not know survive every write;
// - a new key goes after the last key line of its section, a new section at
//   the end of the file;
// - every write goes straight to disk: the new text is written to a
//   temporary file in the same folder and renamed over the old one, so a
//   reader never sees half a file.
// Bytes are taken as they are (Windows-1252); nothing is converted.
// The object holds only the file name: every call reads the file again, so
// several objects on one file see each other's writes. Callers serialise
// writers themselves (the agent's INI lock).
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def = {}) const;
    // Raises EKivException when the file cannot be written, or is there but
    // cannot be read (its other keys would be lost), or when the section, key
    // or value holds a line break (it would forge other keys) or the key
    // holds "=". DeleteKey and EraseSection raise the same way.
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

private:
    std::string fileName_;
};
