#pragma once
// The settings window ("Configurações"). At its creation it loads the
// agent's settings from "vantor.ini" into the scheduler (under the INI lock)
// and prepares the local database; when it is destroyed (the program ends)
// it saves them. It lives behind a notification-area icon unless the program
// is the monitor program ("MonitorVTD"); where the desktop has no
// notification area, it stays on the screen instead of hiding.
//
// Message boxes are never shown while a lock is held: what the loading
// steps report is shown once the INI lock is released.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMenu>

#include "KivDatabase.h"
#include "OptionsDialog.h"
#include "buttons/WkButtons.h"
#include "grid/WkDBGrid.h"
#include "label/WkLabel.h"
#include "other/WkOther.h"
#include "spock/WkSpockFloat.h"

class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QSystemTrayIcon;
class QToolButton;
class TIniFile;
class TdmControle;
class TKivPageArea;
class TWkButton;
class TWkCheckBox;
class TWkDBGrid;
class TWkImage;
class TWkLabel;
class TWkPanel;
class TWkSpockFloat;
class TWkTimer;
class IAgentDialogs;

struct TMainWindowOptions {
    TOptionsDialogFactory OptionsDialog;     // empty = TfrmConfiguracoes
    std::optional<bool> TrayAvailable;       // empty = ask the desktop
    std::string CurrentFolder;               // where the OCR marker file is looked for; empty = the working folder
};

class TfrmMainVTD : public QWidget {
public:
    static constexpr int StatusTimerInterval = 60000;

    TfrmMainVTD(TdmControle& controle, std::shared_ptr<IAgentDialogs> dialogs, TMainWindowOptions options = {},
                QWidget* parent = nullptr);
    // Deactivates the tray icon, saves the settings (when they were loaded)
    // and frees the options dialog.
    ~TfrmMainVTD() override;

    // Controls.
    TWkPanel* pnlTopo = nullptr;               // header: picture, title, version
    TWkImage* imgLogo = nullptr;
    TWkLabel* lblTitulo = nullptr;
    QLabel* lblVersao = nullptr;
    QLineEdit* edtLocalConnection = nullptr;   // the other products' folder
    QToolButton* spdFolder = nullptr;
    QLineEdit* edtCon = nullptr;               // "Conectado: " + connection
    QLineEdit* edtDocumento = nullptr;
    QLineEdit* edtUsuario = nullptr;
    QLabel* lblChave = nullptr;
    QToolButton* spdChave = nullptr;
    QToolButton* spdLixo = nullptr;
    TWkButton* btnConf = nullptr;
    QLabel* lblAgora = nullptr;
    TWkCheckBox* chbLigar = nullptr;
    TWkSpockFloat* edtPortLocal = nullptr;
    QLineEdit* edtConLocal = nullptr;
    QLineEdit* edtFolderCaptura = nullptr;
    QLineEdit* edtFolderRetorno = nullptr;
    QToolButton* SpeedButton3 = nullptr;       // capture folder "..."
    QToolButton* SpeedButton4 = nullptr;       // return folder "..."
    QScrollArea* scrBody = nullptr;            // the groups and pages, between header and notes
    TKivPageArea* Pages = nullptr;
    TWkPanel* pnlFolders = nullptr;            // holds the folder grid on the second page
    TWkDBGrid* gridFolders = nullptr;
    QToolButton* SpeedButton2 = nullptr;       // "+": add a monitored folder
    QToolButton* SpeedButton1 = nullptr;       // "-": remove the current one
    TWkButton* btnMinimiza = nullptr;
    QLabel* lblTray = nullptr;                 // says so when there is no notification area
    QLabel* lblSettingsFault = nullptr;        // says so when "vantor.ini" could not be read
    QSystemTrayIcon* TrayIcon = nullptr;       // none for the monitor program or without a notification area
    QMenu* PopupMenu = nullptr;
    TWkTimer* WkTimer = nullptr;

    TKivMemoryData FOLDERS;                    // FOLDER, SUBFOLDER, SUBPASTAS, ANALISADAS
    TDataSource dsFolders;
    std::unique_ptr<IOptionsDialog> frmConfiguracoes;

    bool Closing() const { return closing_; }
    bool Debug() const { return debug_; }
    // The creation's steps ran to the end.
    bool Created() const { return created_; }
    bool HasTray() const { return TrayIcon != nullptr; }

    // False when "vantor.ini" cannot be used: that was said (message box and
    // log) and nothing was read; nothing is written to it either, at exit or
    // from the window, whose controls that would change it are disabled.
    bool LoadSettings();
    // One write of every setting (under the INI lock).
    void SaveSettings();
    void LoadAccessKey(const TIniFile& ini);
    void SaveAccessKey(TIniFile& ini);
    void LoadFolders(const TIniFile& ini);
    void SaveFolders();
    void LoadSyncOptions(const TIniFile& ini);
    void SaveSyncOptions(TIniFile& ini);
    void LoadLocalFirebirdSettings(const TIniFile& ini);
    void SaveLocalFirebirdSettings();
    bool OpenProductDatabase(const std::string& folder);
    void CheckOcrMarkerFile(TIniFile& ini);
    bool LoadDebugSwitch();
    void GetAccessKey();
    void RevokeAccessKey();

    void spdFolderClick();
    void spdChaveClick() { GetAccessKey(); }
    void spdLixoClick();
    void btnConfClick();
    void SpeedButton1Click();   // remove the current monitored folder
    void SpeedButton2Click();   // add a monitored folder
    void SpeedButton3Click();   // capture folder
    void SpeedButton4Click();   // return folder
    void edtPortLocalChange();
    void chbLigarClick();
    void WkTimerTimer();
    void Configuraes1Click();   // tray menu "Configurações..."
    void Encerrar1Click();      // tray menu "Sair"
    void btnMinimizaClick();
    // The status message: with "Ligar" ticked, shows the log centre's last
    // monitor line and restarts the status timer.
    void AgentStatus();
    // The close message: sets the closing flag, removes the tray icon, closes.
    void AgentClose() { Encerrar1Click(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    // The notification-area icon and its menu (none for the monitor
    // program); without a notification area the window shows itself.
    void SetUpTray();
    void HideWindow();
    void ShowPendingMessages();
    // False, after saying why, when "vantor.ini" cannot hold the settings.
    bool SettingsFileUsable();
    void ShowSettingsNotRead();
    // A settings-file fault: logged now, told to the user with the pending messages.
    void ReportSettingsFault(const std::string& text);
    // One change of "vantor.ini" under the INI lock, written in one swap; false
    // when it could not be written (a read-only file, a full disk): the fault is
    // reported and the file stays as it was.
    bool WriteSettings(const std::function<void(TIniFile&)>& change);
    void WriteFolderKeys(TIniFile& ini);
    void SetKeyEditsReadOnly(bool readOnly);
    std::string ChooseFolder();

    TdmControle& controle_;
    std::shared_ptr<IAgentDialogs> dialogs_;
    TMainWindowOptions options_;
    bool closing_ = false;
    bool debug_ = false;
    bool created_ = false;
    bool loaded_ = false;
    bool settingsNotRead_ = false;   // "vantor.ini" could not be used: never written
    std::string settingsFault_;
    std::string productFolder_;
    std::string lastStatus_;
    std::string pastaCaptura_;
    std::string pastaRetorno_;
    std::vector<std::pair<std::string, std::string>> pendingErrors_;   // caption, text
};
