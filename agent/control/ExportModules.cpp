#include "control/ExportModules.h"

#include "cadastro/CadastroExports.h"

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

template <class M>
TExportModuleInfo Module(const char* name) {
    return {name, [] { return std::make_unique<M>(); }};
}

}  // namespace

TExportModuleInfo BuiltInExportModule(TExportKind kind) {
    switch (kind) {
    case ekClientes: return Module<TdmExportCadastroCliente>("dmExportCadastroCliente");
    case ekGuia: return Stub(kind, "dmExportFolder");
    case ekUsuarios: return Module<TdmExportCadastroUsuario>("dmExportCadastroUsuario");
    case ekImpostoLedgra: return Module<TdmExportCadastroImpostoLedgra>("dmExportCadastroImpostoLedgra");
    case ekDocumentos: return Module<TdmExportCadastroDocumento>("dmExportCadastroDocumento");
    case ekProtocoloDigi: return Module<TdmExportProtocoloDigi>("dmExportProtocoloDigi");
    case ekVersao: return Module<TdmExportVersion>("dmExportVersion");
    default: return {};
    }
}

void FolderClaimCounts(int& fileTemp, int& folderTemp) {
    fileTemp = 0;
    folderTemp = 0;
}
