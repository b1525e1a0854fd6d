/*
 * Settings base of the scheduler. The constructor settles the program folder, file name, version
 * and token client. Folder and proxy loads hold IniLock and run the shared INI readers into the
 * inherited fields. Capture, return and port changes go through virtual setters so a subclass sees
 * them. The product database and token request delegate to Product, IdHTTP and a snapshot copy.
 */
#include "KivText.h"
#include "settings/ControleSettings.h"

#include "ControleUtils.h"
#include "settings/ToolPlacement.h"
#include "ini/IniFile.h"

#include <filesystem>

TdmControleSettings::TdmControleSettings(std::string programFolder, std::string programFileName)
    : programFolder_(programFolder.empty() ? GetProgramFolder() : std::move(programFolder)),
      programFileName_(std::move(programFileName)) {
    if (programFileName_.empty()) {
        std::error_code ec;
        // If the link cannot be read, the name stays empty and IsMonitorProgram returns false.
        programFileName_ = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
    }
    Version = GetExeFileVersion();
    ConfigureTokenClient(IdHTTP);
}

bool TdmControleSettings::IsMonitorProgram() const {
    return programFileName_ == "MonitorVTD" || programFileName_ == "MonitorVTD.exe";
}

void TdmControleSettings::LoadFolderSettings() {
    std::lock_guard<std::recursive_mutex> lock(IniLock);
    TIniFile ini(IniFileName());
    // The monitor program neither reads nor changes the capture and return folders.
    TFolderSettings f = ReadFolderSettings(ini, !IsMonitorProgram());
    Folders = f.Folders;
    if (!IsMonitorProgram()) {
        // Goes through the virtual setters so overrides run; a refused capture folder keeps the
        // previous PastaCaptura.
        SetCaptureFolder(f.PastaCaptura);
        SetReturnFolder(f.PastaRetorno);
    }
}

bool TdmControleSettings::SetCaptureFolder(const std::string& folder) {
    std::error_code ec;
    // The setting is Windows-1252; the file system's name is its UTF-8 form.
    if (folder.empty() || !std::filesystem::is_directory(AnsiToUtf8(folder), ec)) return false;
    PastaCaptura = folder;
    return true;
}

void TdmControleSettings::SetReturnFolder(const std::string& folder) { PastaRetorno = folder; }

void TdmControleSettings::SetLocalFirebirdPort(const std::string& port) { LocalFbPort = port; }

void TdmControleSettings::LoadProxySettings() {
    std::lock_guard<std::recursive_mutex> lock(IniLock);
    Proxy = ReadProxySettings(TIniFile(IniFileName()));
}

void TdmControleSettings::ApplyProxy(THttpClient& http) const { ::ApplyProxy(Proxy, http); }

bool TdmControleSettings::ConnectProductDatabase(const std::string& connection) {
    // Uses whatever DefaultFbPassword holds at the call, so passwords should be read before
    // connecting.
    Product.Password = DefaultFbPassword;
    return Product.ConnectProductDatabase(connection);
}

bool TdmControleSettings::HasProductModule(int id) { return Product.HasProductModule(id); }

std::string TdmControleSettings::RequestAccessKey(const std::string& documento, const std::string& usuario,
                                                  const std::string& senha) {
    // The request uses a copy of the settings but the shared client set up in the constructor.
    return ::RequestAccessKey(Snapshot(), IdHTTP, documento, usuario, senha);
}

int TdmControleSettings::PlaceOcrTools(const std::function<void(const std::string&)>& report) {
    try {
        return PlaceTools(programFolder_, DefaultToolSources(DefaultToolFolder()), report);
    } catch (const std::exception& e) {
        // Any exception is passed to report, when one is given, and counts as zero tools placed.
        if (report) report(e.what());
        return 0;
    }
}
