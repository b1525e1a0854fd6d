#pragma once
// Whether the agent's local database "DATA.FDB" is whole and works: its
// schema as the server's catalog describes it, and one capture through it.
// Header only: the tests that use it link the agent.
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ControleUtils.h"
#include "ExportTestWiring.h"
#include "FakeWebService.h"
#include "FbTestEnv.h"
#include "KivDate.h"
#include "folder/ExportFolder.h"
#include "localdb/dmFireBird.h"

namespace LocalDbCheck {

// Rows of each query as "a|b|c" lines, through one connection of its own.
using FbTestEnv::Rows;

// The user objects of the database: columns with their types, constraints,
// indexes with their columns, triggers with their source, generators, and
// VERSAO's rows. Two databases built by the same scripts give the same lines.
inline std::vector<std::string> Schema(const std::string& databaseName) {
    return Rows(databaseName, {
        "select 'column', trim(rf.rdb$relation_name), trim(rf.rdb$field_name), rf.rdb$field_position, "
        "f.rdb$field_type, f.rdb$field_length, coalesce(rf.rdb$null_flag, 0) "
        "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
        "where coalesce(r.rdb$system_flag, 0) = 0 order by 2, 3",
        // NOT NULL constraints are numbered by the server: their names vary.
        "select 'constraint', trim(c.rdb$relation_name), trim(c.rdb$constraint_type), "
        "iif(c.rdb$constraint_type = 'NOT NULL', '', trim(c.rdb$constraint_name)), trim(c.rdb$index_name) "
        "from rdb$relation_constraints c join rdb$relations r on r.rdb$relation_name = c.rdb$relation_name "
        "where coalesce(r.rdb$system_flag, 0) = 0 order by 2, 3, 4",
        "select 'index', trim(i.rdb$index_name), trim(i.rdb$relation_name), coalesce(i.rdb$unique_flag, 0), "
        "coalesce(i.rdb$index_type, 0), coalesce(i.rdb$index_inactive, 0), trim(s.rdb$field_name) "
        "from rdb$indices i join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
        "where coalesce(i.rdb$system_flag, 0) = 0 order by 2, s.rdb$field_position",
        "select 'trigger', trim(rdb$trigger_name), trim(rdb$relation_name), rdb$trigger_type, "
        "rdb$trigger_sequence, coalesce(rdb$trigger_inactive, 0), cast(rdb$trigger_source as varchar(2000)) "
        "from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 order by 2",
        "select 'generator', trim(rdb$generator_name) from rdb$generators where coalesce(rdb$system_flag, 0) = 0 "
        "order by 2",
        "select 'version', ID, SCRIPT, NUMERO from VERSAO order by ID",
    });
}

// Takes every file for the same declaration.
class TFixedRecogniser : public IDocumentRecogniser {
public:
    TRecognitionResult Recognise(const std::string&, bool, const std::string&) override {
        TRecognitionResult r;
        r.Guia.TipoGuia = 30;
        r.Guia.Documento = "12.345.678/0001-90";
        r.Guia.Periodo = EncodeDate(2024, 1, 31);
        r.Guia.Descricao = "DATA_BAIXA=10/02/2024;";
        r.Text = "texto";
        return r;
    }
};

// Sends one new document from a capture folder and one from a monitored
// folder under `folder` through the local database that `dm` prepared, as
// the agent's scans do. Returns the documents the service received and the
// database recorded as sent: 2 when the database works.
inline int Capture(TdmFireBird& dm, const std::string& folder) {
    static int round = 0;
    ++round;
    TFakeWebService svc;
    svc.Respond([](const TFakeRequest& r) { return TFakeReply::Positive(TFakeWebService::HashesInData(r)); });
    TRecursiveMutex localDbLock, queueLock, iniLock;
    TLogCenter log{folder};
    int sent = 0;
    const std::string capture = folder + "captura";
    const std::string monitored = folder + "monitorada";
    for (const std::string& root : {capture, monitored}) {
        std::filesystem::create_directories(root);
        std::ofstream(root + "/doc" + std::to_string(round) + ".pdf", std::ios::binary)
            << "%PDF-1.4 " << root << " " << round;
        TUpload task;
        task.Kind = ekGuia;
        task.UpIndex = 1;
        task.Folder = root;
        task.Instancia = 1;
        if (root == capture) task.PastaCaptura = capture;
        TExportContext c;
        WireToTestService(c, dm.ConnectionName(), dm.FDataBase.Params, svc);
        c.Settings.SincronizaObrigacao = true;
        c.Settings.FolderLimitCount = 1;
        c.Upload = &task;
        c.Log = &log;
        c.LocalDbLock = &localDbLock;
        c.QueueLock = &queueLock;
        c.IniLock = &iniLock;
        c.ProgramFolder = folder;
        c.RemoveUpload = [](int) {};
        c.RequestFoldersTimerInterval = [](int) {};
        TFolderScanOptions options;
        options.QuietSeconds = 0;
        options.Recogniser = std::make_shared<TFixedRecogniser>();
        TdmExportFolder m(c, options);
        m.IdHTTP.LowSpeedTimeSec = 2;
        m.DoExport();
        sent += m.Count;
    }
    int received = 0;
    for (const TFakeRequest& r : svc.Requests()) received += static_cast<int>(r.Files().size());
    const int recorded = static_cast<int>(
        Rows(dm.ConnectionName(), "select 1 from FILES where PARAMETRO like '%doc" + std::to_string(round) + ".pdf'")
            .size());
    return std::min({sent, received, recorded});
}

}  // namespace LocalDbCheck
