// The monitor window's hidden button: marks the subfolders that the folder
// exception rules match as read now, so later scans pass them by. The
// button is never shown; the handler is kept whole all the same.
#include "frmMonitorVTD.h"

#include "AgentDialogs.h"
#include "AgentQt.h"

#include <QCoreApplication>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <mutex>

#include "KivDate.h"
#include "MD5Digest2002.h"
#include "settings/AgentSettings.h"
#include "control/dmControle.h"
#include "folder/ExportFolder.h"
#include "folder/FolderFiles.h"
#include "ini/IniFile.h"
#include "spock/WkSpock.h"

namespace {

// The FOLDERS row of a folder, written as the scan's mark of a folder read
// but with the current time as it stands.
void MarkRead(TWkIBSQL& sql, const std::string& folder) {
    const std::string hash = MD5StringHex(folder);
    const std::string when = FormatDateTime("dd/mm/yyyy hh:nn:ss", Now());
    sql.SetSQL("select 1 as CREATED from FOLDERS where HASH = :HASH");
    sql.ParamByName("HASH").AsString(hash);
    sql.ExecQuery();
    const bool found = !sql.Eof();
    sql.Close();
    if (found) {
        sql.SetSQL(" update FOLDERS set DATA_HORA = :DATA_HORA where HASH = :HASH");
    } else {
        sql.SetSQL(" insert into FOLDERS (HASH, FOLDER, DATA_HORA) values (:HASH, :FOLDER, :DATA_HORA)");
        sql.ParamByName("FOLDER").AsString(folder.size() > 1024 ? folder.substr(0, 1024) : folder);
    }
    sql.ParamByName("HASH").AsString(hash);
    sql.ParamByName("DATA_HORA").AsString(when);
    sql.ExecQuery();
    sql.Close();
}

}  // namespace

void TfrmMonitorVTD::Button4Click() {
    if (!dialogs_->Question(this, "Setar pasta como lida de exceções",
                            "Deseja realmente setar as pastas(com exceções) como lidas com a data de \"HOJE\"?"))
        return;
    auto addLine = [this](const std::string& line) { memoAgora->appendPlainText(QStr(line)); };
    // The rules and their test are the folder scan's.
    TdmExportFolder rules(controle_.ModuleContext());
    rules.LoadExceptionRules();
    ExceptionRules = rules.ExceptionRules;
    if (ExceptionRules.empty()) {
        addLine("Não existem regras de exceção.");
        return;
    }

    ConnectLocal();
    TStringList folders;
    {
        std::lock_guard<std::recursive_mutex> lock(controle_.IniLock);
        folders = ReadFolderSettings(TIniFile(controle_.IniFileName()), false).Folders;
    }
    if (KivIBTransaction.Active()) KivIBTransaction.Commit();
    KivIBTransaction.StartTransaction();
    TWkIBSQL sql(&KivDatabase);
    sql.SetTransaction(&KivIBTransaction);
    int count = 0;
    std::function<void(const FolderFiles::TScanPath&)> walk = [&](const FolderFiles::TScanPath& folder) {
        std::vector<FolderFiles::TFolderEntry> entries;
        FolderFiles::ListFolder(folder.Fs, entries, true);
        for (const FolderFiles::TFolderEntry& e : entries) {
            const FolderFiles::TScanPath child = folder.Child(e.FsName);
            std::string rule;
            if (rules.FindExceptionRule(child.Ansi, rule)) {
                MarkRead(sql, child.Ansi);
                ++count;
                addLine(child.Ansi + " : regra utilizada \"" + rule + "\".");
                repaint();
                if (count % 100 == 0) KivIBTransaction.CommitRetaining();
                if (count % 2 == 0) QCoreApplication::processEvents();
            }
            walk(child);   // matching folders' own subfolders count too
        }
    };
    try {
        for (int i = 0; i < folders.Count(); ++i) {
            const std::string& f = folders[i];
            const FolderFiles::TScanPath root = FolderFiles::TScanPath::FromAnsi(f);
            std::error_code ec;
            if (!f.empty() && std::filesystem::is_directory(root.Fs, ec)) walk(root);
        }
    } catch (...) {
        try {
            KivIBTransaction.Commit();
        } catch (const std::exception&) {
        }
        throw;
    }
    KivIBTransaction.Commit();
    addLine("Quantidade de pastas com exceção: " + std::to_string(count));
}
