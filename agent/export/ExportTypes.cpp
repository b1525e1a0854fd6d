#include "export/ExportTypes.h"

const char* const ExportKindNames[9] = {"NONE",           "CLIENTES",   "GUIA",          "USUARIOS",
                                        "IMPOSTO_LEDGRA", "DOCUMENTOS", "PROTOCOLODIGI", "VERSAO",
                                        "ULTIMO"};

const char* ExportKindName(int kind) { return (kind >= 0 && kind <= 8) ? ExportKindNames[kind] : ExportKindNames[0]; }
