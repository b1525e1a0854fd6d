// The local database, the fake web service and the office's identity that
// every export module under test is given.
#pragma once

#include "FakeWebService.h"
#include "export/CustomExportData.h"

#include <string>
#include <vector>

inline void WireToTestService(TExportContext& c, const std::string& databaseName,
                              const std::vector<std::string>& databaseParams, const TFakeWebService& svc) {
    c.LocalDatabaseName = databaseName;
    c.LocalDatabaseParams = databaseParams;
    c.Settings.ServiceUrl = svc.BaseUrl();
    c.Settings.Version = "1.0.0.1";
    c.Settings.Documento = "12345678000190";
    c.Settings.Usuario = "ana";
    c.Settings.ChaveAcesso = "TK";
}
