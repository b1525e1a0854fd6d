#pragma once
// TdmExportStub stands in for an export module: it connects to the local
// database like every module and finishes without posting.
#include "export/CustomExportData.h"

#include <string>

class TdmExportStub : public TdmCustomExportData {
public:
    TdmExportStub(TExportKind kind, const TExportContext& context) : TdmCustomExportData(context) {
        Modulo = kind;
    }
    std::string BuildData() override {
        HasData = false;
        Count = 0;
        return "[]";
    }
};
