#include "AgentDialogs.h"

#include "AgentQt.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {

class TQtAgentDialogs : public IAgentDialogs {
public:
    void Message(QWidget* parent, const std::string& caption, const std::string& text, TIcon icon) override {
        if (closed_) return;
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
        // Starts at the top of the file system, as the computer's folder list.
        return FsPath(QFileDialog::getExistingDirectory(parent, QStr(title), QStringLiteral("/")));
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
