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

    std::map<std::pair<std::string, std::string>, std::string> before;
    const std::vector<std::string> sections = ini.ReadSections();
    for (const std::string& section : sections) {
        fuzz::Check(ini.SectionExists(section), "a listed section does not exist");
        for (const std::string& key : ini.ReadSection(section)) {
            fuzz::Check(ini.ValueExists(section, key), "a listed key does not exist");
            before.emplace(std::make_pair(section, key), ini.ReadString(section, key, "\x01"));
            (void)ini.ReadInteger(section, key, 0);
        }
    }

    const std::string section = sections.empty() ? std::string("VANTOR") : sections[size % sections.size()];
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
