#pragma once
// What the settings window needs of the options dialog ("Sincronizações..."):
// it loads the dialog's synchronisation controls from the INI file, shows
// it modally, reads them back when it was closed with OK, and the monitor
// window's "Reanalisar pasta" clicks its folder re-analysis.
//
// The dialog plugs in through TOptionsDialogFactory (tests give their own).

#include <functional>
#include <memory>
#include <string>

#include "KivDate.h"

class QPoint;
class QWidget;
class TdmControle;
class IAgentDialogs;

struct TSyncOptions {
    bool Cliente = false;        // "Sincronizar Cadastro"
    bool Obrigacao = false;
    bool Imposto = false;
    std::string DesdeText;       // the start date edit's text (dd/mm/yyyy)
    TDateTime Desde = 0;         // its date (0 when the text is no date)
    int InstanceIndex = 1;       // selected entry of the instance list: count - 1
};

class IOptionsDialog {
public:
    virtual ~IOptionsDialog() = default;
    // The controls (InstanceIndex selects the list entry; Desde is derived
    // from DesdeText by the dialog).
    virtual void SetSyncOptions(const TSyncOptions& options) = 0;
    virtual TSyncOptions SyncOptions() const = 0;
    // Shows the dialog modally with its top-left corner at topLeft (screen
    // coordinates); true when it was closed with its OK button.
    virtual bool Execute(QWidget* owner, const QPoint& topLeft) = 0;
    // Its "Reanalisar pasta..." button.
    virtual void ReanalyseFolderClick() = 0;
};

// Called first thing when the settings window is created.
using TOptionsDialogFactory =
    std::function<std::unique_ptr<IOptionsDialog>(TdmControle& controle, std::shared_ptr<IAgentDialogs> dialogs)>;
