// Number and mask texts of the registration modules.
#include "ExportStub.h"
#include "cadastro/CadastroExports.h"
#include "control/ExportModules.h"

#include <gtest/gtest.h>


// Currency holds four decimal places, so 15005000 is 1500.5 and 1 is 0.0001.
TEST(CadastroText, FormatDotDecimalUsesADotAndNoTrailingZeros) {
    struct Case { Currency amount; const char* text; } cases[] = {
        {15005000, "1500.5"}, {1000000, "100"}, {0, "0"}, {-25000, "-2.5"}, {1, "0.0001"},
        {12345678901234, "1234567890.1234"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDotDecimal(c.amount), c.text) << c.amount;
}

// Digits fill each '9' of the mask from the left and separators are kept; when the digits run out,
// the remaining '9' positions become blanks.
TEST(CadastroText, DigitsLaidIntoAMask) {
    struct Case { const char* digits; const char* mask; const char* text; } cases[] = {
        {"12345678901", "999.999.999-99", "123.456.789-01"},
        {"12345678000190", "99.999.999/9999-99", "12.345.678/0001-90"},
        {"123", "999.999.999-99", "123.   .   -  "},
        {"", "99-9", "  - "},
    };
    for (const Case& c : cases) EXPECT_EQ(LayDigitsIntoMask(c.digits, c.mask), c.text) << c.digits;
}

// Each kind's built-in module is a real module, not the stub, and reports the kind it was made
// for.
TEST(CadastroText, SchedulerRunsTheRegistrationModules) {
    struct Case { TExportKind kind; const char* name; } cases[] = {
        {ekClientes, "dmExportCadastroCliente"}, {ekUsuarios, "dmExportCadastroUsuario"},
        {ekImpostoLedgra, "dmExportCadastroImpostoLedgra"}, {ekDocumentos, "dmExportCadastroDocumento"},
        {ekProtocoloDigi, "dmExportProtocoloDigi"}, {ekVersao, "dmExportVersion"},
    };
    TRecursiveMutex localDbLock, queueLock, iniLock;
    TExportContext context;
    context.LocalDbLock = &localDbLock;
    context.QueueLock = &queueLock;
    context.IniLock = &iniLock;
    for (const Case& c : cases) {
        TExportModuleInfo info = BuiltInExportModule(c.kind);
        EXPECT_EQ(info.Name, c.name);
        ASSERT_TRUE(info.Create) << c.name;
        auto module = info.Create(context);
        EXPECT_EQ(module->Modulo, c.kind) << c.name;
        EXPECT_EQ(dynamic_cast<TdmExportStub*>(module.get()), nullptr) << c.name;
    }
    // Clients dedupe record by record through their keys, so the module-level Dedupe flag is off
    // for them but on for the version heartbeat.
    EXPECT_FALSE(TdmExportCadastroCliente(context).Dedupe);
    EXPECT_TRUE(TdmExportVersion(context).Dedupe);
}
