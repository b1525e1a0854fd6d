#include "control/ExportModules.h"

#include "folder/ExportFolder.h"
#include "folder/FolderClaims.h"

TdmExportStub::TdmExportStub(TExportKind kind) { Modulo = kind; }

std::string TdmExportStub::BuildData() {
    HasData = false;
    Count = 0;
    return "[]";
}

namespace {

TExportModuleInfo Stub(TExportKind kind, const char* name) {
    return {name, [kind] { return std::make_unique<TdmExportStub>(kind); }};
}

}  // namespace

TExportModuleInfo BuiltInExportModule(TExportKind kind) {
    switch (kind) {
    case ekClientes: return Stub(kind, "dmExportCadastroCliente");
    case ekGuia: return {"dmExportFolder", [] { return std::make_unique<TdmExportFolder>(); }};
    case ekUsuarios: return Stub(kind, "dmExportCadastroUsuario");
    case ekImpostoLedgra: return Stub(kind, "dmExportCadastroImpostoLedgra");
    case ekDocumentos: return Stub(kind, "dmExportCadastroDocumento");
    case ekProtocoloDigi: return Stub(kind, "dmExportProtocoloDigi");
    case ekVersao: return Stub(kind, "dmExportVersion");
    default: return {};
    }
}

void FolderClaimCounts(int& fileTemp, int& folderTemp) {
    fileTemp = FolderClaims::FileTempCount();
    folderTemp = FolderClaims::FolderTempCount();
}
