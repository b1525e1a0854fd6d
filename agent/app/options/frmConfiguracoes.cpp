/*
 * Builds the options dialog's three groups (registrations, obligations, reading instances), an
 * OK/Cancel row and a status bar, and ties each switch to the "Iniciar agora" button it enables.
 * SetSyncOptions and SyncOptions move values between a TSyncOptions and the controls, and Execute
 * shows the dialog modally and reports whether OK closed it. The manual actions set flags on the
 * controller under its QueueLock and then dispatch its queue at once. The single-file analysis
 * runs on analysis_, which posts its report back to ShowAnalysis on the dialog's thread, and the
 * folder re-analysis is handed to the controller together with a reset function.
 */
#include "options/frmConfiguracoes.h"

#include "AgentDialogs.h"
#include "AgentLook.h"
#include "AgentQt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QMenu>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <filesystem>

#include "ControleUtils.h"
#include "MD5Digest2002.h"
#include "buttons/WkButtons.h"
#include "cadastro/CadastroExports.h"
#include "control/dmControle.h"
#include "errorlog/dmErrorLog.h"
#include "folder/DocumentRecogniser.h"
#include "folder/ExportFolder.h"
#include "folder/FolderFiles.h"
#include "localdb/dmFireBird.h"
#include "label/WkLabel.h"
#include "other/WkOther.h"
#include "spock/WkSpockDate.h"

namespace {

// Fixed read-only texts for the memos; MakeMemo turns these UTF-16 literals into a QString.
const char16_t* const CadastroLines =
    u"1. Cadastro Clientes\n2. Cadastro Usuários\n3. Cadastro Impostos Ledgra (Ledgra)\n"
    u"4. Cadastro Documentos (Quillo Free)\n5. Protocolos (Quillo Free)\n6. Versão Vantor Desktop";

const char16_t* const DeclarationLines =
    u"1 - DCTF\n2 - DIRF\n3 - DEFIS\n4 - D-SUP\n5 - DIMOB\n6 - DMED\n7 - ECD\n8 - ECF\n"
    u"9 - EFD Contribuições\n10 - Dif Papel Imune\n11 - DCTFWeb\n12 - DeSTDA\n13 - EFD ICMS / IPI\n"
    u"14 - DECLAN IPM\n15 - DIPAM Município de São Paulo\n16 - EFD ICMS IP Minas Gerais\n"
    u"17 - GIA São Paulo\n18 - DAPI Minas Gerais\n19 - DES Município de Belo Horizonte\n"
    u"20 - GISS Online - Encerramento Fiscal\n     Prestador (São José do Rio Preto)\n"
    u"21 - GISS Online - Encerramento Fiscal\n     Tomador (São José do Rio Preto)\n"
    u"22 - VAF Minas gerais\n23 - EFD Reinf\n     (recibo XML, obtido pelos sistemas de folha)\n"
    u"24 - SEFIP / GFIP\n     (recibo PDF)\n25 - SEFIP 13o\n26 - PGDAS - Recibo de Entrega\n27 - RAIS";

const char16_t* const InstanceWarning =
    u"Atenção!\nQuanto mais instâncias lendo a mesma pasta ao mesmo tempo, "
    u"maior o uso do processador deste computador.";

// Scoped wait cursor: the override is pushed on construction and restored on destruction, so the
// cursor also comes back when the guarded code leaves by an exception.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Every dialog button gets the program's common button style.
TWkButton* MakeButton(const QString& caption, QWidget* parent) {
    auto* b = new TWkButton(caption, parent);
    StyleProgramButton(b);
    return b;
}

TWkCheckBox* NewCheckBox(const QString& caption, QWidget* parent) {
    auto* box = new TWkCheckBox(parent);
    box->setText(caption);
    return box;
}

// The memos only display their text; the user cannot edit it.
QPlainTextEdit* MakeMemo(const char16_t* text, QWidget* parent) {
    auto* memo = new QPlainTextEdit(QString::fromUtf16(text), parent);
    memo->setReadOnly(true);
    return memo;
}

}  // namespace

TfrmConfiguracoes::TfrmConfiguracoes(TdmControle& controle, std::shared_ptr<IAgentDialogs> dialogs)
    : controle_(controle), dialogs_(std::move(dialogs)) {
    setWindowTitle(QString::fromUtf16(u"Vantor Desktop - Configurações"));
    auto* top = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    top->addLayout(groups);

    // Registrations.
    auto* cadastros = new TWkPanel(this);
    cadastros->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* cad = new QVBoxLayout(cadastros);
    chbClientes = NewCheckBox(QStringLiteral(" Sincronizar Cadastro"), cadastros);
    memoCadastros = MakeMemo(CadastroLines, cadastros);
    auto* cadInterval =
        new QLabel(QString::fromUtf16(u"Intervalo de 15 minutos. Início 07:00hs término 20:00hs."), cadastros);
    btnSincCad = MakeButton(QStringLiteral("Iniciar agora"), cadastros);
    btnProtocolo = MakeButton(QStringLiteral("Reenviar protocolo"), cadastros);
    cad->addWidget(chbClientes);
    cad->addWidget(memoCadastros);
    cad->addWidget(cadInterval);
    cad->addWidget(btnSincCad);
    cad->addWidget(btnProtocolo);
    groups->addWidget(cadastros);

    // Obligations.
    auto* obrigacoes = new TWkPanel(this);
    obrigacoes->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* obr = new QVBoxLayout(obrigacoes);
    chbObrigacao = NewCheckBox(QString::fromUtf16(u"Sincronizar Obrigações"), obrigacoes);
    chbImposto = NewCheckBox(QStringLiteral("Impostos: DARF, GPS, DAS, ISS"), obrigacoes);
    // Hidden, but it still feeds SyncOptions and, through its toggled signal, the enabling of
    // btnSincOCR.
    chbImposto->setVisible(false);
    auto* obrInterval = new QLabel(QStringLiteral("Intervalo de 10 minutos."), obrigacoes);
    // The label follows its edit's moves: the grid places the edit first.
    auto* desdeRow = new QGridLayout;
    edtaPartir = new TWkSpockDate(obrigacoes);
    // Wide enough for the sample text's horizontal advance plus 16 pixels of room.
    edtaPartir->setMinimumWidth(edtaPartir->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
    lblaPartir = new TWkLabel(obrigacoes);
    lblaPartir->SetCaption("Competência Inicial:");
    lblaPartir->SetFontColor(clNavy);
    lblaPartir->SetFocusFontColor(clRed);
    edtaPartir->SetWkLabel(lblaPartir);
    // SetWkLabel may already point the label back at the edit; the focus control is set only when
    // it did not.
    if (lblaPartir->FocusControl() != edtaPartir) lblaPartir->SetFocusControl(edtaPartir);
    desdeRow->addWidget(edtaPartir, 0, 1);
    desdeRow->addWidget(lblaPartir, 0, 0);
    // The empty third column takes all spare width, so the label and the edit stay packed at the
    // left.
    desdeRow->setColumnStretch(2, 1);
    btnSincOCR = MakeButton(QStringLiteral("Iniciar agora"), obrigacoes);
    btnAnalisar = MakeButton(QStringLiteral("Analisar arquivo..."), obrigacoes);
    btnReanalisarPasta = MakeButton(QStringLiteral("Reanalisar pasta..."), obrigacoes);
    memoDeclaracoes = MakeMemo(DeclarationLines, obrigacoes);
    obr->addWidget(chbObrigacao);
    obr->addWidget(chbImposto);
    obr->addWidget(obrInterval);
    obr->addLayout(desdeRow);
    obr->addWidget(btnSincOCR);
    obr->addWidget(btnAnalisar);
    obr->addWidget(btnReanalisarPasta);
    obr->addWidget(memoDeclaracoes);
    groups->addWidget(obrigacoes);

    // Reading instances: shows the configured count only.
    auto* instancias =
        new TWkGroupBox(QString::fromUtf16(u" Instâncias de Processamento Leitura Concomitantes "), this);
    auto* ins = new QHBoxLayout(instancias);
    cbxInstancia = new QComboBox(instancias);
    cbxInstancia->addItem(QString::fromUtf16(u"1 Instância"));
    // Ten items in all: index 0 is one instance, and index n shows n + 1 (index 1 shows 2, index 9
    // shows 10).
    for (int n = 2; n <= 8; ++n) cbxInstancia->addItem(QString::number(n) + QString::fromUtf16(u" Instâncias"));
    cbxInstancia->addItem(QString::fromUtf16(u"9  Instâncias"));
    cbxInstancia->addItem(QString::fromUtf16(u"10  Instâncias"));
    // Before SetSyncOptions this is the member's default of 1, the "2 Instâncias" entry. The combo
    // is disabled, so the user cannot change the count here.
    cbxInstancia->setCurrentIndex(loadedInstanceIndex_);
    cbxInstancia->setEnabled(false);
    memoInstancias = MakeMemo(InstanceWarning, instancias);
    memoInstancias->setMaximumHeight(70);
    ins->addWidget(cbxInstancia);
    ins->addWidget(memoInstancias);
    top->addWidget(instancias);

    auto* pnlBotoes = new TWkPanel(this);
    auto* bottom = new QHBoxLayout(pnlBotoes);
    bottom->setContentsMargins(0, 0, 0, 0);
    auto* spacer = new TWkBevel(pnlBotoes);
    spacer->SetShape(bsSpacer);
    spacer->SetStyle(bsRaised);
    spacer->SetCtl3DStyle(csSingleBorder);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    btnOk = MakeButton(QStringLiteral("&OK"), pnlBotoes);
    btnCancelar = MakeButton(QStringLiteral("&Cancelar"), pnlBotoes);
    // With Cancel hidden, closing the window rejects the dialog and leaves ok_ false.
    btnCancelar->setVisible(false);
    bottom->addWidget(spacer, 1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancelar);
    top->addWidget(pnlBotoes);
    stbStatus = new TWkStatusBar(this);
    stbStatus->setSizeGripEnabled(false);
    top->addWidget(stbStatus);

    // The toggled flag is ignored: each handler reads the boxes' current state itself.
    connect(chbClientes, &QAbstractButton::toggled, this, [this] { chbClientesClick(); });
    connect(chbObrigacao, &QAbstractButton::toggled, this, [this] { chbObrigacaoClick(); });
    connect(chbImposto, &QAbstractButton::toggled, this, [this] { chbObrigacaoClick(); });
    connect(btnSincCad, &QPushButton::clicked, this, [this] { btnSincCadClick(); });
    connect(btnSincOCR, &QPushButton::clicked, this, [this] { btnSincOCRClick(); });
    connect(btnProtocolo, &QPushButton::clicked, this, [this] { btnProtocoloClick(); });
    connect(btnAnalisar, &QPushButton::clicked, this, [this] { btnAnalisarClick(); });
    connect(btnReanalisarPasta, &QPushButton::clicked, this, [this] { btnReanalisarPastaClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
    // Sets the buttons' enabled state for the boxes' initial, unchecked state.
    chbClientesClick();
    chbObrigacaoClick();
}

TfrmConfiguracoes::~TfrmConfiguracoes() {
    // The analysis thread only posts to this dialog; its posted report is
    // dropped with the dialog.
    if (analysis_.joinable()) analysis_.join();
}

// ---- Values ----

void TfrmConfiguracoes::SetSyncOptions(const TSyncOptions& o) {
    chbClientes->setChecked(o.Cliente);
    chbObrigacao->setChecked(o.Obrigacao);
    chbImposto->setChecked(o.Imposto);
    edtaPartir->SetText(o.DesdeText);
    // The list only shows the count: a count outside it is kept as loaded.
    loadedInstanceIndex_ = o.InstanceIndex;
    // An index outside the list clears the selection but is still returned by SyncOptions. For
    // example, 12 shows nothing and SyncOptions gives back 12.
    cbxInstancia->setCurrentIndex(o.InstanceIndex >= 0 && o.InstanceIndex < cbxInstancia->count() ? o.InstanceIndex
                                                                                                  : -1);
    // setChecked emits no toggled signal when the value does not change, so the enabled states are
    // refreshed here explicitly.
    chbClientesClick();
    chbObrigacaoClick();
}

TSyncOptions TfrmConfiguracoes::SyncOptions() const {
    TSyncOptions o;
    o.Cliente = chbClientes->isChecked();
    o.Obrigacao = chbObrigacao->isChecked();
    o.Imposto = chbImposto->isChecked();
    o.DesdeText = Trim(edtaPartir->Text());
    // Text that does not parse as a date, an empty field included, gives a Desde of 0 while
    // DesdeText keeps the trimmed text.
    if (!TryStrToDate(o.DesdeText, o.Desde)) o.Desde = 0;
    o.InstanceIndex = loadedInstanceIndex_;
    return o;
}

// ---- Showing and closing ----

bool TfrmConfiguracoes::Execute(QWidget* owner, const QPoint& topLeft) {
    (void)owner;
    // Wholly on the screen the settings window is on, wherever that window stands.
    adjustSize();
    MoveOnScreen(this, topLeft);
    // ok_ is reset on every Execute, so an OK from an earlier showing does not carry over.
    FormShow();
    exec();
    return ok_;
}

void TfrmConfiguracoes::FormShow() { ok_ = false; }

void TfrmConfiguracoes::btnOkClick() {
    ok_ = true;
    accept();
}

void TfrmConfiguracoes::btnCancelarClick() { reject(); }

void TfrmConfiguracoes::chbClientesClick() { btnSincCad->setEnabled(chbClientes->isChecked()); }

void TfrmConfiguracoes::chbObrigacaoClick() {
    btnSincOCR->setEnabled(chbObrigacao->isChecked() || chbImposto->isChecked());
}

// ---- Actions ----

void TfrmConfiguracoes::btnSincCadClick() {
    // While LocalDbBusy is set, the click does nothing.
    if (LocalDbBusy) return;
    {
        // The flag is written under QueueLock, the lock the controller's queue work is guarded by.
        std::lock_guard<std::recursive_mutex> lock(controle_.QueueLock);
        controle_.SincronizaCliente = chbClientes->isChecked();
    }
    controle_.EnqueueCadastros();
    // The monitor window keeps the scheduler's timers off: started now, or not at all.
    controle_.DispatchQueue();
}

void TfrmConfiguracoes::btnSincOCRClick() {
    if (LocalDbBusy) return;
    {
        std::lock_guard<std::recursive_mutex> lock(controle_.QueueLock);
        controle_.SincronizaObrigacao = chbObrigacao->isChecked();
    }
    controle_.CheckFolders();
    controle_.DispatchQueue();
}

void TfrmConfiguracoes::btnProtocoloClick() {
    if (LocalDbBusy) return;
    // The failure is kept and reported only after the cursor's scope has closed, so the error
    // report appears with the normal cursor.
    std::exception_ptr failure;
    {
        TWaitCursor cursor;
        try {
            controle_.NewModule<TdmExportProtocoloDigi>()->ForgetSentProtocols();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) TdmErrorLog::ReportUnhandled(failure);
}

// Two look-ups: by the MD5 of the file's ANSI name, then by the MD5 of its contents. If either
// throws, one failure line stands for both, and the remaining look-up is skipped.
std::string TfrmConfiguracoes::AnalyseFile(const std::string& fsPath, TdmExportFolder& module,
                                           IDocumentRecogniser& recogniser, bool useOcr,
                                           const std::string& ocrDocument) {
    std::string text;
    // Each line is prefixed with "\r", so a report with any line at all starts with "\r".
    auto add = [&text](const std::string& line) { text += "\r" + line; };
    try {
        module.ConnectDatabases();
        if (module.FilesHasKey(MD5StringHex(FolderFiles::AnsiName(fsPath))))
            add("[ OK ] Arquivo já consta como analisado por nome do arquivo.");
        else
            add("[ OK ] Arquivo NÃO consta como analisado por nome do arquivo.");
        if (module.FilesHasKey(MD5FileHex(fsPath)))
            add("[ OK ] Arquivo já consta como analisado por HASH arquivo.");
        else
            add("[ OK ] Arquivo NÃO consta como analisado por HASH do arquivo.");
    } catch (...) {
        add("[ OK ] Apresentou falha ao consultar o HASH do arquivo.");
    }
    // Disconnecting is always attempted, and its errors are swallowed. Recognition below is not
    // guarded, so its exceptions reach the caller.
    try {
        module.DisconnectDatabases();
    } catch (...) {
    }
    const TRecognitionResult r = recogniser.Recognise(fsPath, useOcr, ocrDocument);
    const TGuia& g = r.Guia;
    if (!g.Documento.empty())
        add(std::string("[ OK ] Arquivo reconhecido: ") + (g.TipoGuia < KindCount ? KindNames[g.TipoGuia] : ""));
    else
        add("[    ] Arquivo \"não\" reconhecido.");
    add("[ OK ] DOCUMENTO: " + g.Documento);
    add("[ OK ] PERÍODO..: " + DateToStr(g.Periodo));
    add("[ OK ] PARAMETRO: " + g.Descricao);
    return text;
}

void TfrmConfiguracoes::btnAnalisarClick() {
    // analysing_ stops a second analysis while one runs, beside the disabled button.
    if (LocalDbBusy || analysing_) return;
    const std::string file = dialogs_->ChooseFile(this);
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return;
    // A finished earlier thread must be joined before analysis_ is reassigned: assigning to a
    // joinable std::thread calls std::terminate.
    if (analysis_.joinable()) analysis_.join();

    // Everything the thread needs is taken here, on the main thread.
    const TExportContext context = controle_.ModuleContext();
    std::shared_ptr<IDocumentRecogniser> recogniser = Recogniser;
    if (!recogniser) {
        auto engine = std::make_shared<TEngineRecogniser>();
        engine->ProgramFolder = controle_.ProgramFolder();
        engine->TakeOcrLimits(controle_);
        if (TLogCenter* log = controle_.Log.get())
            engine->OnLog = [log](const std::string& text) { log->WriteLog(text); };
        recogniser = engine;
    }
    const bool useOcr = controle_.UseLumetra;
    const std::string ocrDocument = controle_.Documento;

    analysing_ = true;
    btnAnalisar->setEnabled(false);
    // The lambda owns its copies, and the shared_ptr keeps the recogniser alive for the thread's
    // whole run.
    analysis_ = std::thread([this, context, recogniser, useOcr, ocrDocument, file] {
        std::string report;
        try {
            TdmExportFolder module(context);
            report = AnalyseFile(file, module, *recogniser, useOcr, ocrDocument);
        } catch (...) {
            TdmErrorLog::ReportUnhandled(std::current_exception());
        }
        // Queued to the dialog's thread. After an exception the report is empty: ShowAnalysis then
        // only re-enables the button.
        QMetaObject::invokeMethod(this, [this, report] { ShowAnalysis(report); }, Qt::QueuedConnection);
    });
}

void TfrmConfiguracoes::ShowAnalysis(const std::string& report) {
    // The posting thread is at its end here, so the join returns at once and releases it.
    if (analysis_.joinable()) analysis_.join();
    analysing_ = false;
    btnAnalisar->setEnabled(true);
    if (report.empty()) return;
    std::string shown = report;
    // For example, "\rA\rB" becomes "\nA\nB" for the message box.
    for (char& c : shown)
        if (c == '\r') c = '\n';
    dialogs_->Message(this, "Vantor Desktop", shown, IAgentDialogs::iconInformation);
}

void TfrmConfiguracoes::btnReanalisarPastaClick() {
    if (LocalDbBusy) return;
    // An empty folder from ChosenFolder, as for a cancelled choice, ends the action.
    const std::string folder = ChosenFolder(dialogs_->ChooseFolder(this, ReanalyseFolderTitle));
    if (folder.empty()) return;
    // The tree's files are forgotten: what was sent from it goes again.
    if (!dialogs_->Question(this, ReanalyseQuestionCaption, ReanalyseQuestion(FolderFiles::AnsiName(folder)))) return;
    // The ResetFolder hook is used when set. Otherwise a module built from the context copied here
    // resets the folder on whatever thread the controller runs it.
    std::function<void(const std::string&)> reset = ResetFolder;
    if (!reset) {
        const TExportContext context = controle_.ModuleContext();
        reset = [context](const std::string& ansiFolder) {
            TdmExportFolder module(context);
            module.ReanalyseFolder(ansiFolder);
        };
    }
    // The controller takes the folder in ANSI form and owns the reset from here on.
    controle_.StartFolderReanalysis(FolderFiles::AnsiName(folder), std::move(reset));
}

// The message names the folder and warns that the documents already sent from it and its
// subfolders will be sent again.
std::string ReanalyseQuestion(const std::string& folder) {
    return "Deseja realmente reanalisar a pasta \"" + folder + "\"?\n" +
           "Os documentos desta pasta e de suas subpastas que já foram enviados serão enviados novamente.";
}

// Each call of the returned factory builds a new dialog for the given controller and dialogs
// service.
TOptionsDialogFactory OptionsDialogFactory() {
    return [](TdmControle& controle, std::shared_ptr<IAgentDialogs> dialogs) -> std::unique_ptr<IOptionsDialog> {
        return std::make_unique<TfrmConfiguracoes>(controle, std::move(dialogs));
    };
}
