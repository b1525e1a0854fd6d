#pragma once
// Which export module runs a task of each kind. The scheduler takes its
// table from BuiltInExportModule when it is created; a driver or a test may
// replace an entry on its own scheduler (TdmControle::SetExportModule).
#include "export/CustomExportData.h"

#include <functional>
#include <memory>
#include <string>

struct TExportModuleInfo {
    std::string Name;   // component name, written after the kind name in error lines
    // Makes the module, whole, from what the scheduler hands out.
    std::function<std::unique_ptr<TdmCustomExportData>(const TExportContext& context)> Create;
};

// The module of a kind (kinds 1 to 7); an empty Create for the others.
TExportModuleInfo BuiltInExportModule(TExportKind kind);

// The number of entries of the folder scans' process-wide lists of taken
// files and of folders being visited (0 while no folder scan is built).
void FolderClaimCounts(int& fileTemp, int& folderTemp);
