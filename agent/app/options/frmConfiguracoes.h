#pragma once
// The options dialog ("Sincronizações..." of the settings window): the
// synchronisation switches and the start period, the reading-instance count
// (shown only), and the manual actions: start the registration exports or
// the folder check now, re-send protocols, analyse one file, re-analyse a
// folder.
//
// Threads. The dialog lives on the main thread. The single-file analysis
// (database look-ups and recognition, which may run the OCR programs) runs
// on a thread of the dialog's own and posts its report back; one analysis
// at a time, joined when the dialog goes. The folder re-analysis runs on the
// scheduler's thread for it (TdmControle::StartFolderReanalysis), which
// queues the folder's scan on the main thread when the reset is done.
#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <QMenu>

#include "OptionsDialog.h"
#include "label/WkLabel.h"
#include "other/WkOther.h"

class QComboBox;
class QPlainTextEdit;
class TWkButton;
class TWkCheckBox;
class TWkLabel;
class TWkSpockDate;
class TWkStatusBar;
class IDocumentRecogniser;
class TdmExportFolder;

class TfrmConfiguracoes : public QDialog, public IOptionsDialog {
public:
    TfrmConfiguracoes(TdmControle& controle, std::shared_ptr<IAgentDialogs> dialogs);
    ~TfrmConfiguracoes() override;

    // ---- IOptionsDialog ----
    void SetSyncOptions(const TSyncOptions& options) override;
    TSyncOptions SyncOptions() const override;
    bool Execute(QWidget* owner, const QPoint& topLeft) override;
    void ReanalyseFolderClick() override { btnReanalisarPastaClick(); }

    // ---- Handlers ----
    void FormShow();
    void btnOkClick();
    void btnCancelarClick();
    void chbClientesClick();
    void chbObrigacaoClick();
    void btnSincCadClick();
    void btnSincOCRClick();
    void btnProtocoloClick();
    void btnAnalisarClick();
    // Chooses a folder (never the file system's root) and, once the user
    // confirmed that its documents already sent will be sent again,
    // re-analyses it.
    void btnReanalisarPastaClick();

    // The single-file analysis's report (Windows-1252; every line starts
    // with "\r"). Runs the look-ups on module's databases and recognition
    // on recogniser; may run on any thread.
    static std::string AnalyseFile(const std::string& fsPath, TdmExportFolder& module,
                                   IDocumentRecogniser& recogniser, bool useOcr, const std::string& ocrDocument);
    // An analysis is running.
    bool Analysing() const { return analysing_; }

    // ---- Hooks (tests) ----
    // The recogniser of the single-file analysis (empty = the engine).
    std::shared_ptr<IDocumentRecogniser> Recogniser;
    // The folder reset of the re-analysis (empty = a folder-capture module's
    // ReanalyseFolder on the scheduler's local database).
    std::function<void(const std::string& folder)> ResetFolder;

    // ---- Controls ----
    TWkCheckBox* chbClientes;
    QPlainTextEdit* memoCadastros;
    TWkButton* btnSincCad;
    TWkButton* btnProtocolo;
    TWkCheckBox* chbObrigacao;
    TWkCheckBox* chbImposto;
    TWkSpockDate* edtaPartir;
    TWkLabel* lblaPartir;       // "Competência Inicial:", red while edtaPartir has the focus
    TWkButton* btnSincOCR;
    TWkButton* btnAnalisar;
    TWkButton* btnReanalisarPasta;
    QPlainTextEdit* memoDeclaracoes;
    QComboBox* cbxInstancia;
    QPlainTextEdit* memoInstancias;
    TWkButton* btnOk;
    TWkButton* btnCancelar;
    TWkStatusBar* stbStatus;

private:
    void ShowAnalysis(const std::string& report);

    TdmControle& controle_;
    std::shared_ptr<IAgentDialogs> dialogs_;
    bool ok_ = false;
    int loadedInstanceIndex_ = 1;
    std::thread analysis_;
    std::atomic<bool> analysing_{false};
};

// The settings window's factory for this dialog.
TOptionsDialogFactory OptionsDialogFactory();

// The title of the re-analysis's folder choice.
inline constexpr char ReanalyseFolderTitle[] = "Selecione a pasta que deseja reanalisar";
// The question asked before a folder is re-analysed (Yes and No, No as
// default), naming the folder (Windows-1252).
inline constexpr char ReanalyseQuestionCaption[] = "Reanalisar pasta";
std::string ReanalyseQuestion(const std::string& folder);
