/*
 * Finds the OCR programs and the system's trained-data files, then copies each one that is missing
 * into the program folder. DefaultToolFolder picks where the programs come from, and
 * DefaultToolSources pairs each target with a source path, empty when none was found. PlaceTools
 * walks that list: it skips targets that already exist, copies the rest through CopyAtomically,
 * and reports each failure through the callback instead of throwing.
 */
#include "settings/ToolPlacement.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

#ifndef WK_TOOLS_DIR
// With no build-time folder, DefaultToolFolder can return "", and then every program source is
// empty and is reported as not found.
#define WK_TOOLS_DIR ""
#endif

namespace {

// Copies to a temporary sibling name and renames it onto the target, so the target path only ever
// holds a complete file. The process id in the temporary name keeps two processes from writing the
// same temporary file.
bool CopyAtomically(const fs::path& source, const fs::path& target, bool executable, std::string& error) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    fs::path tmp = target;
    tmp += ".part" + std::to_string(getpid());
    // A stale temporary file from an earlier run is removed first. Whether that removal succeeds
    // does not matter.
    fs::remove(tmp, ec);
    if (!fs::copy_file(source, tmp, fs::copy_options::overwrite_existing, ec)) {
        error = ec ? ec.message() : "cópia falhou";
        fs::remove(tmp, ec);
        return false;
    }
    fs::permissions(tmp,
                    executable ? fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec
                               : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read,
                    ec);
    // The rename happens inside the target's own directory, so it replaces the file in one step.
    fs::rename(tmp, target, ec);
    if (ec) {
        error = ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace

// Builds the candidates in priority order: first TESSDATA_PREFIX and its tessdata subfolder, then
// a tessdata folder inside each subdirectory of the two share roots, then /usr/share/tessdata. The
// first regular file found wins, and the order among subdirectories is whatever directory
// iteration yields. A missing root sets ec, which ends only that root's loop.
std::string SystemTrainedData(const std::string& language) {
    const std::string file = language + ".traineddata";
    std::vector<fs::path> candidates;
    if (const char* prefix = std::getenv("TESSDATA_PREFIX")) {
        candidates.push_back(fs::path(prefix) / file);
        candidates.push_back(fs::path(prefix) / "tessdata" / file);
    }
    std::error_code ec;
    for (const char* root : {"/usr/share/tesseract-ocr", "/usr/local/share/tesseract-ocr"}) {
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            candidates.push_back(it->path() / "tessdata" / file);
    }
    candidates.push_back(fs::path("/usr/share/tessdata") / file);
    for (const fs::path& p : candidates)
        if (fs::is_regular_file(p, ec)) return p.string();
    return {};
}

std::string DefaultToolFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // The executable's own folder is used only when pdf2txtocr sits beside it.
    if (!ec && fs::is_regular_file(exe.parent_path() / "pdf2txtocr", ec)) return exe.parent_path().string();
    return WK_TOOLS_DIR;
}

std::vector<TToolSource> DefaultToolSources(const std::string& toolFolder) {
    // A program gets an empty source when toolFolder is empty or the file is not a regular file
    // there. Programs are always marked executable.
    auto program = [&](const char* name) {
        std::error_code ec;
        fs::path p = fs::path(toolFolder) / name;
        return TToolSource{name, !toolFolder.empty() && fs::is_regular_file(p, ec) ? p.string() : std::string(),
                           true};
    };
    return {program("pdf2txtocr"), TToolSource{"tessdata/por.traineddata", SystemTrainedData("por"), false},
            TToolSource{"tessdata/eng.traineddata", SystemTrainedData("eng"), false}, program("Lumetra")};
}

int PlaceTools(const std::string& programFolder, const std::vector<TToolSource>& tools,
               const std::function<void(const std::string&)>& report) {
    int placed = 0;
    for (const TToolSource& tool : tools) {
        try {
            fs::path target = fs::path(programFolder) / tool.Target;
            std::error_code ec;
            // An existing target is left untouched and is not counted in the returned number.
            if (fs::exists(target, ec)) continue;
            std::string error;
            if (tool.Source.empty()) error = "origem não encontrada";
            else if (CopyAtomically(tool.Source, target, tool.Executable, error)) {
                ++placed;
                continue;
            }
            if (report) report("Não foi possível instalar " + tool.Target + ": " + error);
        } catch (const std::exception& e) {
            if (report) report("Não foi possível instalar " + tool.Target + ": " + e.what());
        }
    }
    return placed;
}
