/*
 * Builds and drives the agent's settings window. The constructor lays out the product connection,
 * access key, monitoring, local port and folder pages. It binds the in-memory FOLDERS table to the
 * folder grid, connects the buttons, then runs FormCreate and sets up the tray icon. FormCreate
 * loads the INI file under the scheduler's IniLock, prepares the local database and only then lets
 * the scheduler dispatch. Later changes go back to the file through WriteSettings, which refuses
 * to write once the file was found unusable. Errors gathered in pendingErrors_ are shown by
 * ShowPendingMessages once the lock scopes have ended. Closing the window only hides it until
 * Encerrar1Click sets closing_.
 */
#include "frmMainVTD.h"

#include "AgentDialogs.h"
#include "AgentLook.h"
#include "AgentMessages.h"
#include "AgentQt.h"
#include "buttons/WkButtons.h"
#include "grid/WkDBGrid.h"
#include "label/WkLabel.h"
#include "other/WkOther.h"
#include "spock/WkSpockFloat.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QGridLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "ControleUtils.h"
#include "settings/ProductDatabase.h"
#include "control/dmControle.h"
#include "errorlog/dmErrorLog.h"
#include "folder/FolderFiles.h"
#include "options/frmConfiguracoes.h"
#include "ini/IniFile.h"

namespace fs = std::filesystem;

namespace {

// A tool button in the program's look. A null hint leaves the button without a tooltip.
QToolButton* ToolButton(const QString& text, const char16_t* hint) {
    auto* b = new TProgramToolButton;
    b->setText(text);
    if (hint) b->setToolTip(QString::fromUtf16(hint));
    return b;
}

// Edits keep at least this width, so that no layout squeezes them.
constexpr int MinEditWidth = 140;

// A push button of the program's windows: flat, rounded frame, bold caption.
TWkButton* ProgramButton(const QString& caption) {
    auto* b = new TWkButton(caption);
    StyleProgramButton(b);
    return b;
}

// Gives the width a grid column needs for its title: the title's advance in the grid's font plus
// 24 pixels of room.
int TitleWidth(const QWidget* grid, const char* title) {
    QFont f = grid->font();
    return QFontMetrics(f).horizontalAdvance(QStr(title)) + 24;
}

// A path or connection in a read-only edit: shown from its start, whole in the hint.
void ShowText(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setCursorPosition(0);
    edit->setToolTip(text);
}

// Returns the process's working directory, or "." when getcwd fails, as it does for a path longer
// than the 4096-byte buffer.
std::string CurrentFolder() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

}  // namespace

TfrmMainVTD::TfrmMainVTD(TdmControle& controle, std::shared_ptr<IAgentDialogs> dialogs, TMainWindowOptions options,
                         QWidget* parent)
    : QWidget(parent), controle_(controle), dialogs_(std::move(dialogs)), options_(std::move(options)) {
    setWindowTitle(QString::fromUtf16(u"Configurações"));
    setWindowIcon(AgentIcon());
    auto* top = new QVBoxLayout(this);

    // Header: picture, title and version on the window's colour.
    pnlTopo = new TWkPanel(this);
    pnlTopo->SetColor(clWindow);
    pnlTopo->FocusColor = cl3DLight;
    pnlTopo->FocusFontColor = clWindowText;
    auto* hl = new QHBoxLayout(pnlTopo);
    imgLogo = new TWkImage(pnlTopo);
    imgLogo->setPixmap(AgentIcon().pixmap(48, 48));
    lblTitulo = new TWkLabel(pnlTopo);
    lblTitulo->SetCaption("Vantor Desktop");
    lblTitulo->SetFocusColor(clWindow);
    lblTitulo->SetFocusFontColor(clRed);
    lblTitulo->SetTransparent(true);
    QFont f = lblTitulo->font();
    f.setPixelSize(21);
    f.setBold(true);
    lblTitulo->setFont(f);
    lblVersao = new QLabel(QString::fromUtf16(u"Versão: "), pnlTopo);
    hl->addWidget(imgLogo);
    hl->addWidget(lblTitulo);
    hl->addStretch();
    hl->addWidget(lblVersao, 0, Qt::AlignBottom);
    top->addWidget(pnlTopo);

    // The groups and pages scroll when the screen is too small for them
    // (large fonts): header, notes and "Minimizar" always show.
    auto* bodyPanel = new QWidget;
    auto* body = new QVBoxLayout(bodyPanel);
    body->setContentsMargins(0, 0, 0, 0);

    auto* product = new QGroupBox(QString::fromUtf16(u" Módulos Kivora ( Firebird ) "));
    auto* pl = new QGridLayout(product);
    edtLocalConnection = new QLineEdit;
    edtLocalConnection->setReadOnly(true);
    edtLocalConnection->setMinimumWidth(MinEditWidth * 2);
    spdFolder = ToolButton(QStringLiteral("..."), nullptr);
    edtCon = new QLineEdit;
    edtCon->setReadOnly(true);
    edtCon->setMinimumWidth(MinEditWidth * 2);
    pl->addWidget(new QLabel(QStringLiteral("Local ( connection.ini )")), 0, 0);
    pl->addWidget(edtLocalConnection, 0, 1);
    pl->addWidget(spdFolder, 0, 2);
    pl->addWidget(edtCon, 1, 1);
    pl->setColumnStretch(1, 1);
    body->addWidget(product);

    auto* key = new QGroupBox(QString::fromUtf16(u" Vantor Web Chave Acesso"));
    auto* kl = new QGridLayout(key);
    edtDocumento = new QLineEdit;
    edtDocumento->setMinimumWidth(MinEditWidth);
    edtUsuario = new QLineEdit;
    edtUsuario->setMinimumWidth(MinEditWidth);
    // The key: a sunken line of its own, as tall as an edit whether or not a key is there.
    lblChave = new QLabel;
    lblChave->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblChave->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblChave->setMinimumWidth(MinEditWidth * 2);
    lblChave->setMinimumHeight(edtDocumento->sizeHint().height());
    // An ignored width lets a long key be cut instead of widening the window, and a fixed height
    // keeps the line to one row.
    lblChave->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    spdChave = ToolButton(QStringLiteral("Chave"), u"Buscar Chave de Acesso na Web");
    spdLixo = ToolButton(QStringLiteral("Revogar"), u"Revogar a Chave de Acesso Atual");
    kl->addWidget(new QLabel(QStringLiteral("CNPJ ou CPF")), 0, 0);
    kl->addWidget(edtDocumento, 0, 1);
    kl->addWidget(new QLabel(QString::fromUtf16(u"Usuário")), 0, 2);
    // The user edit spans columns 3 to 5, so its right edge lines up with the Revogar button in
    // the row below.
    kl->addWidget(edtUsuario, 0, 3, 1, 3);
    kl->addWidget(new QLabel(QStringLiteral("Chave")), 1, 0);
    kl->addWidget(lblChave, 1, 1, 1, 3);
    kl->addWidget(spdChave, 1, 4);
    kl->addWidget(spdLixo, 1, 5);
    kl->setColumnStretch(1, 1);
    kl->setColumnStretch(3, 1);
    body->addWidget(key);

    auto* row = new QHBoxLayout;
    auto* conf = new QGroupBox(QString::fromUtf16(u" Configurações "));
    auto* cl = new QHBoxLayout(conf);
    btnConf = ProgramButton(QString::fromUtf16(u"Sincronizações..."));
    cl->addWidget(btnConf);
    row->addWidget(conf);
    auto* mon = new QGroupBox(QStringLiteral(" Monitoraramento  "));
    auto* ml = new QHBoxLayout(mon);
    lblAgora = new QLabel;
    // A long status line is cut, never widens the window.
    lblAgora->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblAgora->setMinimumWidth(MinEditWidth);
    chbLigar = new TWkCheckBox;
    chbLigar->setText(QStringLiteral("Ligar"));
    chbLigar->SetValueForTrue("T");
    chbLigar->SetValueForFalse("F");
    ml->addWidget(lblAgora, 1);
    ml->addWidget(chbLigar);
    row->addWidget(mon, 1);
    body->addLayout(row);

    auto* local = new QGroupBox(QString::fromUtf16(u"Módulo Local ( Firebird )"));
    auto* ll = new QHBoxLayout(local);
    edtPortLocal = new TWkSpockFloat;
    edtPortLocal->SetDecimalPlaces(0);
    edtPortLocal->SetIntegerPlaces(4);
    edtPortLocal->SetUseSeparator(false);
    edtPortLocal->SetIsNull(false);
    edtPortLocal->SetAlignment(taRightJustify);
    // Wide enough for five digits plus 16 pixels for the frame.
    edtPortLocal->setFixedWidth(edtPortLocal->fontMetrics().horizontalAdvance(QStringLiteral("99999")) + 16);
    edtConLocal = new QLineEdit;
    edtConLocal->setReadOnly(true);
    edtConLocal->setMinimumWidth(MinEditWidth * 2);
    ll->addWidget(new QLabel(QStringLiteral("Porta")));
    ll->addWidget(edtPortLocal);
    ll->addWidget(edtConLocal, 1);
    body->addWidget(local);

    Pages = new TKivPageArea;
    Pages->AutoChangePages = false;
    auto* capture = new QWidget;
    auto* cv = new QVBoxLayout(capture);
    auto* cg = new QGroupBox(QString::fromUtf16(u" Pasta para captura  instantânea "));
    auto* cf = new QGridLayout(cg);
    edtFolderCaptura = new QLineEdit;
    edtFolderCaptura->setReadOnly(true);
    edtFolderCaptura->setMinimumWidth(MinEditWidth * 2);
    edtFolderRetorno = new QLineEdit;
    edtFolderRetorno->setReadOnly(true);
    edtFolderRetorno->setMinimumWidth(MinEditWidth * 2);
    SpeedButton3 = ToolButton(QStringLiteral("..."), nullptr);
    SpeedButton4 = ToolButton(QStringLiteral("..."), nullptr);
    cf->addWidget(new QLabel(QStringLiteral("Pasta captura")), 0, 0, 1, 2);
    cf->addWidget(edtFolderCaptura, 1, 0);
    cf->addWidget(SpeedButton3, 1, 1);
    cf->addWidget(new QLabel(QStringLiteral("Mover os documentos reconhecidos para esta pasta")), 2, 0, 1, 2);
    cf->addWidget(edtFolderRetorno, 3, 0);
    cf->addWidget(SpeedButton4, 3, 1);
    cf->setColumnStretch(0, 1);
    cv->addWidget(cg);
    cv->addStretch();
    Pages->addTab(capture, QString::fromUtf16(u"Captura Instantânea"));
    pnlFolders = new TWkPanel;
    auto* pv = new QVBoxLayout(pnlFolders);
    pv->setContentsMargins(0, 0, 0, 0);
    auto* scan = new QGroupBox(QStringLiteral(" Pastas para monitoramento de documentos "));
    auto* sv = new QVBoxLayout(scan);
    gridFolders = new TWkDBGrid;
    gridFolders->setObjectName(QStringLiteral("gridFolders"));
    gridFolders->SetReadOnly(true);
    gridFolders->MyRowHeight = 17;
    // Leaves room for six rows at the 17-pixel row height set just above.
    gridFolders->setMinimumHeight(6 * 17);
    auto* sb = new QHBoxLayout;
    SpeedButton2 = ToolButton(QStringLiteral("+"), u"Adicionar pasta");
    SpeedButton1 = ToolButton(QStringLiteral("-"), u"Excluir pasta");
    sb->addWidget(SpeedButton2);
    sb->addWidget(SpeedButton1);
    sb->addStretch();
    sv->addWidget(gridFolders);
    sv->addLayout(sb);
    pv->addWidget(scan);
    Pages->addTab(pnlFolders, QStringLiteral("Escanear pasta/subpastas"));
    body->addWidget(Pages, 1);
    scrBody = new TBodyScrollArea(bodyPanel);
    top->addWidget(scrBody, 1);

    // Shown only by SetUpTray, when the desktop has no notification area.
    lblTray = new QLabel;
    lblTray->setWordWrap(true);
    lblTray->hide();
    top->addWidget(lblTray);
    lblSettingsFault = new QLabel;
    lblSettingsFault->setWordWrap(true);
    // Stays hidden until ShowSettingsNotRead fills it with the note about an unusable settings
    // file.
    lblSettingsFault->setStyleSheet(QStringLiteral("color: #c00000"));
    lblSettingsFault->hide();
    top->addWidget(lblSettingsFault);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnMinimiza = ProgramButton(QStringLiteral("&Minimizar"));
    bottom->addWidget(btnMinimiza);
    top->addLayout(bottom);

    // The whole window where the screen has room for it.
    resize(SizeOnScreen(this, sizeHint()));

    WkTimer = new TWkTimer(this);
    // AgentStatus restarts this timer on each status message. When it fires and the label still
    // shows that message, WkTimerTimer puts "Hibernação" back.
    WkTimer->setInterval(StatusTimerInterval);
    WkTimer->start();

    // FOLDERS is an in-memory table: FOLDER holds a path of up to 2048 characters and SUBFOLDER
    // holds the subfolder switch. It opens empty, and LoadFolders fills it from the INI file.
    FOLDERS.Name = "FOLDERS";
    FOLDERS.FieldDefs = {{"FOLDER", ftString, 2048},
                         {"SUBFOLDER", ftBoolean},
                         {"SUBPASTAS", ftInteger, 0, fkCalculated},
                         {"ANALISADAS", ftInteger, 0, fkCalculated}};
    FOLDERS.Open();
    FOLDERS.FieldByName("FOLDER").SetDisplayLabel("Pasta");
    FOLDERS.FieldByName("SUBFOLDER").SetDisplayLabel("Monitorar subpasta");
    // The switch shows as "Sim" or "Não", and an unset value shows as an empty cell.
    FOLDERS.FieldByName("SUBFOLDER").OnGetText = [](TField& field, std::string& text, bool) {
        text = field.IsNull() ? "" : field.AsBoolean() ? "Sim" : "Não";
    };
    // The two counts are not filled: the grid shows the folder and its switch.
    FOLDERS.FieldByName("SUBPASTAS").Visible = false;
    FOLDERS.FieldByName("ANALISADAS").Visible = false;
    dsFolders.SetDataSet(&FOLDERS);
    gridFolders->SetDataSource(&dsFolders);
    gridFolders->SetColumnWidth(0, 220);
    gridFolders->SetColumnWidth(1, TitleWidth(gridFolders, "Monitorar subpasta"));
    gridFolders->setMinimumWidth(220 + TitleWidth(gridFolders, "Monitorar subpasta") + 24);
    gridFolders->Loaded();

    connect(spdFolder, &QToolButton::clicked, this, [this] { spdFolderClick(); });
    connect(spdChave, &QToolButton::clicked, this, [this] { spdChaveClick(); });
    connect(spdLixo, &QToolButton::clicked, this, [this] { spdLixoClick(); });
    connect(btnConf, &QAbstractButton::clicked, this, [this] { btnConfClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(edtPortLocal, &QLineEdit::textChanged, this, [this] { edtPortLocalChange(); });
    // Connected to toggled rather than clicked, so a setChecked made by code also reaches the
    // log's monitor switch.
    connect(chbLigar, &QAbstractButton::toggled, this, [this] { chbLigarClick(); });
    connect(WkTimer, &QTimer::timeout, this, [this] { WkTimerTimer(); });
    connect(btnMinimiza, &QAbstractButton::clicked, this, [this] { btnMinimizaClick(); });

    // WM_AGENT_STATUS and WM_AGENT_CLOSE from other programs.
    new TAgentMessages(controle_.ProgramFolder(), [this] { AgentStatus(); }, [this] { AgentClose(); },
                       controle_.Log.get(), this);

    try {
        FormCreate();
    } catch (...) {
        // The creation ends at the failing step; the logger reports it,
        // unless the program's end cut it short.
        LocalDbBusy = false;
        // Errors queued before the failure, such as settings-file or product-database problems,
        // are still shown.
        ShowPendingMessages();
        if (!controle_.Ending()) TdmErrorLog::ReportUnhandled(std::current_exception());
    }
    // Even when the creation stopped early (a missing or unusable
    // "vantor.ini", a local database that could not be prepared), the
    // window stays reachable so that the settings can be filled in.
    try {
        SetUpTray();
    } catch (...) {
        TdmErrorLog::ReportUnhandled(std::current_exception());
    }
}

TfrmMainVTD::~TfrmMainVTD() {
    if (TrayIcon) TrayIcon->hide();
    // Settings that were never loaded are not written over the file.
    if (loaded_) {
        try {
            // Caught here because an exception leaving a destructor would end the program.
            SaveSettings();
        } catch (...) {
            TdmErrorLog::ReportUnhandled(std::current_exception());
        }
    }
    // FOLDERS and dsFolders are members and are destroyed before QWidget's destructor deletes the
    // child grid, so the grid lets go of its source first.
    gridFolders->SetDataSource(nullptr);
    frmConfiguracoes.reset();
}

void TfrmMainVTD::FormCreate() {
    // A factory given in the options, when set, replaces the default one.
    frmConfiguracoes = options_.OptionsDialog ? options_.OptionsDialog(controle_, dialogs_)
                                              : OptionsDialogFactory()(controle_, dialogs_);
    // Every shown value starts empty, so a load that fails leaves nothing from an earlier state.
    // The scheduler's access key is cleared as well.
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
    // For an unusable file, the window disables the controls that would change it and stops here:
    // no local database preparation and no dispatch.
    if (!LoadSettings()) {
        LocalDbBusy = false;
        ShowSettingsNotRead();
        return;
    }
    controle_.Version = GetExeFileVersion();
    // The password that LoadSettings read into the scheduler is handed to the database module
    // before the preparation starts.
    controle_.dmFireBird->LocalFbPassword = controle_.LocalFbPassword;
    // The server's own words would not say that the password comes from
    // "vantor.ini", nor which key of it.
    controle_.dmFireBird->LoginRefusedText = [this] {
        // Runs only when a login is refused. It takes IniLock itself and rereads the file at that
        // moment.
        std::lock_guard<std::recursive_mutex> lock(controle_.IniLock);
        return LocalLoginRefusedMessage(TIniFile(controle_.IniFileName()));
    };
    // May throw. If it does, created_ stays false and DispatchQueue below is not reached; the
    // constructor's catch takes over.
    controle_.dmFireBird->PrepareLocalDatabase();
    lblVersao->setText(QStr("Versão: " + controle_.Version));
    controle_.Debug = LoadDebugSwitch();
    created_ = true;
    controle_.DispatchQueue();
}

void TfrmMainVTD::SetUpTray() {
    // When IsMonitorProgram holds, neither a tray icon nor the fallback notice is set up.
    if (controle_.IsMonitorProgram()) return;
    // When options_.TrayAvailable is set, it overrides Qt's own detection.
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
        TrayIcon->setIcon(AgentIcon());
        TrayIcon->setContextMenu(PopupMenu);
        connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            // Only a plain click (Trigger) brings the window up; the context menu handles the
            // other click.
            if (r == QSystemTrayIcon::Trigger) Configuraes1Click();
        });
        TrayIcon->show();
    } else {
        const std::string text =
            "Sem área de notificação nesta área de trabalho: a janela de configurações fica aberta.";
        lblTray->setText(QStr(text));
        lblTray->show();
        try {
            // Logging is best effort: a log that fails does not stop the window from being shown.
            controle_.Log->WriteLog(text);
        } catch (const std::exception&) {
        }
        // Shown at once, because without a tray icon nothing else would bring the window up.
        show();
    }
}

// ---- Load and save ----

bool TfrmMainVTD::SettingsFileUsable() {
    {
        // The lock covers reading and checking the file. ShowPendingMessages runs after the scope,
        // so no message box is open while IniLock is held.
        std::lock_guard<std::recursive_mutex> lock(controle_.IniLock);
        const TIniFile ini(controle_.IniFileName());
        const std::string problem = SettingsFileProblem(ini);
        if (problem.empty()) return true;
        // From here on, WriteSettings refuses every write, so the unusable file is left as it was
        // found.
        settingsNotRead_ = true;
        ReportSettingsFault(SettingsFileMessage(ini.FileName(), problem));
        settingsFault_ = SettingsFileNote(ini.FileName());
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
        // These load steps queue their problems in pendingErrors_ rather than showing them, and
        // they are displayed after the lock scope.
        CheckOcrMarkerFile(ini);
        LoadLocalFirebirdSettings(ini);
        LoadAccessKey(ini);
        LoadFolders(ini);
        LoadSyncOptions(ini);
        // The web service's address and the folder-date prefix.
        controle_.ServiceUrl = ini.ReadString(IniKeys::Vantor, IniKeys::UrlServico);
        controle_.GDrive = ini.ReadString(IniKeys::Vantor, IniKeys::GDrive);
        // Lets the destructor save the settings. It is set only after every load step above
        // returned without throwing.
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
    // The scheduler rereads its folder settings only when the file was actually written.
    if (saved) controle_.LoadFolderSettings();
}

void TfrmMainVTD::ReportSettingsFault(const std::string& text) {
    try {
        if (controle_.Log) controle_.Log->WriteLog(text);
    } catch (const std::exception&) {
    }
    // Queued under the settings-file caption, so that a later ShowPendingMessages displays it.
    pendingErrors_.emplace_back(SettingsFileCaption, text);
}

void TfrmMainVTD::ShowSettingsNotRead() {
    // As the message said: nothing was read and nothing is written, so the
    // controls that would change the file wait for the next start, and the
    // window shows no value it did not read.
    for (QWidget* w : std::initializer_list<QWidget*>{spdFolder, edtDocumento, edtUsuario, spdChave, spdLixo, btnConf,
                                                      edtPortLocal, SpeedButton1, SpeedButton2, SpeedButton3,
                                                      SpeedButton4})
        w->setEnabled(false);
    {
        // Signals are blocked so that clearing the port does not run edtPortLocalChange, which
        // would hand an empty port to the scheduler.
        const QSignalBlocker quiet(edtPortLocal);
        edtPortLocal->SetIsNull(true);
    }
    edtConLocal->clear();
    lblSettingsFault->setText(QStr(settingsFault_));
    lblSettingsFault->show();
}

bool TfrmMainVTD::WriteSettings(const std::function<void(TIniFile&)>& change) {
    if (settingsNotRead_) return false;   // a file that was not read is never written
    std::lock_guard<std::recursive_mutex> lock(controle_.IniLock);
    TIniFile ini(controle_.IniFileName());
    // Holds the changes so that UpdateFile writes them in a single pass, which is the one swap
    // that SaveSettings relies on.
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
    // A CurrentFolder given in the options takes the place of the process's working directory.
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
    // A port that is not a number shows as 3050. edtPortLocalChange then hands the scheduler the
    // edit's text, so "abc" in the file ends up as port "3050".
    edtPortLocal->SetFloatValue(StrToIntDef(port, 3050));
    edtPortLocalChange();
    const std::string folder = ini.ReadString(IniKeys::Vantor, IniKeys::LocalIni);
    std::error_code ec;
    // The product folder is opened only when its connection.ini exists. Otherwise the product
    // fields stay empty and no message is shown.
    if (!folder.empty() && fs::exists(FolderFiles::FsName(ProductConnectionIniPath(folder)), ec))
        OpenProductDatabase(folder);
}

void TfrmMainVTD::SaveLocalFirebirdSettings() {
    WriteSettings([this](TIniFile& ini) { WriteLocalFirebirdSettings(ini, productFolder_, controle_.LocalFbPort); });
}

bool TfrmMainVTD::OpenProductDatabase(const std::string& folder) {
    TProductProbe probe = ::OpenProductDatabase(FolderFiles::FsName(folder), controle_.DefaultFbPassword);
    if (!probe.Connected) {
        // Every product value is cleared so nothing from an earlier connection remains, and an
        // error is queued for display.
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
    ShowText(edtLocalConnection, QStr(folder));
    ShowText(edtCon, QStr("Conectado: " + probe.DatabaseName));
    // Written at once. IniLock is recursive, so this write also works when it is reached from
    // LoadSettings, which still holds the lock.
    SaveLocalFirebirdSettings();
    return true;
}

void TfrmMainVTD::ShowPendingMessages() {
    std::vector<std::pair<std::string, std::string>> pending;
    // The list is swapped out first, so messages queued while a box is open are kept for the next
    // call instead of changing the list being walked.
    pending.swap(pendingErrors_);
    for (const auto& [caption, text] : pending) dialogs_->Message(this, caption, text, IAgentDialogs::iconError);
}

void TfrmMainVTD::SetKeyEditsReadOnly(bool readOnly) {
    for (QLineEdit* e : {edtDocumento, edtUsuario}) {
        e->setReadOnly(readOnly);
        QPalette p = e->palette();
        // A read-only edit takes the window's button colour as its background, so it looks
        // inactive but its text can still be selected.
        p.setColor(QPalette::Base, palette().color(readOnly ? QPalette::Button : QPalette::Base));
        e->setPalette(p);
    }
}

void TfrmMainVTD::LoadAccessKey(const TIniFile& ini) {
    controle_.ChaveAcesso = ini.ReadString(IniKeys::Vantor, IniKeys::ChaveAcesso);
    lblChave->setText(QStr(controle_.ChaveAcesso));
    // With a key, the document and user come from the file and are locked, and only Revogar is
    // enabled. Without a key, all three are cleared and only Chave is enabled.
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
    // Writes what the window shows, so a key cleared by RevokeAccessKey is written as empty.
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
        // Each template's "%s" is replaced by the row number, for example 3 for the fourth folder.
        key.replace(key.find("%s"), 2, name);
        sub.replace(sub.find("%s"), 2, name);
        FOLDERS.Append();
        FOLDERS.FieldByName("FOLDER").AsString(ini.ReadString(IniKeys::Vantor, key));
        // Only "S" reads as true; any other value, or a missing one, reads as false.
        FOLDERS.FieldByName("SUBFOLDER").AsBoolean(ini.ReadString(IniKeys::Vantor, sub) == "S");
        FOLDERS.Post();
    }
    FOLDERS.EnableControls();
    pastaCaptura_ = ini.ReadString(IniKeys::Vantor, IniKeys::PastaCaptura);
    pastaRetorno_ = ini.ReadString(IniKeys::Vantor, IniKeys::PastaRetorno);
    ShowText(edtFolderCaptura, QStr(pastaCaptura_));
    ShowText(edtFolderRetorno, QStr(pastaRetorno_));
    controle_.LoadFolderSettings();
}

void TfrmMainVTD::SaveFolders() {
    {
        std::lock_guard<std::recursive_mutex> lock(controle_.IniLock);
        // IniLock is recursive, so WriteSettings and LoadFolders can take it again inside this
        // scope. When a write fails, the table is reloaded from the file, which drops the row that
        // was just added or removed.
        if (WriteSettings([this](TIniFile& ini) { WriteFolderKeys(ini); }))
            controle_.LoadFolderSettings();
        else if (!settingsNotRead_)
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
    // The list entry is the count minus one: a limit of 3 selects entry 2.
    o.InstanceIndex = n - 1;
    frmConfiguracoes->SetSyncOptions(o);
    controle_.FolderLimitCount = n;
    // Read back from the dialog because Desde is derived only there, from DesdeText.
    const TSyncOptions shown = frmConfiguracoes->SyncOptions();
    controle_.SincronizaCliente = shown.Cliente;
    controle_.SincronizaObrigacao = shown.Obrigacao;
    controle_.SincronizaImposto = shown.Imposto;
    controle_.ImpostoDesde = shown.Desde;
    controle_.UseLumetra = ReadLumetraSwitch(ini);
    controle_.TempoLimiteOcr = ReadOcrTimeLimit(ini);
    controle_.MemoriaLimiteOcr = ReadOcrMemoryLimit(ini);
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
    // An empty password counts as a cancel, and an empty key from the request stores nothing.
    if (senha.empty()) return;
    const std::string documento = Ansi(edtDocumento->text());
    const std::string usuario = Ansi(edtUsuario->text());
    const std::string chave = controle_.RequestAccessKey(documento, usuario, senha);
    if (chave.empty()) return;
    controle_.ChaveAcesso = chave;
    controle_.Documento = documento;
    controle_.Usuario = usuario;
    lblChave->setText(QStr(chave));
    // Stored right away instead of waiting for the exit; any error from this write is shown on the
    // next line.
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
        // Reloaded from the file so the edits and buttons follow what was written. If the write
        // failed, the old key comes back.
        LoadAccessKey(TIniFile(controle_.IniFileName()));
    }
    ShowPendingMessages();
}

// ---- Folders ----

std::string TfrmMainVTD::ChooseFolder() {
    const std::string fsFolder = ChosenFolder(dialogs_->ChooseFolder(this, FolderChoiceTitle));
    // Empty when the chooser was cancelled; otherwise the file-system name in the agent's
    // Windows-1252 form.
    return fsFolder.empty() ? std::string() : FolderFiles::AnsiName(fsFolder);
}

void TfrmMainVTD::spdFolderClick() {
    const std::string folder = ChooseFolder();
    std::error_code ec;
    // A folder without the product's connection.ini is ignored without a message.
    if (folder.empty() || !fs::exists(FolderFiles::FsName(ProductConnectionIniPath(folder)), ec)) return;
    OpenProductDatabase(folder);
    ShowPendingMessages();
}

void TfrmMainVTD::SpeedButton2Click() {
    const std::string folder = ChooseFolder();
    if (folder.empty()) return;
    FOLDERS.Append();
    FOLDERS.FieldByName("FOLDER").AsString(folder);
    // A new folder monitors its subfolders by default.
    FOLDERS.FieldByName("SUBFOLDER").AsBoolean(true);
    FOLDERS.Post();
    SaveFolders();
}

void TfrmMainVTD::SpeedButton1Click() {
    if (FOLDERS.IsEmpty()) return;
    const QModelIndex current = gridFolders->currentIndex();
    // Without a current grid cell, the table's active row is used.
    const int row = current.isValid() ? current.row() : FOLDERS.ActiveRow();
    if (!dialogs_->Question(this, "Confirmação", "Deseja realmente excluir esta pasta do monitoramento?")) return;
    // Record numbers count from 1, so grid row 0 is record 1.
    FOLDERS.SetRecNo(row + 1);
    FOLDERS.Delete();
    SaveFolders();
}

void TfrmMainVTD::SpeedButton3Click() {
    const std::string folder = ChooseFolder();
    if (folder.empty()) return;
    pastaCaptura_ = folder;
    ShowText(edtFolderCaptura, QStr(folder));
    SaveFolders();
    // Reading is started again so that the new capture folder takes effect at once.
    controle_.IniciarLeituraPastaCapturaInstantanea();
}

void TfrmMainVTD::SpeedButton4Click() {
    const std::string folder = ChooseFolder();
    if (folder.empty()) return;
    pastaRetorno_ = folder;
    ShowText(edtFolderRetorno, QStr(folder));
    SaveFolders();
}

// ---- Options ----

void TfrmMainVTD::btnConfClick() {
    // Puts the dialog's corner at the middle of this window's top edge, in screen coordinates.
    const QPoint topLeft = mapToGlobal(QPoint(width() / 2, 0));
    if (!frmConfiguracoes->Execute(this, topLeft)) return;
    // Cancelling changes nothing. After OK, the file is written first, then the scheduler's values
    // are set under QueueLock.
    WriteSettings([this](TIniFile& ini) { SaveSyncOptions(ini); });
    ShowPendingMessages();
    const TSyncOptions o = frmConfiguracoes->SyncOptions();
    std::lock_guard<std::recursive_mutex> lock(controle_.QueueLock);
    controle_.SincronizaCliente = o.Cliente;
    controle_.SincronizaObrigacao = o.Obrigacao;
    controle_.SincronizaImposto = o.Imposto;
    controle_.ImpostoDesde = o.Desde;
    // Turns the list entry back into a count: entry 2 means 3.
    controle_.FolderLimitCount = o.InstanceIndex + 1;
}

// ---- Port and status ----

void TfrmMainVTD::edtPortLocalChange() {
    const std::string port = Ansi(edtPortLocal->text());
    // Shows the local database address: port 3050 gives "localhost/3050:" followed by
    // Log/Data/DATA.FDB under the program folder.
    ShowText(edtConLocal, QStr("localhost/" + port + ":") + QPath(controle_.ProgramFolder() + "Log/Data/DATA.FDB"));
    controle_.SetLocalFirebirdPort(port);
}

void TfrmMainVTD::chbLigarClick() {
    if (controle_.Log) controle_.Log->SetMonitorEnabled(chbLigar->isChecked());
}

void TfrmMainVTD::AgentStatus() {
    // The status line updates only while "Ligar" is checked and a log exists.
    if (!chbLigar->isChecked() || !controle_.Log) return;
    lastStatus_ = controle_.Log->LastLine();
    lblAgora->setText(QStr(lastStatus_));
    // Restarting the timer gives the new line a full interval before it can revert.
    WkTimer->start();
}

void TfrmMainVTD::WkTimerTimer() {
    // Reverts only when no newer status arrived: a label that differs from lastStatus_ is left
    // alone.
    if (Ansi(lblAgora->text()) == lastStatus_) lblAgora->setText(QString::fromUtf16(u"Hibernação"));
}

// ---- Showing, hiding, closing ----

void TfrmMainVTD::Configuraes1Click() {
    // Restores a minimized or hidden window and brings it to the front.
    showNormal();
    MoveOnScreen(this, pos());
    raise();
    activateWindow();
}

// Shared by the Minimizar button and by a close request while closing_ is false.
void TfrmMainVTD::HideWindow() {
    // Without a notification area a hidden window could not be brought back.
    if (TrayIcon || controle_.IsMonitorProgram()) hide();
    else showMinimized();
}

void TfrmMainVTD::btnMinimizaClick() { HideWindow(); }

void TfrmMainVTD::closeEvent(QCloseEvent* event) {
    // While closing_ is false, any close request, including one from the window manager, only
    // hides the window.
    if (!closing_) {
        event->ignore();
        HideWindow();
        return;
    }
    event->accept();
}

void TfrmMainVTD::Encerrar1Click() {
    // Both flags are set before close(), so closeEvent accepts the close and the scheduler sees
    // Closing.
    closing_ = true;
    controle_.Closing = true;
    if (TrayIcon) TrayIcon->hide();
    close();
}
