/*
 * Implements the dialog interface with Qt's boxes and choosers, plus the check that turns a picked
 * path into an accepted folder. One closed flag, set by CloseAll, makes every later call return
 * its empty answer without showing anything. The folder chooser uses ChosenFolder both to refuse
 * acceptance and to produce its result, so the caller only receives a checked path.
 */
#include "AgentDialogs.h"

#include "AgentQt.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

#include <filesystem>

namespace fs = std::filesystem;

std::string ChosenFolder(const std::string& fsPath) {
    std::error_code ec;
    // An empty path, one that is no folder, or an error while checking it gives the empty text.
    if (fsPath.empty() || !fs::is_directory(fsPath, ec)) return "";
    // canonical resolves links, ".." and repeated slashes, so "/..", "//" and a link to "/" all
    // compare equal to the root; the path is returned as written, not resolved.
    const fs::path real = fs::canonical(fsPath, ec);
    if (ec || real == real.root_path()) return "";
    return fsPath;
}

namespace {

// Qt's own folder browser (never the desktop's, whose choices this one
// could not check), opened at the computer's folder list. Its "Escolher"
// (and Enter) does nothing while the choice is no folder (the list itself)
// or the file system's root.
class TFolderChooser : public QFileDialog {
public:
    TFolderChooser(QWidget* parent, const QString& title) : QFileDialog(parent, title) {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly, true);
        setOption(QFileDialog::DontUseNativeDialog, true);
        setDirectoryUrl(QUrl(QStringLiteral("file:")));
    }
    std::string Chosen() const {
        const QStringList files = selectedFiles();
        // Anything but exactly one selection gives the empty text, e.g. nothing selected while the
        // computer's list is shown.
        return files.size() == 1 ? ChosenFolder(FsPath(files.first())) : std::string();
    }
    void accept() override {
        // Not calling the base keeps the dialog open, so the accept button and Enter do nothing
        // until the selection passes the check.
        if (!Chosen().empty()) QFileDialog::accept();
    }
};

class TQtAgentDialogs : public IAgentDialogs {
public:
    void Message(QWidget* parent, const std::string& caption, const std::string& text, TIcon icon) override {
        if (closed_) return;
        // The question icon maps to Question and the error icon to Critical; any other value shows
        // Information.
        QMessageBox box(icon == iconError ? QMessageBox::Critical
                        : icon == iconQuestion ? QMessageBox::Question
                                               : QMessageBox::Information,
                        QStr(caption), QStr(text), QMessageBox::Ok, parent);
        box.exec();
    }
    bool Question(QWidget* parent, const std::string& caption, const std::string& text) override {
        if (closed_) return false;
        return QMessageBox::question(parent, QStr(caption), QStr(text), QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
    std::string ChooseFolder(QWidget* parent, const std::string& title) override {
        if (closed_) return {};
        TFolderChooser chooser(parent, QStr(title));
        return chooser.exec() == QDialog::Accepted ? chooser.Chosen() : std::string();
    }
    std::string ChooseFile(QWidget* parent) override {
        return closed_ ? std::string() : FsPath(QFileDialog::getOpenFileName(parent));
    }
    std::string AskPassword(QWidget* parent, const std::string& caption, const std::string& prompt) override {
        if (closed_) return {};
        bool ok = false;
        QString text = QInputDialog::getText(parent, QStr(caption), QStr(prompt), QLineEdit::Password, QString(), &ok);
        return ok ? Ansi(text) : std::string();
    }
    void CloseAll() override {
        closed_ = true;
        // Every modal window, innermost first: boxes, choosers and the
        // options dialog, each as its Escape would (bounded, should one
        // refuse to close).
        for (int i = 0; i < 32; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) break;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    }

private:
    bool closed_ = false;
};

}  // namespace

std::shared_ptr<IAgentDialogs> QtAgentDialogs() { return std::make_shared<TQtAgentDialogs>(); }
