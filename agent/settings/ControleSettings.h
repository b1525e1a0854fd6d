#pragma once
// The settings part of the scheduler: the settings fields (inherited from
// TAgentSettings, so a worker's snapshot is a plain copy), the INI lock, the
// scheduler's own connection to the other products' database and HTTP
// client, and the operations on them. The scheduler derives from it and
// overrides the Set... hooks to reach its folder watch and local database.
#include "settings/AgentSettings.h"
#include "settings/ProductDatabase.h"
#include "http/HttpClient.h"
#include "ThreadSafety.h"

#include <functional>
#include <mutex>
#include <string>

class TdmControleSettings : public TAgentSettings {
public:
    // programFolder ends with "/" (empty = GetProgramFolder()); programFileName
    // is the running program's file name (empty = from /proc/self/exe).
    explicit TdmControleSettings(std::string programFolder = "", std::string programFileName = "");
    virtual ~TdmControleSettings() = default;
    TdmControleSettings(const TdmControleSettings&) = delete;
    TdmControleSettings& operator=(const TdmControleSettings&) = delete;

    TRecursiveMutex IniLock;          // guards "vantor.ini" and the data logs
    TProductDatabase Product;         // the scheduler's product connection
    THttpClient IdHTTP;               // the scheduler's client (token request)

    const std::string& ProgramFolder() const { return programFolder_; }
    std::string IniFileName() const { return programFolder_ + "vantor.ini"; }
    // The program file is "MonitorVTD" (or "MonitorVTD.exe"): no capture or
    // return folder is taken.
    bool IsMonitorProgram() const;
    TAgentSettings Snapshot() const { return TAgentSettings(*this); }

    // Under the INI lock: the monitored folders, then (unless this is the
    // monitor program) SetCaptureFolder(PASTA_CAPTURA) and SetReturnFolder(PASTA_RETORNO).
    void LoadFolderSettings();
    // Takes the folder only when it exists; returns whether it did. The
    // scheduler's override also points its folder watch at it and runs the
    // capture-folder check.
    virtual bool SetCaptureFolder(const std::string& folder);
    virtual void SetReturnFolder(const std::string& folder);
    // LocalFbPort; the scheduler's override also sets the local database module's port.
    virtual void SetLocalFirebirdPort(const std::string& port);
    // Under the INI lock: section PROXY.
    void LoadProxySettings();
    void ApplyProxy(THttpClient& http) const;

    bool ConnectProductDatabase(const std::string& connection);
    bool HasProductModule(int id);

    // The token request on the scheduler's client.
    std::string RequestAccessKey(const std::string& documento, const std::string& usuario,
                                 const std::string& senha);

    // Places the OCR tools missing from the program folder; never raises.
    int PlaceOcrTools(const std::function<void(const std::string&)>& report = {});

private:
    std::string programFolder_;
    std::string programFileName_;
};
