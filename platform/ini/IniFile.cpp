#include "ini/IniFile.h"

#include "KivText.h"
#include "KivTypes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    a = TrimView(a);
    b = TrimView(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

enum class LineKind { Other, Section, Key };

struct Line {
    std::string text;   // without its line ending
    LineKind kind = LineKind::Other;
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, raw (after "=")
};

Line ParseLine(std::string text) {
    Line l;
    l.text = std::move(text);
    std::string_view t = TrimView(l.text);
    if (t.empty() || t[0] == ';' || t[0] == '#') return l;
    if (t[0] == '[') {
        size_t close = t.find(']');
        l.kind = LineKind::Section;
        l.name = std::string(TrimView(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
        return l;
    }
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return l;
    l.kind = LineKind::Key;
    l.name = std::string(TrimView(t.substr(0, eq)));
    size_t rawEq = l.text.find('=');
    l.value = l.text.substr(rawEq + 1);
    return l;
}

std::string CleanValue(std::string_view raw) {
    std::string_view v = TrimView(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

struct Document {
    std::string bom;            // a UTF-8 byte order mark kept in front
    std::vector<Line> lines;
    std::string eol = "\r\n";

    // [first, last) line indexes of the first section with that name; first
    // is the header line. Returns false when there is none.
    bool FindSection(std::string_view section, size_t& header, size_t& end) const {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == LineKind::Section && SameName(lines[i].name, section)) {
                header = i;
                end = i + 1;
                while (end < lines.size() && lines[end].kind != LineKind::Section) ++end;
                return true;
            }
        }
        return false;
    }

    const Line* FindKey(std::string_view section, std::string_view key, size_t* index = nullptr) const {
        size_t header, end;
        if (!FindSection(section, header, end)) return nullptr;
        for (size_t i = header + 1; i < end; ++i) {
            if (lines[i].kind == LineKind::Key && SameName(lines[i].name, key)) {
                if (index) *index = i;
                return &lines[i];
            }
        }
        return nullptr;
    }
};

// The file's lines; a missing file is an empty one. A file that is there
// but cannot be read reads as empty too, except for a write (`forWrite`),
// which raises rather than replace the file with only what it writes.
Document Load(const std::string& fileName, bool forWrite = false) {
    Document doc;
    std::string data;
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    int error = fd < 0 && errno != ENOENT ? errno : 0;
    if (fd >= 0) {
        char buf[65536];
        for (;;) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            if (n <= 0) break;
            data.append(buf, static_cast<size_t>(n));
        }
        close(fd);
    }
    if (error != 0) {
        if (forWrite)
            throw EKivException("Não foi possível ler o arquivo " + fileName + ": " + std::strerror(error));
        return doc;
    }
    if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        doc.bom = data.substr(0, 3);
        data.erase(0, 3);
    }
    size_t lf = data.find('\n');
    if (lf != std::string::npos) doc.eol = (lf > 0 && data[lf - 1] == '\r') ? "\r\n" : "\n";
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        size_t stop = nl == std::string::npos ? data.size() : nl;
        std::string text = data.substr(pos, stop - pos);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        doc.lines.push_back(ParseLine(std::move(text)));
        pos = nl == std::string::npos ? data.size() : nl + 1;
    }
    return doc;
}

[[noreturn]] void WriteFailed(const std::string& fileName) {
    throw EKivException("Não foi possível gravar o arquivo " + fileName);
}

void Save(const std::string& fileName, const Document& doc) {
    std::string data = doc.bom;
    for (const Line& l : doc.lines) {
        data += l.text;
        data += doc.eol;
    }
    std::string tmpl = fileName + ".XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) WriteFailed(fileName);
    // Keep the permissions of the file being replaced; a new file stays
    // readable by its owner only (it holds the access key).
    struct stat st;
    if (stat(fileName.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
    bool ok = true;
    size_t done = 0;
    while (ok && done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmpl.c_str(), fileName.c_str()) != 0) ok = false;
    if (!ok) {
        unlink(tmpl.c_str());
        WriteFailed(fileName);
    }
}

void CheckText(std::string_view s, bool isKey) {
    for (char c : s)
        if (c == '\r' || c == '\n' || (isKey && c == '='))
            throw EKivException("Texto inválido para o arquivo de configuração: " + std::string(s));
}

}  // namespace

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    Document doc = Load(fileName_);
    const Line* l = doc.FindKey(section, key);
    return l ? CleanValue(l->value) : std::string(def);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    CheckText(section, false);
    CheckText(key, true);
    CheckText(value, false);
    if (TrimView(section).empty() || TrimView(key).empty())
        throw EKivException("Seção e chave do arquivo de configuração precisam ser informadas");
    Document doc = Load(fileName_, true);
    std::string text = std::string(TrimView(key)) + "=" + std::string(value);
    size_t index;
    if (const Line* l = doc.FindKey(section, key, &index)) {
        // Keep the spelling the file already uses for the key.
        text = l->name + "=" + std::string(value);
        doc.lines[index] = ParseLine(text);
    } else {
        size_t header, end;
        if (doc.FindSection(section, header, end)) {
            size_t at = header + 1;
            for (size_t i = header + 1; i < end; ++i)
                if (doc.lines[i].kind == LineKind::Key) at = i + 1;
            doc.lines.insert(doc.lines.begin() + static_cast<long>(at), ParseLine(text));
        } else {
            if (!doc.lines.empty() && !TrimView(doc.lines.back().text).empty())
                doc.lines.push_back(ParseLine(""));
            doc.lines.push_back(ParseLine("[" + std::string(TrimView(section)) + "]"));
            doc.lines.push_back(ParseLine(text));
        }
    }
    Save(fileName_, doc);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    return StrToIntDef(ReadString(section, key), def);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, IntToStr(value));
}

bool TIniFile::SectionExists(std::string_view section) const {
    size_t header, end;
    return Load(fileName_).FindSection(section, header, end);
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return Load(fileName_).FindKey(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    Document doc = Load(fileName_);
    std::vector<std::string> keys;
    size_t header, end;
    if (!doc.FindSection(section, header, end)) return keys;
    for (size_t i = header + 1; i < end; ++i) {
        if (doc.lines[i].kind != LineKind::Key) continue;
        bool seen = false;
        for (const std::string& k : keys) seen = seen || SameName(k, doc.lines[i].name);
        if (!seen) keys.push_back(doc.lines[i].name);
    }
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
    Document doc = Load(fileName_);
    std::vector<std::string> sections;
    for (const Line& l : doc.lines) {
        if (l.kind != LineKind::Section) continue;
        bool seen = false;
        for (const std::string& s : sections) seen = seen || SameName(s, l.name);
        if (!seen) sections.push_back(l.name);
    }
    return sections;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Document doc = Load(fileName_, true);
    size_t index;
    if (!doc.FindKey(section, key, &index)) return;
    doc.lines.erase(doc.lines.begin() + static_cast<long>(index));
    Save(fileName_, doc);
}

void TIniFile::EraseSection(std::string_view section) {
    Document doc = Load(fileName_, true);
    size_t header, end;
    if (!doc.FindSection(section, header, end)) return;
    doc.lines.erase(doc.lines.begin() + static_cast<long>(header), doc.lines.begin() + static_cast<long>(end));
    Save(fileName_, doc);
}
