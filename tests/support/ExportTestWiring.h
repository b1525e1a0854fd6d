// The local database, the fake web service and the office's identity that
// every export module under test is given.
#pragma once

#include "FakeWebService.h"
#include "export/CustomExportData.h"

#include <string>
#include <vector>

inline void WireToTestService(TdmCustomExportData& m, const std::string& databaseName,
                              const std::vector<std::string>& databaseParams, const TFakeWebService& svc) {
    m.LocalDatabaseName = databaseName;
    m.LocalDatabaseParams = databaseParams;
    m.ServiceUrl = svc.BaseUrl();
    m.Version = "1.0.0.1";
    m.Documento = "12345678000190";
    m.User = "ana";
    m.Token = "TK";
}
