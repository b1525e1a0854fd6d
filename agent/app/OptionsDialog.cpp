#include "OptionsDialog.h"

#include "control/dmControle.h"
#include "folder/ExportFolder.h"
#include "folder/FolderFiles.h"

void StartFolderReanalysisTask(TdmControle& controle, const std::string& fsFolder) {
    // What the thread needs is copied here, on the main thread.
    const TAgentSettings settings = controle.Snapshot();
    std::recursive_mutex* localDbLock = &controle.LocalDbLock;
    TLogCenter* log = controle.Log.get();
    const std::string programFolder = controle.ProgramFolder();
    std::string dbName;
    std::vector<std::string> dbParams;
    if (controle.dmFireBird) {
        dbName = controle.dmFireBird->FDataBase.DatabaseName;
        dbParams = controle.dmFireBird->FDataBase.Params;
    }
    controle.StartFolderReanalysis(FolderFiles::AnsiName(fsFolder), [=](const std::string& folder) {
        TdmExportFolder module;
        module.ApplySettings(settings);
        module.LocalDbLock = localDbLock;
        module.Log = log;
        module.ProductDatabasePath = settings.ProductDatabasePath;
        module.ProgramFolder = programFolder;
        module.LocalDatabaseName = dbName;
        module.LocalDatabaseParams = dbParams;
        module.ReanalyseFolder(folder);
    });
}
