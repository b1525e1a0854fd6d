#pragma once
// The monitor window: the program's main window. It shows the live log the
// log centre echoes to it, on demand the local lists of handled files and of
// folder resume points, and offers diagnostic buttons. Closing it ends the
// program. At its creation it switches the scheduler's five timers off.
//
// Log lines reach it from any thread through its sink, which only posts
// them to the main thread and returns (it never waits for the window).
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMenu>

#include "KivDatabase.h"
#include "WkDataSet.h"
#include "buttons/WkButtons.h"
#include "grid/WkDBGrid.h"
#include "other/WkOther.h"

class QCheckBox;
class QLabel;
class QTabWidget;
class TWkMemo;
class TdmControle;
class IAgentDialogs;
class ILogMonitorSink;
class IDocumentRecogniser;

class TfrmMonitorVTD : public QWidget {
public:
    static constexpr int MaxViewLines = 3000;
    static constexpr char ClassName[] = "TfrmMonitorVTD";

    TfrmMonitorVTD(TdmControle& controle, std::shared_ptr<IAgentDialogs> dialogs, QWidget* parent = nullptr);
    ~TfrmMonitorVTD() override;

    // Controls.
    TWkMemo* memoAgora = nullptr;      // the visible log
    TWkMemo* MemoTemp = nullptr;       // receives each log line
    QCheckBox* chbInc = nullptr;       // "Incrementar"
    QCheckBox* chbPausar = nullptr;    // "Pausar"
    QCheckBox* chbArquivo = nullptr;   // "Ativar" of the files list
    QCheckBox* chbPastas = nullptr;    // "Ativar" of the resume points
    TWkDBGrid* gridFiles = nullptr;    // FILES; its pop-up menu serves both grids
    TWkDBGrid* gridFolders = nullptr;  // FOLDERS_READ_INDEX
    TWkMemo* memResultado = nullptr;
    QTabWidget* Pages = nullptr;
    QLabel* Label3 = nullptr;
    TWkButton* Button1 = nullptr;      // "Data modificação pasta..."
    TWkButton* Button2 = nullptr;      // "Analisar arquivo..."
    TWkButton* Button3 = nullptr;      // "Contar pastas"
    TWkButton* Button5 = nullptr;      // "Reanalisar pasta"
    TWkButton* Button6 = nullptr;      // "Vai ler essa pasta?"
    TWkSplitter* Splitter1 = nullptr;  // between the log and the lists
    TWkSplitter* Splitter2 = nullptr;  // between the lists and the diagnostics

    // The window's own connection to the local database (opened when needed).
    TKivIBDatabase KivDatabase;
    TKivIBTransaction KivIBTransaction;
    TWkDataSet FILES;
    TWkDataSet FOLDERS;
    TWkDataSource dsFiles;
    TWkDataSource dsFolders;

    // The sink the log centre echoes to; posts each line to this window.
    std::shared_ptr<ILogMonitorSink> Sink() const;
    // One log line, on the main thread.
    void WMLogLine(const std::string& line);

    // "Reanalisar pasta": the program ties it to the settings window (tick
    // "Ligar", then the options dialog's folder re-analysis).
    std::function<void()> OnReanalyseFolder;
    // The recogniser of "Analisar arquivo..." (the engine unless a test sets another).
    std::shared_ptr<IDocumentRecogniser> Recogniser;

    void chbArquivoClick();
    void chbPastasClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button5Click();
    void Button6Click();

    // ---- The hidden button (frmMonitorVTDExceptions.cpp) ----
    // "Setar Pasta lida de Exeção(não está usando)": present and never shown.
    // Marks every subfolder of the monitored folders that an exception rule
    // matches as read now.
    TWkButton* Button4 = nullptr;
    std::vector<std::string> ExceptionRules;   // filled by Button4Click only
    void Button4Click();

    // Subfolders below a folder at any depth (symbolic links not followed).
    // goOn, when given, is asked before each folder is listed: once it
    // answers false the count stops there and -1 is returned.
    static int CountSubfolders(const std::string& fsFolder, const std::function<bool()>& goOn = {});
    // "Analisar arquivo..." for a chosen file: the result text.
    std::string AnalyseFile(const std::string& fsFile);
    // "Vai ler essa pasta?" for a chosen folder: the message text.
    std::string FolderRuleMessage(const std::string& fsFolder);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class TSink;
    std::string ChooseFolder();
    bool OpenList(TWkDataSet& list);
    void ConnectLocal();

    TdmControle& controle_;
    std::shared_ptr<IAgentDialogs> dialogs_;
    std::shared_ptr<TSink> sink_;
};
