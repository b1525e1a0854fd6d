#include "AgentDialogs.h"

#include "AgentQt.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {

class TQtAgentDialogs : public IAgentDialogs {
public:
    void Message(QWidget* parent, const std::string& caption, const std::string& text, TIcon icon) override {
        QMessageBox box(icon == iconError ? QMessageBox::Critical
                        : icon == iconQuestion ? QMessageBox::Question
                                               : QMessageBox::Information,
                        QStr(caption), QStr(text), QMessageBox::Ok, parent);
        box.exec();
    }
    bool Question(QWidget* parent, const std::string& caption, const std::string& text) override {
        return QMessageBox::question(parent, QStr(caption), QStr(text), QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
    std::string ChooseFolder(QWidget* parent, const std::string& title) override {
        // Starts at the top of the file system, as the computer's folder list.
        return FsPath(QFileDialog::getExistingDirectory(parent, QStr(title), QStringLiteral("/")));
    }
    std::string ChooseFile(QWidget* parent) override { return FsPath(QFileDialog::getOpenFileName(parent)); }
    std::string AskPassword(QWidget* parent, const std::string& caption, const std::string& prompt) override {
        bool ok = false;
        QString text = QInputDialog::getText(parent, QStr(caption), QStr(prompt), QLineEdit::Password, QString(), &ok);
        return ok ? Ansi(text) : std::string();
    }
};

}  // namespace

std::shared_ptr<IAgentDialogs> QtAgentDialogs() { return std::make_shared<TQtAgentDialogs>(); }
