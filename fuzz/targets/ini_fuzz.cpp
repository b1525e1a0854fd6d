// The INI reader on an arbitrary settings file: every section and key the
// file lists is read back, then one key is written and the file read again.
// Checks: every listed section and key exists; the written key reads back
// as written; no other key's value changes.
#include "FuzzSupport.h"
#include "ini/IniFile.h"

#include <map>
#include <string>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    const std::string content(reinterpret_cast<const char*>(data), size);
    TIniFile ini(fuzz::ScratchFile(content, ".ini"));

    // A UTF-8 file's names with characters that Windows-1252 lacks reach the
    // program with "?" for them, as Windows' own ANSI calls hand them over,
    // and cannot be asked for again: such names are only listed.
    const bool utf8 = content.compare(0, 3, "\xEF\xBB\xBF") == 0;
    auto askable = [&](const std::string& name) { return !utf8 || name.find('?') == std::string::npos; };

    std::map<std::pair<std::string, std::string>, std::string> before;
    std::vector<std::string> sections = ini.ReadSections();
    std::erase_if(sections, [&](const std::string& name) { return !askable(name); });
    for (const std::string& section : sections) {
        fuzz::Check(ini.SectionExists(section), "a listed section does not exist");
        for (const std::string& key : ini.ReadSection(section)) {
            if (!askable(key)) continue;
            fuzz::Check(ini.ValueExists(section, key), "a listed key does not exist");
            before.emplace(std::make_pair(section, key), ini.ReadString(section, key, "\x01"));
            (void)ini.ReadInteger(section, key, 0);
        }
    }

    // Writes take names up to their first NUL, as profile calls do; a listed
    // name holding one (a NUL typed into a section header) is not written to.
    std::string section = sections.empty() ? std::string("VANTOR") : sections[size % sections.size()];
    if (section.find('\0') != std::string::npos) section = "VANTOR";
    const std::string key = "FuzzKey";
    const std::string value = "fuzz value 1";
    try {
        ini.WriteString(section, key, value);
    } catch (const std::exception&) {
        return 0;   // refused to write (a name it cannot hold, an unusable file)
    }
    fuzz::Check(ini.ReadString(section, key) == value, "the written key does not read back");
    for (const auto& [where, old] : before) {
        const auto& [s, k] = where;
        // The written key itself, whatever spelling the file gave it.
        if (s.size() == section.size() && k.size() == key.size()) {
            bool same = true;
            for (size_t i = 0; i < s.size() && same; ++i)
                same = (s[i] | 0x20) == (section[i] | 0x20);
            for (size_t i = 0; i < k.size() && same; ++i)
                same = (k[i] | 0x20) == (key[i] | 0x20);
            if (same) continue;
        }
        fuzz::Check(ini.ReadString(s, k, "\x01") == old, "writing one key changed another");
    }
    return 0;
}
