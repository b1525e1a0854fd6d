#include "frmMainVTD.h"

#include "AgentDialogs.h"
#include "AgentMessages.h"
#include "AgentQt.h"
#include "grid/WkDataSetModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "ControleUtils.h"
#include "control/ProductDatabase.h"
#include "control/dmControle.h"
#include "errorlog/dmErrorLog.h"
#include "folder/FolderFiles.h"
#include "options/frmConfiguracoes.h"
#include "ini/IniFile.h"

namespace fs = std::filesystem;

namespace {

QToolButton* ToolButton(const QString& text, const char16_t* hint) {
    auto* b = new QToolButton;
    b->setText(text);
    if (hint) b->setToolTip(QString::fromUtf16(hint));
    return b;
}

std::string CurrentFolder() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

}  // namespace

TfrmMainVTD::TfrmMainVTD(TdmControle& controle, std::shared_ptr<IAgentDialogs> dialogs, TMainWindowOptions options,
                         QWidget* parent)
    : QWidget(parent), controle_(controle), dialogs_(std::move(dialogs)), options_(std::move(options)) {
    setWindowTitle(QString::fromUtf16(u"Configurações"));
    auto* top = new QVBoxLayout(this);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Vantor Desktop"));
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    lblVersao = new QLabel(QString::fromUtf16(u"Versão: "));
    header->addWidget(title);
    header->addStretch();
    header->addWidget(lblVersao);
    top->addLayout(header);

    auto* product = new QGroupBox(QString::fromUtf16(u" Módulos Kivora ( Firebird ) "));
    auto* pl = new QHBoxLayout(product);
    pl->addWidget(new QLabel(QStringLiteral("Local ( connection.ini )")));
    edtLocalConnection = new QLineEdit;
    edtLocalConnection->setReadOnly(true);
    spdFolder = ToolButton(QStringLiteral("..."), nullptr);
    edtCon = new QLineEdit;
    edtCon->setReadOnly(true);
    pl->addWidget(edtLocalConnection, 2);
    pl->addWidget(spdFolder);
    pl->addWidget(edtCon, 2);
    top->addWidget(product);

    auto* key = new QGroupBox(QString::fromUtf16(u" Vantor Web Chave Acesso"));
    auto* kl = new QHBoxLayout(key);
    edtDocumento = new QLineEdit;
    edtUsuario = new QLineEdit;
    lblChave = new QLabel;
    lblChave->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblChave->setTextInteractionFlags(Qt::TextSelectableByMouse);
    spdChave = ToolButton(QStringLiteral("Chave"), u"Buscar Chave de Acesso na Web");
    spdLixo = ToolButton(QStringLiteral("Revogar"), u"Revogar a Chave de Acesso Atual");
    kl->addWidget(new QLabel(QStringLiteral("CNPJ ou CPF")));
    kl->addWidget(edtDocumento);
    kl->addWidget(new QLabel(QString::fromUtf16(u"Usuário")));
    kl->addWidget(edtUsuario);
    kl->addWidget(lblChave, 2);
    kl->addWidget(spdChave);
    kl->addWidget(spdLixo);
    top->addWidget(key);

    auto* row = new QHBoxLayout;
    auto* conf = new QGroupBox(QString::fromUtf16(u" Configurações "));
    auto* cl = new QHBoxLayout(conf);
    btnConf = new QPushButton(QString::fromUtf16(u"Sincronizações..."));
    cl->addWidget(btnConf);
    row->addWidget(conf);
    auto* mon = new QGroupBox(QStringLiteral(" Monitoraramento  "));
    auto* ml = new QHBoxLayout(mon);
    lblAgora = new QLabel;
    chbLigar = new QCheckBox(QStringLiteral("Ligar"));
    ml->addWidget(lblAgora, 1);
    ml->addWidget(chbLigar);
    row->addWidget(mon, 2);
    auto* local = new QGroupBox(QString::fromUtf16(u"Módulo Local ( Firebird )"));
    auto* ll = new QHBoxLayout(local);
    edtPortLocal = new QLineEdit;
    edtPortLocal->setMaxLength(4);
    edtPortLocal->setValidator(new QIntValidator(0, 9999, edtPortLocal));
    edtPortLocal->setMaximumWidth(60);
    edtConLocal = new QLineEdit;
    edtConLocal->setReadOnly(true);
    ll->addWidget(new QLabel(QStringLiteral("Porta")));
    ll->addWidget(edtPortLocal);
    ll->addWidget(edtConLocal, 1);
    row->addWidget(local, 3);
    top->addLayout(row);

    auto* pages = new QTabWidget;
    auto* capture = new QWidget;
    auto* cv = new QVBoxLayout(capture);
    auto* cg = new QGroupBox(QString::fromUtf16(u" Pasta para captura  instantânea "));
    auto* cf = new QFormLayout(cg);
    edtFolderCaptura = new QLineEdit;
    edtFolderCaptura->setReadOnly(true);
    edtFolderRetorno = new QLineEdit;
    edtFolderRetorno->setReadOnly(true);
    auto* sb3 = ToolButton(QStringLiteral("..."), nullptr);
    auto* sb4 = ToolButton(QStringLiteral("..."), nullptr);
    auto* c1 = new QHBoxLayout;
    c1->addWidget(edtFolderCaptura);
    c1->addWidget(sb3);
    auto* c2 = new QHBoxLayout;
    c2->addWidget(edtFolderRetorno);
    c2->addWidget(sb4);
    cf->addRow(QStringLiteral("Pasta captura"), c1);
    cf->addRow(QStringLiteral("Mover os documentos reconhecidos para esta pasta"), c2);
    cv->addWidget(cg);
    cv->addStretch();
    pages->addTab(capture, QString::fromUtf16(u"Captura Instantânea"));
    auto* scan = new QGroupBox(QStringLiteral(" Pastas para monitoramento de documentos "));
    auto* sv = new QVBoxLayout(scan);
    gridFolders = new QTableView;
    gridFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridFolders->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridFolders->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* sb = new QHBoxLayout;
    auto* sb2 = ToolButton(QStringLiteral("+"), u"Adicionar pasta");
    auto* sb1 = ToolButton(QStringLiteral("-"), u"Excluir pasta");
    sb->addWidget(sb2);
    sb->addWidget(sb1);
    sb->addStretch();
    sv->addWidget(gridFolders);
    sv->addLayout(sb);
    pages->addTab(scan, QStringLiteral("Escanear pasta/subpastas"));
    top->addWidget(pages, 1);

    lblTray = new QLabel;
    lblTray->setWordWrap(true);
    lblTray->hide();
    top->addWidget(lblTray);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnMinimiza = new QPushButton(QStringLiteral("&Minimizar"));
    bottom->addWidget(btnMinimiza);
    top->addLayout(bottom);

    WkTimer = new QTimer(this);
    WkTimer->setInterval(StatusTimerInterval);
    WkTimer->start();

    FOLDERS.Name = "FOLDERS";
    FOLDERS.FieldDefs = {{"FOLDER", ftString, 2048},
                         {"SUBFOLDER", ftBoolean},
                         {"SUBPASTAS", ftInteger, 0, fkCalculated},
                         {"ANALISADAS", ftInteger, 0, fkCalculated}};
    FOLDERS.Open();
    FOLDERS.FieldByName("FOLDER").SetDisplayLabel("Pasta");
    FOLDERS.FieldByName("SUBFOLDER").SetDisplayLabel("Monitorar subpasta");
    FOLDERS.FieldByName("SUBFOLDER").OnGetText = [](TField& field, std::string& text, bool) {
        text = field.IsNull() ? "" : field.AsBoolean() ? "Sim" : "Não";
    };
    foldersModel_ = std::make_unique<TWkDataSetModel>(&FOLDERS);
    gridFolders->setModel(foldersModel_.get());
    gridFolders->setColumnWidth(0, 220);

    connect(spdFolder, &QToolButton::clicked, this, [this] { spdFolderClick(); });
    connect(spdChave, &QToolButton::clicked, this, [this] { spdChaveClick(); });
    connect(spdLixo, &QToolButton::clicked, this, [this] { spdLixoClick(); });
    connect(btnConf, &QPushButton::clicked, this, [this] { btnConfClick(); });
    connect(sb1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(sb2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(sb3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(sb4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(edtPortLocal, &QLineEdit::textChanged, this, [this] { edtPortLocalChange(); });
    connect(chbLigar, &QCheckBox::toggled, this, [this] { chbLigarClick(); });
    connect(WkTimer, &QTimer::timeout, this, [this] { WkTimerTimer(); });
    connect(btnMinimiza, &QPushButton::clicked, this, [this] { btnMinimizaClick(); });

    // WM_AGENT_STATUS and WM_AGENT_CLOSE from other programs.
    new TAgentMessages(controle_.ProgramFolder(), [this] { AgentStatus(); }, [this] { AgentClose(); },
                       controle_.Log.get(), this);

    try {
        FormCreate();
    } catch (...) {
        // The creation ends at the failing step; the logger reports it.
        LocalDbBusy = false;
        ShowPendingMessages();
        TdmErrorLog::ReportUnhandled(std::current_exception());
    }
}

TfrmMainVTD::~TfrmMainVTD() {
    if (TrayIcon) TrayIcon->hide();
    // Settings that were never loaded are not written over the file.
    if (loaded_) {
        try {
            SaveSettings();
        } catch (...) {
            TdmErrorLog::ReportUnhandled(std::current_exception());
        }
    }
    gridFolders->setModel(nullptr);
    foldersModel_.reset();
    frmConfiguracoes.reset();
}

void TfrmMainVTD::FormCreate() {
    frmConfiguracoes = options_.OptionsDialog ? options_.OptionsDialog(controle_, dialogs_)
                                              : OptionsDialogFactory()(controle_, dialogs_);
    lastStatus_.clear();
    lblAgora->setText(QString::fromUtf16(u"Hibernação"));
    edtLocalConnection->clear();
    edtCon->clear();
    edtDocumento->clear();
    edtUsuario->clear();
    lblChave->clear();
    controle_.ChaveAcesso.clear();

    // Nothing is dispatched until the local database is ready: the capture
    // check of the loading queues, the dispatch after preparation starts it.
    LocalDbBusy = true;
    if (!LoadSettings()) {
        LocalDbBusy = false;
        return;
    }
    controle_.Version = GetExeFileVersion();
    controle_.dmFireBird->LocalFbPassword = controle_.LocalFbPassword;
    controle_.dmFireBird->PrepareLocalDatabase();
    lblVersao->setText(QStr("Versão: " + controle_.Version));
    controle_.Debug = LoadDebugSwitch();
    created_ = true;
    controle_.DispatchQueue();

    if (controle_.IsMonitorProgram()) return;
    const bool tray = options_.TrayAvailable ? *options_.TrayAvailable : QSystemTrayIcon::isSystemTrayAvailable();
    if (tray) {
        PopupMenu = new QMenu(this);
        QAction* conf = PopupMenu->addAction(QString::fromUtf16(u"Configurações..."));
        PopupMenu->addSeparator();
        QAction* quit = PopupMenu->addAction(QStringLiteral("Sair"));
        connect(conf, &QAction::triggered, this, [this] { Configuraes1Click(); });
        connect(quit, &QAction::triggered, this, [this] { Encerrar1Click(); });
        TrayIcon = new QSystemTrayIcon(this);
        TrayIcon->setToolTip(QStringLiteral("Vantor Desktop"));
        TrayIcon->setIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
        TrayIcon->setContextMenu(PopupMenu);
        connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger) Configuraes1Click();
        });
        TrayIcon->show();
    } else {
        const std::string text =
            "Sem área de notificação nesta área de trabalho: a janela de configurações fica aberta.";
        lblTray->setText(QStr(text));
        lblTray->show();
        try {
            controle_.Log->WriteLog(text);
        } catch (const std::exception&) {
        }
        show();
    }
}

// ---- Load and save ----

bool TfrmMainVTD::SettingsFileUsable() {
    {
        std::lock_guard<std::recursive_mutex> lock(controle_.IniLock);
        const TIniFile ini(controle_.IniFileName());
        const std::string problem = SettingsFileProblem(ini);
        if (problem.empty()) return true;
        ReportSettingsFault(SettingsFileMessage(ini.FileName(), problem));
    }
    ShowPendingMessages();
    return false;
}

bool TfrmMainVTD::LoadSettings() {
    // A file that cannot hold the settings (empty, without section VANTOR,
    // saved as UTF-16...) is said so and left alone: read with every
    // default, the agent would only fail later, on the local database's
    // login, and its exit would write over the file.
    if (!SettingsFileUsable()) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(controle_.IniLock);
        TIniFile ini(controle_.IniFileName());
        CheckOcrMarkerFile(ini);
        LoadLocalFirebirdSettings(ini);
        LoadAccessKey(ini);
        LoadFolders(ini);
        LoadSyncOptions(ini);
        // The web service's address and the folder-date prefix.
        controle_.ServiceUrl = ini.ReadString(IniKeys::Vantor, IniKeys::UrlServico);
        controle_.GDrive = ini.ReadString(IniKeys::Vantor, IniKeys::GDrive);
        loaded_ = true;
    }
    ShowPendingMessages();
    controle_.LoadProxySettings();
    controle_.IniciarLeituraPastaCapturaInstantanea();
    return true;
}

void TfrmMainVTD::SaveSettings() {
    std::lock_guard<std::recursive_mutex> lock(controle_.IniLock);
    // The whole file in one swap: an exit cut short leaves the old file or
    // the new one, never one without its folders.
    const bool saved = WriteSettings([this](TIniFile& ini) {
        SaveSyncOptions(ini);
        WriteFolderKeys(ini);
        SaveAccessKey(ini);
        WriteLocalFirebirdSettings(ini, productFolder_, controle_.LocalFbPort);
    });
    if (saved) controle_.LoadFolderSettings();
}

void TfrmMainVTD::ReportSettingsFault(const std::string& text) {
    try {
        if (controle_.Log) controle_.Log->WriteLog(text);
    } catch (const std::exception&) {
    }
    pendingErrors_.emplace_back(SettingsFileCaption, text);
}

bool TfrmMainVTD::WriteSettings(const std::function<void(TIniFile&)>& change) {
    std::lock_guard<std::recursive_mutex> lock(controle_.IniLock);
    TIniFile ini(controle_.IniFileName());
    ini.Hold();
    try {
        change(ini);
        ini.UpdateFile();
        return true;
    } catch (const EKivException& e) {
        ReportSettingsFault(e.what());
        return false;
    }
}

void TfrmMainVTD::CheckOcrMarkerFile(TIniFile& ini) {
    try {
        ::CheckOcrMarkerFile(ini, options_.CurrentFolder.empty() ? CurrentFolder() : options_.CurrentFolder);
    } catch (const EKivException& e) {
        ReportSettingsFault(e.what());
    }
}

void TfrmMainVTD::LoadLocalFirebirdSettings(const TIniFile& ini) {
    const std::string port = ReadLocalFbPort(ini);
    controle_.SetLocalFirebirdPort(port);
    ReadFirebirdPasswords(ini, controle_);
    edtPortLocal->setText(QStr(port));
    const std::string folder = ini.ReadString(IniKeys::Vantor, IniKeys::LocalIni);
    std::error_code ec;
    if (!folder.empty() && fs::exists(FolderFiles::FsName(ProductConnectionIniPath(folder)), ec))
        OpenProductDatabase(folder);
}

void TfrmMainVTD::SaveLocalFirebirdSettings() {
    WriteSettings([this](TIniFile& ini) { WriteLocalFirebirdSettings(ini, productFolder_, controle_.LocalFbPort); });
}

bool TfrmMainVTD::OpenProductDatabase(const std::string& folder) {
    TProductProbe probe = ::OpenProductDatabase(FolderFiles::FsName(folder), controle_.DefaultFbPassword);
    if (!probe.Connected) {
        pendingErrors_.emplace_back(ProductDatabaseErrorCaption, ProductDatabaseErrorText);
        controle_.ProductDatabasePath.clear();
        controle_.HasModule8 = controle_.HasModule9 = false;
        productFolder_.clear();
        edtLocalConnection->clear();
        edtCon->clear();
        return false;
    }
    controle_.ProductDatabasePath = probe.DatabaseName;
    controle_.HasModule8 = probe.HasModule8;
    controle_.HasModule9 = probe.HasModule9;
    productFolder_ = folder;
    edtLocalConnection->setText(QStr(folder));
    edtCon->setText(QStr("Conectado: " + probe.DatabaseName));
    SaveLocalFirebirdSettings();
    return true;
}

void TfrmMainVTD::ShowPendingMessages() {
    std::vector<std::pair<std::string, std::string>> pending;
    pending.swap(pendingErrors_);
    for (const auto& [caption, text] : pending) dialogs_->Message(this, caption, text, IAgentDialogs::iconError);
}

void TfrmMainVTD::SetKeyEditsReadOnly(bool readOnly) {
    for (QLineEdit* e : {edtDocumento, edtUsuario}) {
        e->setReadOnly(readOnly);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, palette().color(readOnly ? QPalette::Button : QPalette::Base));
        e->setPalette(p);
    }
}

void TfrmMainVTD::LoadAccessKey(const TIniFile& ini) {
    controle_.ChaveAcesso = ini.ReadString(IniKeys::Vantor, IniKeys::ChaveAcesso);
    lblChave->setText(QStr(controle_.ChaveAcesso));
    if (!controle_.ChaveAcesso.empty()) {
        controle_.Documento = ini.ReadString(IniKeys::Vantor, IniKeys::Documento);
        controle_.Usuario = ini.ReadString(IniKeys::Vantor, IniKeys::Usuario);
        edtDocumento->setText(QStr(controle_.Documento));
        edtUsuario->setText(QStr(controle_.Usuario));
        SetKeyEditsReadOnly(true);
        spdLixo->setEnabled(true);
        spdChave->setEnabled(false);
    } else {
        SetKeyEditsReadOnly(false);
        edtDocumento->clear();
        edtUsuario->clear();
        controle_.Documento.clear();
        controle_.Usuario.clear();
        controle_.ChaveAcesso.clear();
        spdLixo->setEnabled(false);
        spdChave->setEnabled(true);
    }
}

void TfrmMainVTD::SaveAccessKey(TIniFile& ini) {
    WriteAccountSettings(ini, Ansi(lblChave->text()), Ansi(edtDocumento->text()), Ansi(edtUsuario->text()));
}

void TfrmMainVTD::LoadFolders(const TIniFile& file) {
    TIniFile ini(file.FileName());
    ini.Hold();   // one read for every folder key
    if (!FOLDERS.Active()) FOLDERS.Open();
    const int count = ReadFolderCount(ini);
    FOLDERS.DisableControls();
    FOLDERS.EmptyTable();
    for (int n = 0; n < count; ++n) {
        const std::string name = IntToStr(n);
        std::string key = IniKeys::FolderIndex;
        std::string sub = IniKeys::SubfolderIndex;
        key.replace(key.find("%s"), 2, name);
        sub.replace(sub.find("%s"), 2, name);
        FOLDERS.Append();
        FOLDERS.FieldByName("FOLDER").AsString(ini.ReadString(IniKeys::Vantor, key));
        FOLDERS.FieldByName("SUBFOLDER").AsBoolean(ini.ReadString(IniKeys::Vantor, sub) == "S");
        FOLDERS.Post();
    }
    FOLDERS.EnableControls();
    foldersModel_->Reset();
    pastaCaptura_ = ini.ReadString(IniKeys::Vantor, IniKeys::PastaCaptura);
    pastaRetorno_ = ini.ReadString(IniKeys::Vantor, IniKeys::PastaRetorno);
    edtFolderCaptura->setText(QStr(pastaCaptura_));
    edtFolderRetorno->setText(QStr(pastaRetorno_));
    controle_.LoadFolderSettings();
}

void TfrmMainVTD::SaveFolders() {
    {
        std::lock_guard<std::recursive_mutex> lock(controle_.IniLock);
        if (WriteSettings([this](TIniFile& ini) { WriteFolderKeys(ini); }))
            controle_.LoadFolderSettings();
        else
            LoadFolders(TIniFile(controle_.IniFileName()));   // the window shows again what the file holds
    }
    ShowPendingMessages();
}

void TfrmMainVTD::WriteFolderKeys(TIniFile& ini) {
    // The file as plain lines first: every line holding "FOLDER_COUNT" or
    // "FOLDER_INDEX_" goes ("SUBFOLDER_INDEX_" lines too).
    ini.DeleteLinesContaining({"FOLDER_COUNT", "FOLDER_INDEX_"});
    TStringList folders;
    for (int row = 0; row < FOLDERS.RecordCount(); ++row)
        folders.Add(FOLDERS.RecordValue(row, FOLDERS.FieldByName("FOLDER").Index()).AsString());
    WriteFolderSettings(ini, folders, pastaCaptura_, pastaRetorno_);
}

void TfrmMainVTD::LoadSyncOptions(const TIniFile& ini) {
    TSyncOptions o;
    o.Cliente = ini.ReadString(IniKeys::Vantor, IniKeys::SincronizaCliente) == "S";
    o.Obrigacao = ini.ReadString(IniKeys::Vantor, IniKeys::SincronizaObrigacao) == "S";
    o.Imposto = ini.ReadString(IniKeys::Vantor, IniKeys::SincronizaImposto) == "S";
    o.DesdeText = ini.ReadString(IniKeys::Vantor, IniKeys::SincronizaImpostoDesde);
    const int n = ReadFolderLimitCount(ini);
    o.InstanceIndex = n - 1;
    frmConfiguracoes->SetSyncOptions(o);
    controle_.FolderLimitCount = n;
    const TSyncOptions shown = frmConfiguracoes->SyncOptions();
    controle_.SincronizaCliente = shown.Cliente;
    controle_.SincronizaObrigacao = shown.Obrigacao;
    controle_.SincronizaImposto = shown.Imposto;
    controle_.ImpostoDesde = shown.Desde;
    controle_.UseLumetra = ReadLumetraSwitch(ini);
    controle_.TempoLimiteOcr = ReadOcrTimeLimit(ini);
}

void TfrmMainVTD::SaveSyncOptions(TIniFile& ini) {
    const TSyncOptions o = frmConfiguracoes->SyncOptions();
    WriteSyncSettings(ini, o.Cliente, o.Obrigacao, o.Imposto, o.DesdeText);
}

bool TfrmMainVTD::LoadDebugSwitch() {
    std::lock_guard<std::recursive_mutex> lock(controle_.IniLock);
    debug_ = ReadDebugSwitch(TIniFile(controle_.IniFileName()));
    return debug_;
}

// ---- Access key ----

void TfrmMainVTD::GetAccessKey() {
    const std::string senha = dialogs_->AskPassword(this, "Chave de Acesso", "Digite a senha");
    if (senha.empty()) return;
    const std::string documento = Ansi(edtDocumento->text());
    const std::string usuario = Ansi(edtUsuario->text());
    const std::string chave = controle_.RequestAccessKey(documento, usuario, senha);
    if (chave.empty()) return;
    controle_.ChaveAcesso = chave;
    controle_.Documento = documento;
    controle_.Usuario = usuario;
    lblChave->setText(QStr(chave));
    WriteSettings([this](TIniFile& ini) { SaveAccessKey(ini); });
    ShowPendingMessages();
}

void TfrmMainVTD::spdLixoClick() {
    if (dialogs_->Question(this, "Revogar Chave de Acesso", "Deseja realmente revogar a chave de acesso?"))
        RevokeAccessKey();
}

void TfrmMainVTD::RevokeAccessKey() {
    edtDocumento->clear();
    edtUsuario->clear();
    lblChave->clear();
    controle_.ChaveAcesso.clear();
    {
        std::lock_guard<std::recursive_mutex> lock(controle_.IniLock);
        WriteSettings([this](TIniFile& ini) { SaveAccessKey(ini); });
        LoadAccessKey(TIniFile(controle_.IniFileName()));
    }
    ShowPendingMessages();
}

// ---- Folders ----

std::string TfrmMainVTD::ChooseFolder() {
    const std::string fsFolder = dialogs_->ChooseFolder(this, FolderChoiceTitle);
    std::error_code ec;
    if (fsFolder.empty() || !fs::is_directory(fsFolder, ec)) return "";
    return FolderFiles::AnsiName(fsFolder);
}

void TfrmMainVTD::spdFolderClick() {
    const std::string folder = ChooseFolder();
    std::error_code ec;
    if (folder.empty() || !fs::exists(FolderFiles::FsName(ProductConnectionIniPath(folder)), ec)) return;
    OpenProductDatabase(folder);
    ShowPendingMessages();
}

void TfrmMainVTD::SpeedButton2Click() {
    const std::string folder = ChooseFolder();
    if (folder.empty()) return;
    FOLDERS.Append();
    FOLDERS.FieldByName("FOLDER").AsString(folder);
    FOLDERS.FieldByName("SUBFOLDER").AsBoolean(true);
    FOLDERS.Post();
    SaveFolders();
}

void TfrmMainVTD::SpeedButton1Click() {
    if (FOLDERS.IsEmpty()) return;
    const QModelIndex current = gridFolders->currentIndex();
    const int row = current.isValid() ? current.row() : FOLDERS.ActiveRow();
    if (!dialogs_->Question(this, "Confirmação", "Deseja realmente excluir esta pasta do monitoramento?")) return;
    FOLDERS.SetRecNo(row + 1);
    FOLDERS.Delete();
    SaveFolders();
}

void TfrmMainVTD::SpeedButton3Click() {
    const std::string folder = ChooseFolder();
    if (folder.empty()) return;
    pastaCaptura_ = folder;
    edtFolderCaptura->setText(QStr(folder));
    SaveFolders();
    controle_.IniciarLeituraPastaCapturaInstantanea();
}

void TfrmMainVTD::SpeedButton4Click() {
    const std::string folder = ChooseFolder();
    if (folder.empty()) return;
    pastaRetorno_ = folder;
    edtFolderRetorno->setText(QStr(folder));
    SaveFolders();
}

// ---- Options ----

void TfrmMainVTD::btnConfClick() {
    const QPoint topLeft = mapToGlobal(QPoint(width() / 2, 0));
    if (!frmConfiguracoes->Execute(this, topLeft)) return;
    WriteSettings([this](TIniFile& ini) { SaveSyncOptions(ini); });
    ShowPendingMessages();
    const TSyncOptions o = frmConfiguracoes->SyncOptions();
    std::lock_guard<std::recursive_mutex> lock(controle_.QueueLock);
    controle_.SincronizaCliente = o.Cliente;
    controle_.SincronizaObrigacao = o.Obrigacao;
    controle_.SincronizaImposto = o.Imposto;
    controle_.ImpostoDesde = o.Desde;
    controle_.FolderLimitCount = o.InstanceIndex + 1;
}

// ---- Port and status ----

void TfrmMainVTD::edtPortLocalChange() {
    const std::string port = Ansi(edtPortLocal->text());
    edtConLocal->setText(QStr("localhost/" + port + ":") + QPath(controle_.ProgramFolder() + "Log/Data/DATA.FDB"));
    controle_.SetLocalFirebirdPort(port);
}

void TfrmMainVTD::chbLigarClick() {
    if (controle_.Log) controle_.Log->SetMonitorEnabled(chbLigar->isChecked());
}

void TfrmMainVTD::AgentStatus() {
    if (!chbLigar->isChecked() || !controle_.Log) return;
    lastStatus_ = controle_.Log->LastLine();
    lblAgora->setText(QStr(lastStatus_));
    WkTimer->start();
}

void TfrmMainVTD::WkTimerTimer() {
    if (Ansi(lblAgora->text()) == lastStatus_) lblAgora->setText(QString::fromUtf16(u"Hibernação"));
}

// ---- Showing, hiding, closing ----

void TfrmMainVTD::Configuraes1Click() {
    showNormal();
    raise();
    activateWindow();
}

void TfrmMainVTD::HideWindow() {
    // Without a notification area a hidden window could not be brought back.
    if (TrayIcon || controle_.IsMonitorProgram()) hide();
    else showMinimized();
}

void TfrmMainVTD::btnMinimizaClick() { HideWindow(); }

void TfrmMainVTD::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        event->ignore();
        HideWindow();
        return;
    }
    event->accept();
}

void TfrmMainVTD::Encerrar1Click() {
    closing_ = true;
    controle_.Closing = true;
    if (TrayIcon) TrayIcon->hide();
    close();
}
