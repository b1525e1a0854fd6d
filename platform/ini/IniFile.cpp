#include "ini/IniFile.h"

#include "KivText.h"
#include "KivTypes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>
#include <unordered_set>

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";
constexpr char AclName[] = "system.posix_acl_access";

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerName(std::string_view s) {
    std::string out(TrimView(s));
    for (char& c : out) c = AsciiLower(c);
    return out;
}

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

// The value as a profile read gives it: up to the first NUL, trimmed, one
// pair of enclosing quotes removed.
std::string CleanValue(std::string_view raw) {
    raw = raw.substr(0, raw.find('\0'));
    std::string_view v = TrimView(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// UTF-16 text, with or without its byte order mark: the text of an INI file
// starts with ASCII characters, every other byte of which is then zero.
bool LooksUtf16(std::string_view d) {
    auto b = [&](size_t i) { return static_cast<unsigned char>(d[i]); };
    if (d.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) return true;
    if (d.size() < 4) return false;
    const bool le = b(0) != 0 && b(1) == 0 && b(2) != 0 && b(3) == 0;
    const bool be = b(0) == 0 && b(1) != 0 && b(2) == 0 && b(3) != 0;
    return le || be;
}

struct Document {
    std::string original;   // the bytes read
    int readError = 0;      // the file is there but could not be read (errno)
    bool utf16 = false;     // saved as UTF-16: no lines are taken from it
    bool utf8 = false;      // starts with the UTF-8 byte order mark
    bool changed = false;   // a held text was changed by a write
    std::vector<Line> lines;
    std::string eol = "\r\n";

    // Program text (Windows-1252) in the file's encoding and back.
    std::string Enc(std::string_view ansi) const { return utf8 ? AnsiToUtf8(ansi) : std::string(ansi); }
    std::string Dec(std::string_view raw) const {
        return utf8 ? Utf8OrAnsiToAnsi(raw) : std::string(raw);
    }

    // Whether a name of the file is the name asked for (in the file's
    // encoding). A name that is not valid UTF-8 in a UTF-8 file reaches the
    // program as it stands (Dec), so it is asked for in Windows-1252 and
    // encoded: it is compared in that form too, or a listed name could never
    // be read.
    bool IsName(const std::string& fileName, std::string_view asked) const {
        if (SameName(fileName, asked)) return true;
        return utf8 && !IsValidUtf8(fileName) && SameName(AnsiToUtf8(fileName), asked);
    }

    // [first, last) line indexes of the first section with that name; first
    // is the header line. Returns false when there is none.
    bool FindSection(std::string_view section, size_t& header, size_t& end) const {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == LineKind::Section && IsName(lines[i].name, section)) {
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
            if (lines[i].kind == LineKind::Key && IsName(lines[i].name, key)) {
                if (index) *index = i;
                return &lines[i];
            }
        }
        return nullptr;
    }

    std::string Serialize() const {
        std::string data = utf8 ? Utf8Bom : "";
        for (const Line& l : lines) {
            data += l.text;
            data += eol;
        }
        return data;
    }
};

void Parse(Document& doc) {
    doc.lines.clear();
    std::string_view data = doc.original;
    doc.utf8 = data.substr(0, 3) == Utf8Bom;
    if (doc.utf8) data.remove_prefix(3);
    doc.utf16 = !doc.utf8 && LooksUtf16(data);
    if (doc.utf16) return;
    size_t lf = data.find('\n');
    if (lf != std::string_view::npos) doc.eol = (lf > 0 && data[lf - 1] == '\r') ? "\r\n" : "\n";
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        size_t stop = nl == std::string_view::npos ? data.size() : nl;
        std::string text(data.substr(pos, stop - pos));
        if (!text.empty() && text.back() == '\r') text.pop_back();
        doc.lines.push_back(ParseLine(std::move(text)));
        pos = nl == std::string_view::npos ? data.size() : nl + 1;
    }
}

// The file's lines; a missing file is an empty one. A file that is there but
// cannot be read (or is no regular file) reads as empty too, with readError
// set: a write refuses it rather than replace it with only what it writes.
Document Load(const std::string& fileName) {
    Document doc;
    // Non-blocking: a pipe by that name must not hang the reader.
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) doc.readError = errno;
        return doc;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) doc.readError = errno;
    else if (!S_ISREG(st.st_mode)) doc.readError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else {
        doc.original.reserve(static_cast<size_t>(st.st_size));
        char buf[65536];
        for (;;) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) doc.readError = errno;
            if (n <= 0) break;
            doc.original.append(buf, static_cast<size_t>(n));
        }
    }
    close(fd);
    if (doc.readError != 0) {
        doc.original.clear();
        return doc;
    }
    Parse(doc);
    return doc;
}

// The values a profile read sees: each section (first of its name) with its
// keys (first of each name) and their values. Two texts with the same values
// read the same whatever their comments, spacing and order.
std::vector<std::tuple<std::string, std::string, std::string>> Values(const Document& doc) {
    std::vector<std::tuple<std::string, std::string, std::string>> values;
    std::unordered_set<std::string> seen;
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        if (doc.lines[i].kind != LineKind::Section) continue;
        const std::string section = LowerName(doc.lines[i].name);
        if (!seen.insert(section).second) continue;
        values.emplace_back(section, std::string(), std::string(1, '\0'));   // the section itself
        std::unordered_set<std::string> keys;
        for (size_t k = i + 1; k < doc.lines.size() && doc.lines[k].kind != LineKind::Section; ++k) {
            if (doc.lines[k].kind != LineKind::Key) continue;
            std::string key = LowerName(doc.lines[k].name);
            if (keys.insert(key).second) values.emplace_back(section, std::move(key), CleanValue(doc.lines[k].value));
        }
    }
    std::sort(values.begin(), values.end());
    return values;
}

// Follows symbolic links from fileName to the file they lead to (which may
// not exist). False on a loop of links.
bool ResolveLinks(const std::string& fileName, std::string& target) {
    target = fileName;
    for (int hops = 0; hops < 40; ++hops) {
        char buf[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), buf, sizeof buf);
        if (n < 0 || static_cast<size_t>(n) >= sizeof buf) return n < 0 ? errno != ELOOP : false;
        std::string link(buf, static_cast<size_t>(n));
        if (link.empty()) return false;
        if (link[0] != '/') {
            const size_t slash = target.rfind('/');
            link = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
        }
        target = std::move(link);
    }
    return false;
}

std::string Named(const std::string& fileName, const std::string& target) {
    return target == fileName ? fileName : fileName + " (" + target + ")";
}

[[noreturn]] void WriteFailed(const std::string& name, int error) {
    throw EKivException("Não foi possível gravar o arquivo " + name + ": " + std::strerror(error));
}

void RequireWritable(const std::string& fileName, const Document& doc) {
    if (doc.readError != 0)
        throw EKivException("Não foi possível ler o arquivo " + fileName + ": " + std::strerror(doc.readError));
    if (doc.utf16)
        throw EKivException("O arquivo " + fileName + " foi salvo em UTF-16 (Unicode): nada foi gravado nele.");
}

bool WriteAll(int fd, const std::string& data, int& error) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// What the file holds now must be what was meant to be written.
bool ReadsBack(int fd, const std::string& data, int& error) {
    std::string back(data.size() + 1, '\0');
    size_t got = 0;
    while (got < back.size()) {
        const ssize_t n = pread(fd, back.data() + got, back.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got == data.size() && back.compare(0, got, data) == 0) return true;
    error = EIO;
    return false;
}

// The new file gets the old one's owner, group, permission bits and access
// list, as far as this account may give them, and never more rights than the
// old one gave: a group that cannot be kept gets none.
void KeepRights(int fd, const std::string& target, const struct stat& old) {
    mode_t mode = old.st_mode & 0777;
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither: the file stays ours, with our group.
    }
    struct stat now;
    const bool sameGroup = fstat(fd, &now) == 0 && now.st_gid == old.st_gid;
    if (!sameGroup) mode &= ~static_cast<mode_t>(070);
    fchmod(fd, mode);
    if (!sameGroup) return;
    const ssize_t size = getxattr(target.c_str(), AclName, nullptr, 0);
    if (size <= 0) return;
    std::string acl(static_cast<size_t>(size), '\0');
    const ssize_t got = getxattr(target.c_str(), AclName, acl.data(), acl.size());
    if (got <= 0 || fsetxattr(fd, AclName, acl.data(), static_cast<size_t>(got), 0) != 0)
        fchmod(fd, mode & 0700);   // the list could not be kept: nobody but the owner
}

// Writes the text aside, flushes it, reads it back, then renames it over the
// file (the target of a symbolic link, the link staying).
void Save(const std::string& fileName, const std::string& data) {
    std::string target;
    if (!ResolveLinks(fileName, target)) WriteFailed(fileName, ELOOP);
    struct stat old;
    const bool exists = stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) WriteFailed(Named(fileName, target), errno);
    if (exists) {
        if (!S_ISREG(old.st_mode)) WriteFailed(Named(fileName, target), S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
        if ((old.st_mode & 0222) == 0 || faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            throw EKivException("O arquivo " + Named(fileName, target) + " é somente leitura: nada foi gravado nele.");
    }
    std::string aside = target + ".XXXXXX";
    const int fd = mkstemp(aside.data());   // readable by its owner only
    if (fd < 0) WriteFailed(Named(fileName, target), errno);
    if (exists) KeepRights(fd, target, old);
    int error = 0;
    bool ok = WriteAll(fd, data, error);
    if (ok && fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    ok = ok && ReadsBack(fd, data, error);
    if (close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && rename(aside.c_str(), target.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        unlink(aside.c_str());
        WriteFailed(Named(fileName, target), error);
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}

// Writes the document when its values differ from the file's it was read
// from; a change of layout alone is not written.
void SaveIfChanged(const std::string& fileName, Document& doc) {
    Document before;
    before.original = doc.original;
    Parse(before);
    if (Values(before) == Values(doc)) return;
    std::string data = doc.Serialize();
    // A file that starts with NUL bytes ("\0\2\0" and the like) would, once
    // written, look like UTF-16 and read back with no keys at all: what was
    // written would be lost. It is no settings text: leave it as it is.
    if (!doc.utf8 && LooksUtf16(data))
        throw EKivException("O arquivo " + fileName + " não é um arquivo de texto: nada foi gravado nele.");
    Save(fileName, data);
    doc.original = std::move(data);
}

// One change: on the held text, or on the file read now and written back.
void Edit(const std::string& fileName, Document* held, const std::function<bool(Document&)>& change) {
    Document local;
    if (!held) local = Load(fileName);
    Document& doc = held ? *held : local;
    RequireWritable(fileName, doc);
    if (!change(doc)) return;
    if (held) doc.changed = true;
    else SaveIfChanged(fileName, doc);
}

// A text handed to a profile write ends at its first NUL, as the C string
// the Windows call takes.
std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

void CheckText(std::string_view s, bool isKey) {
    for (char c : s)
        if (c == '\r' || c == '\n' || (isKey && c == '='))
            throw EKivException("Texto inválido para o arquivo de configuração: " + std::string(s));
}

}  // namespace

struct TIniFile::Held {
    Document doc;
};

namespace {

// The held text, or the file read now.
template <class F>
auto Read(const std::string& fileName, const Document* held, F f) {
    if (held) return f(*held);
    const Document doc = Load(fileName);
    return f(doc);
}

}  // namespace

TIniFileStatus TIniFile::Status() const {
    TIniFileStatus s;
    if (!ResolveLinks(fileName_, s.Target)) {
        s.State = TIniFileState::Unreadable;
        s.Error = ELOOP;
        return s;
    }
    struct stat st;
    if (stat(s.Target.c_str(), &st) != 0) {
        const int e = errno;
        if (e == ENOENT) {
            s.State = s.Target != fileName_ ? TIniFileState::BrokenLink : TIniFileState::Missing;
        } else {
            s.State = TIniFileState::Unreadable;
            s.Error = e;
        }
        return s;
    }
    if (!S_ISREG(st.st_mode)) {
        s.State = TIniFileState::NotAFile;
        s.Error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return s;
    }
    const Document doc = Load(fileName_);
    if (doc.readError != 0) {
        s.State = TIniFileState::Unreadable;
        s.Error = doc.readError;
    } else if (doc.utf16) {
        s.State = TIniFileState::Utf16;
    } else if (std::all_of(doc.lines.begin(), doc.lines.end(),
                           [](const Line& l) { return TrimView(l.text).empty(); })) {
        s.State = TIniFileState::Empty;
    }
    return s;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    return Read(fileName_, held_ ? &held_->doc : nullptr, [&](const Document& doc) {
        const Line* l = doc.FindKey(doc.Enc(section), doc.Enc(key));
        return l ? doc.Dec(CleanValue(l->value)) : std::string(def);
    });
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    section = UpToNul(section);
    key = UpToNul(key);
    value = UpToNul(value);
    CheckText(section, false);
    CheckText(key, true);
    CheckText(value, false);
    if (TrimView(section).empty() || TrimView(key).empty())
        throw EKivException("Seção e chave do arquivo de configuração precisam ser informadas");
    Edit(fileName_, held_ ? &held_->doc : nullptr, [&](Document& doc) {
        const std::string sec = doc.Enc(TrimView(section));
        const std::string name = doc.Enc(TrimView(key));
        const std::string text = name + "=" + doc.Enc(value);
        size_t index;
        if (const Line* l = doc.FindKey(sec, name, &index)) {
            // Keep the spelling the file already uses for the key.
            doc.lines[index] = ParseLine(l->name + "=" + doc.Enc(value));
            return true;
        }
        size_t header, end;
        if (doc.FindSection(sec, header, end)) {
            size_t at = header + 1;
            for (size_t i = header + 1; i < end; ++i)
                if (doc.lines[i].kind == LineKind::Key) at = i + 1;
            doc.lines.insert(doc.lines.begin() + static_cast<long>(at), ParseLine(text));
        } else {
            if (!doc.lines.empty() && !TrimView(doc.lines.back().text).empty()) doc.lines.push_back(ParseLine(""));
            doc.lines.push_back(ParseLine("[" + sec + "]"));
            doc.lines.push_back(ParseLine(text));
        }
        return true;
    });
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    return StrToIntDef(ReadString(section, key), def);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, IntToStr(value));
}

bool TIniFile::SectionExists(std::string_view section) const {
    return Read(fileName_, held_ ? &held_->doc : nullptr, [&](const Document& doc) {
        size_t header, end;
        return doc.FindSection(doc.Enc(section), header, end);
    });
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return Read(fileName_, held_ ? &held_->doc : nullptr,
                [&](const Document& doc) { return doc.FindKey(doc.Enc(section), doc.Enc(key)) != nullptr; });
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    return Read(fileName_, held_ ? &held_->doc : nullptr, [&](const Document& doc) {
        std::vector<std::string> keys;
        size_t header, end;
        if (!doc.FindSection(doc.Enc(section), header, end)) return keys;
        std::unordered_set<std::string> seen;
        for (size_t i = header + 1; i < end; ++i)
            if (doc.lines[i].kind == LineKind::Key && seen.insert(LowerName(doc.lines[i].name)).second)
                keys.push_back(doc.Dec(doc.lines[i].name));
        return keys;
    });
}

std::vector<std::string> TIniFile::ReadSections() const {
    return Read(fileName_, held_ ? &held_->doc : nullptr, [&](const Document& doc) {
        std::vector<std::string> sections;
        std::unordered_set<std::string> seen;
        for (const Line& l : doc.lines)
            if (l.kind == LineKind::Section && seen.insert(LowerName(l.name)).second) sections.push_back(doc.Dec(l.name));
        return sections;
    });
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Edit(fileName_, held_ ? &held_->doc : nullptr, [&](Document& doc) {
        size_t index;
        if (!doc.FindKey(doc.Enc(section), doc.Enc(key), &index)) return false;
        doc.lines.erase(doc.lines.begin() + static_cast<long>(index));
        return true;
    });
}

void TIniFile::EraseSection(std::string_view section) {
    Edit(fileName_, held_ ? &held_->doc : nullptr, [&](Document& doc) {
        size_t header, end;
        if (!doc.FindSection(doc.Enc(section), header, end)) return false;
        doc.lines.erase(doc.lines.begin() + static_cast<long>(header), doc.lines.begin() + static_cast<long>(end));
        return true;
    });
}

void TIniFile::DeleteLinesContaining(const std::vector<std::string_view>& texts) {
    Edit(fileName_, held_ ? &held_->doc : nullptr, [&](Document& doc) {
        const size_t before = doc.lines.size();
        doc.lines.erase(std::remove_if(doc.lines.begin(), doc.lines.end(),
                                       [&](const Line& l) {
                                           for (std::string_view t : texts)
                                               if (l.text.find(doc.Enc(t)) != std::string::npos) return true;
                                           return false;
                                       }),
                        doc.lines.end());
        return doc.lines.size() != before;
    });
}

void TIniFile::Hold() {
    held_ = std::make_shared<Held>();
    held_->doc = Load(fileName_);
}

void TIniFile::UpdateFile() {
    if (!held_ || !held_->doc.changed) return;
    SaveIfChanged(fileName_, held_->doc);
    held_->doc.changed = false;
}
