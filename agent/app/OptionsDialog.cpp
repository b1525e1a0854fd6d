/*
 * Implements the concrete options dialog behind IOptionsDialog, together with the job that
 * re-analyses a folder. The constructor builds three synchronisation check boxes, a masked date
 * edit, a disabled instance-count list and a re-analysis button. SetSyncOptions and SyncOptions
 * move a TSyncOptions into and out of those controls, and Execute runs the dialog modally. The
 * re-analysis button asks for a folder and passes it to StartFolderReanalysisTask, which queues a
 * job on the scheduler that builds its own export module for each run.
 */
#include "OptionsDialog.h"

#include "AgentDialogs.h"
#include "AgentLook.h"
#include "AgentQt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "control/dmControle.h"
#include "folder/ExportFolder.h"
#include "folder/FolderFiles.h"

// The lambda captures the context by value, so the module built inside the job depends only on
// that copy. The folder name is converted to the agent's Windows-1252 form before it is queued.
void StartFolderReanalysisTask(TdmControle& controle, const std::string& fsFolder) {
    // What the thread needs is taken here, on the main thread.
    const TExportContext context = controle.ModuleContext();
    controle.StartFolderReanalysis(FolderFiles::AnsiName(fsFolder), [context](const std::string& folder) {
        TdmExportFolder module(context);
        module.ReanalyseFolder(folder);
    });
}

TBasicOptionsDialog::TBasicOptionsDialog(TdmControle& controle, std::shared_ptr<IAgentDialogs> dialogs)
    : controle_(controle), dialogs_(std::move(dialogs)) {
    setWindowTitle(QString::fromUtf16(u"Vantor Desktop - Configurações"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cliente_ = new QCheckBox(QStringLiteral("Sincronizar Cadastro"));
    obrigacao_ = new QCheckBox(QString::fromUtf16(u"Sincronizar Obrigações"));
    imposto_ = new QCheckBox(QStringLiteral("Sincronizar Impostos"));
    desde_ = new QLineEdit;
    desde_->setInputMask(QStringLiteral("99/99/9999"));
    instances_ = new QComboBox;
    // The entries read 1 to 10, so an entry's index is its count minus one: index 1 shows 2.
    for (int n = 1; n <= 10; ++n) instances_->addItem(QString::number(n));
    instances_->setEnabled(false);   // shows the configured count only
    form->addRow(cliente_);
    form->addRow(obrigacao_);
    form->addRow(imposto_);
    form->addRow(QStringLiteral("Desde"), desde_);
    form->addRow(QString::fromUtf16(u"Instâncias de leitura"), instances_);
    top->addLayout(form);
    auto* reanalyse = new QPushButton(QStringLiteral("Reanalisar pasta..."));
    top->addWidget(reanalyse);
    connect(reanalyse, &QPushButton::clicked, this, [this] { ReanalyseFolderClick(); });
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(box);
}

void TBasicOptionsDialog::SetSyncOptions(const TSyncOptions& o) {
    cliente_->setChecked(o.Cliente);
    obrigacao_->setChecked(o.Obrigacao);
    imposto_->setChecked(o.Imposto);
    desde_->setText(QStr(o.DesdeText));
    // An index outside 0..9 falls back to entry 1, which is the count 2. For example, a configured
    // count of 15 gives index 14, and the list shows 2.
    instances_->setCurrentIndex(o.InstanceIndex >= 0 && o.InstanceIndex < 10 ? o.InstanceIndex : 1);
}

TSyncOptions TBasicOptionsDialog::SyncOptions() const {
    TSyncOptions o;
    o.Cliente = cliente_->isChecked();
    o.Obrigacao = obrigacao_->isChecked();
    o.Imposto = imposto_->isChecked();
    o.DesdeText = Ansi(desde_->text());
    // An empty masked edit reads back as its bare separators "//", and that is treated as no text
    // at all.
    if (o.DesdeText == "//") o.DesdeText.clear();
    // A text that is not a date leaves Desde at 0.
    if (!TryStrToDate(o.DesdeText, o.Desde)) o.Desde = 0;
    // The value is read back from the disabled list, so it is the index that SetSyncOptions
    // settled on after the clamp above.
    o.InstanceIndex = instances_->currentIndex();
    return o;
}

bool TBasicOptionsDialog::Execute(QWidget* owner, const QPoint& topLeft) {
    MoveOnScreen(this, topLeft);
    return exec() == QDialog::Accepted;
}

void TBasicOptionsDialog::ReanalyseFolderClick() {
    const std::string folder = dialogs_->ChooseFolder(this, FolderChoiceTitle);
    std::error_code ec;
    // A cancelled chooser (empty name) or a choice that is not an existing directory does nothing.
    // The error code keeps is_directory from throwing.
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return;
    StartFolderReanalysisTask(controle_, folder);
}
