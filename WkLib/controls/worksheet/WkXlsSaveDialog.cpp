/*
 * Supplies the Qt dialogs behind the save handler. It also keeps one replaceable set of prompts,
 * gPrompts, which SaveAsXlsWithDialogs uses instead of the dialogs whenever its AskFileName is
 * set.
 */
#include "worksheet/WkXlsSaveDialog.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include "common/WkCommon.h"

namespace {
TXlsSavePrompts gPrompts;

QString DisplayName(const std::string& fileName) { return QFile::decodeName(QByteArray::fromStdString(fileName)); }
}  // namespace

TXlsSavePrompts XlsDialogPrompts() {
    TXlsSavePrompts p;
    p.AskFileName = [](std::string& fileName) {
        // Owned by nothing, as the export may come from any window.
        QFileDialog dlg(nullptr);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilter(QtStr(kXlsFilter));
        // The question comes from our own handler, with our own text.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
        // QFile::encodeName turns the chosen name into the bytes the file system uses for it.
        fileName = QFile::encodeName(dlg.selectedFiles().first()).toStdString();
        return true;
    };
    p.ConfirmOverwrite = [](const std::string& fileName) {
        QMessageBox box(QMessageBox::Warning, QtStr(kXlsOverwriteCaption),
                        QtStr(XlsOverwriteQuestion(AnsiStr(DisplayName(fileName)))),
                        QMessageBox::Yes | QMessageBox::No);
        // No is the default button, so pressing Enter never replaces a file.
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    return p;
}

TXlsSavePrompts SetXlsSavePrompts(TXlsSavePrompts prompts) {
    TXlsSavePrompts old = std::move(gPrompts);
    gPrompts = std::move(prompts);
    return old;
}

bool SaveAsXlsWithDialogs(const std::function<bool(const std::string&)>& exporter) {
    // Only AskFileName decides: a set holding just ConfirmOverwrite falls back to the dialogs for
    // both questions.
    return RunXlsSaveHandler(gPrompts.AskFileName ? gPrompts : XlsDialogPrompts(), exporter);
}
