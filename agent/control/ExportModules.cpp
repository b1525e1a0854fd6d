/*
 * Maps each built-in export kind to its component name and a factory for its module. It also
 * reports the sizes of the folder scans' claim lists. Module<M> pairs a name with a lambda that
 * builds M from the context each time it is called.
 */
#include "control/ExportModules.h"

#include "cadastro/CadastroExports.h"
#include "folder/ExportFolder.h"
#include "folder/FolderClaims.h"

namespace {

template <class M>
TExportModuleInfo Module(const char* name) {
    // Each call of Create makes a new module of its own.
    return {name, [](const TExportContext& context) { return std::make_unique<M>(context); }};
}

}  // namespace

TExportModuleInfo BuiltInExportModule(TExportKind kind) {
    switch (kind) {
    case ekClientes: return Module<TdmExportCadastroCliente>("dmExportCadastroCliente");
    case ekGuia: return Module<TdmExportFolder>("dmExportFolder");
    case ekUsuarios: return Module<TdmExportCadastroUsuario>("dmExportCadastroUsuario");
    case ekImpostoLedgra: return Module<TdmExportCadastroImpostoLedgra>("dmExportCadastroImpostoLedgra");
    case ekDocumentos: return Module<TdmExportCadastroDocumento>("dmExportCadastroDocumento");
    case ekProtocoloDigi: return Module<TdmExportProtocoloDigi>("dmExportProtocoloDigi");
    case ekVersao: return Module<TdmExportVersion>("dmExportVersion");
    // A kind outside the switch gets an empty name and an empty Create.
    default: return {};
    }
}

void FolderClaimCounts(int& fileTemp, int& folderTemp) {
    fileTemp = FolderClaims::FileTempCount();
    folderTemp = FolderClaims::FolderTempCount();
}
