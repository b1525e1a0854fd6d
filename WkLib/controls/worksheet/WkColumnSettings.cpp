/*
 * Saves and loads a grid's column settings as a line-based text: a header line, then for each
 * column a "Column" line, one Key=Value line for each property that holds a value, and "End".
 * FormatColumnSettings writes the lines through TWriter, and ParseColumnSettings reads them back
 * with ApplyKey, skipping unknown keys but rejecting the whole text on any malformed line or
 * value, in which case out is left untouched. The file functions wrap these two, and writing goes
 * through a temporary file that is renamed over the target.
 */
#include "worksheet/WkColumnSettings.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kHeader = "WKGRD 1";

// Backslash, CR and LF are escaped so that each value stays on one line: "a\nb" becomes "a\\nb".
std::string Escape(std::string_view v) {
    std::string r;
    for (char c : v) {
        if (c == '\\') r += "\\\\";
        else if (c == '\r') r += "\\r";
        else if (c == '\n') r += "\\n";
        else r += c;
    }
    return r;
}

bool Unescape(std::string_view v, std::string& out) {
    out.clear();
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\') { out += v[i]; continue; }
        // A trailing lone backslash or an unknown escape makes the value malformed.
        if (++i >= v.size()) return false;
        switch (v[i]) {
            case '\\': out += '\\'; break;
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            default: return false;
        }
    }
    return true;
}

bool ToInt(std::string_view v, int& out) {
    if (v.empty()) return false;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // The whole text must be a decimal int: "12x", " 12", "+12" and out-of-range values fail.
    return ec == std::errc() && p == v.data() + v.size();
}

bool ToBool(std::string_view v, bool& out) {
    // Only the exact, case-sensitive words are accepted.
    if (v == "True") { out = true; return true; }
    if (v == "False") { out = false; return true; }
    return false;
}

class TWriter {
public:
    void Text(std::string_view key, const std::optional<std::string>& v) {
        // An absent value writes no line, so reading back leaves it absent.
        if (v) Line(key, Escape(*v));
    }
    void Int(std::string_view key, const std::optional<int>& v) {
        if (v) Line(key, std::to_string(*v));
    }
    void Bool(std::string_view key, const std::optional<bool>& v) {
        if (v) Line(key, *v ? "True" : "False");
    }
    void Font(const std::string& prefix, const std::optional<TWkFontSettings>& f) {
        if (!f) return;
        // The four parts are always written together for a font that is present.
        Line(prefix + ".Name", Escape(f->Name));
        Line(prefix + ".Size", std::to_string(f->Size));
        Line(prefix + ".Color", std::to_string(f->Color));
        Line(prefix + ".Style", std::to_string(f->Style));
    }
    void List(std::string_view key, const std::optional<std::vector<std::string>>& v) {
        if (!v) return;
        // The count line comes first, then one line per item under the same key; the reader relies
        // on that count.
        Line(std::string(key) + ".Count", std::to_string(v->size()));
        for (const std::string& s : *v) Line(key, Escape(s));
    }
    void Raw(std::string_view line) { out_.append(line); out_ += '\n'; }
    std::string Result() { return std::move(out_); }

private:
    void Line(std::string_view key, std::string_view value) {
        out_.append(key);
        out_ += '=';
        out_.append(value);
        out_ += '\n';
    }
    std::string out_;
};

// Applies one Key=Value line to a column; false when the value is malformed.
bool ApplyKey(TWkColumnSettings& c, std::string_view key, std::string_view raw, size_t& pickLeft) {
    std::string text;
    // Every value is unescaped first, so a malformed escape rejects even an integer or boolean
    // key, which is then read from the raw text.
    if (!Unescape(raw, text)) return false;
    auto setInt = [&](std::optional<int>& o) { int v; if (!ToInt(raw, v)) return false; o = v; return true; };
    auto setBool = [&](std::optional<bool>& o) { bool v; if (!ToBool(raw, v)) return false; o = v; return true; };
    auto font = [&](std::optional<TWkFontSettings>& f, std::string_view part) {
        // The first font line creates the font, and parts never read keep their defaults.
        if (!f) f.emplace();
        if (part == "Name") { f->Name = text; return true; }
        int* target = part == "Size" ? &f->Size : part == "Color" ? &f->Color : part == "Style" ? &f->Style : nullptr;
        if (!target) return true;   // a font detail of a later version
        return ToInt(raw, *target);
    };
    if (key == "Alignment") return setInt(c.Alignment);
    if (key == "ButtonStyle") return setInt(c.ButtonStyle);
    if (key == "Color") return setInt(c.Color);
    if (key == "DropDownRows") return setInt(c.DropDownRows);
    if (key == "Expanded") return setBool(c.Expanded);
    if (key == "FieldName") { c.FieldName = text; return true; }
    if (key.starts_with("Font.")) return font(c.Font, key.substr(5));
    if (key == "ImeMode") return setInt(c.ImeMode);
    if (key == "ImeName") { c.ImeName = text; return true; }
    if (key == "PickList.Count") {
        int n;
        // A count creates an empty list and expects that many "PickList" lines; a count of 0 gives
        // a present, empty list, and a repeated count starts the list over.
        if (!ToInt(raw, n) || n < 0) return false;
        c.PickList.emplace();
        pickLeft = static_cast<size_t>(n);
        return true;
    }
    if (key == "PickList") {
        // An item with no count before it, or one past the count, rejects the text.
        if (!c.PickList || pickLeft == 0) return false;
        c.PickList->push_back(text);
        --pickLeft;
        return true;
    }
    if (key == "PopupMenu") { c.PopupMenu = text; return true; }
    if (key == "ReadOnly") return setBool(c.ReadOnly);
    if (key == "Title.Alignment") return setInt(c.TitleAlignment);
    if (key == "Title.Caption") { c.TitleCaption = text; return true; }
    if (key == "Title.Color") return setInt(c.TitleColor);
    if (key.starts_with("Title.Font.")) return font(c.TitleFont, key.substr(11));
    if (key == "Width") return setInt(c.Width);
    if (key == "Visible") return setBool(c.Visible);
    if (key == "CanSelectTitle") return setBool(c.CanSelectTitle);
    if (key == "HasEditButton") return setBool(c.HasEditButton);
    if (key == "SecondLine") { c.SecondLine = text; return true; }
    if (key == "SecondLineColor") return setInt(c.SecondLineColor);
    return true;   // a property of a later version: skipped
}

}  // namespace

std::string ColumnSettingsPath(const std::string& programDir, const std::string& appTitle,
                               const std::string& formName, const std::string& gridName) {
    std::string dir = programDir;
    // Traced: "/opt/app", "Kiv", "Main", "Grid1" gives "/opt/app/Config/KivMainGrid1.grd"; the
    // three names are joined with no separator.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + "Config/" + appTitle + formName + gridName + ".grd";
}

std::string FormatColumnSettings(const std::vector<TWkColumnSettings>& columns) {
    TWriter w;
    w.Raw(kHeader);
    for (const TWkColumnSettings& c : columns) {
        w.Raw("Column");
        w.Int("Alignment", c.Alignment);
        w.Int("ButtonStyle", c.ButtonStyle);
        w.Int("Color", c.Color);
        w.Int("DropDownRows", c.DropDownRows);
        w.Bool("Expanded", c.Expanded);
        w.Text("FieldName", c.FieldName);
        w.Font("Font", c.Font);
        w.Int("ImeMode", c.ImeMode);
        w.Text("ImeName", c.ImeName);
        w.List("PickList", c.PickList);
        w.Text("PopupMenu", c.PopupMenu);
        w.Bool("ReadOnly", c.ReadOnly);
        w.Int("Title.Alignment", c.TitleAlignment);
        w.Text("Title.Caption", c.TitleCaption);
        w.Int("Title.Color", c.TitleColor);
        w.Font("Title.Font", c.TitleFont);
        w.Int("Width", c.Width);
        w.Bool("Visible", c.Visible);
        w.Bool("CanSelectTitle", c.CanSelectTitle);
        w.Bool("HasEditButton", c.HasEditButton);
        w.Text("SecondLine", c.SecondLine);
        w.Int("SecondLineColor", c.SecondLineColor);
        w.Raw("End");
    }
    return w.Result();
}

bool ParseColumnSettings(std::string_view text, std::vector<TWkColumnSettings>& out) {
    std::vector<TWkColumnSettings> cols;
    bool header = false, inColumn = false;
    size_t pickLeft = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        // Every line must end in '\n', so a last line without one rejects the text.
        if (eol == std::string_view::npos) return false;   // cut short
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        // A trailing CR is dropped, so files with CRLF line ends read the same.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!header) {
            if (line != kHeader) return false;
            header = true;
        } else if (!inColumn) {
            // Between columns only "Column" is accepted, so a blank line rejects the text.
            if (line != "Column") return false;
            cols.emplace_back();
            inColumn = true;
            pickLeft = 0;
        } else if (line == "End") {
            // Fewer pick-list items than their count reject the text.
            if (pickLeft != 0) return false;
            inColumn = false;
        } else {
            // Split at the first '=', so a value may itself contain '='.
            const size_t eq = line.find('=');
            if (eq == std::string_view::npos) return false;
            if (!ApplyKey(cols.back(), line.substr(0, eq), line.substr(eq + 1), pickLeft)) return false;
        }
    }
    // An empty text has no header and fails; a header alone succeeds with no columns.
    if (!header || inColumn) return false;
    out = std::move(cols);
    return true;
}

bool ReadColumnSettingsFile(const std::string& path, std::vector<TWkColumnSettings>& out) {
    if (path.empty()) return false;
    std::error_code ec;
    const std::filesystem::path p(path);
    // Missing parent directories are created first, with errors ignored; a missing file then gives
    // false.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return false;
    return ParseColumnSettings(buf.str(), out);
}

bool WriteColumnSettingsFile(const std::string& path, const std::vector<TWkColumnSettings>& columns) {
    if (path.empty()) return false;
    const std::string bytes = FormatColumnSettings(columns);
    // mkstemp fills in the X's and creates a unique file beside the target, so the rename stays in
    // one directory and readers see either the old content or the new.
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = true;
    size_t done = 0;
    // Partial writes continue from where they stopped, and an interrupted write is retried.
    while (ok && done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno != EINTR) ok = false;
        } else {
            done += static_cast<size_t>(w);
        }
    }
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    // On any failure the temporary file is removed and the target is left as it was.
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}
