#pragma once
// The questions and messages the agent's windows put to the user, behind one
// interface: the program uses Qt's dialogs, tests answer them without a
// screen. Texts are Windows-1252.
#include <memory>
#include <string>

class QWidget;

class IAgentDialogs {
public:
    enum TIcon { iconInformation, iconError, iconQuestion };
    virtual ~IAgentDialogs() = default;
    virtual void Message(QWidget* parent, const std::string& caption, const std::string& text, TIcon icon) = 0;
    // Yes and No, No as default; true for Yes.
    virtual bool Question(QWidget* parent, const std::string& caption, const std::string& text) = 0;
    // The folder browser; the empty text when cancelled. Qt's starts at the
    // computer's folder list, which cannot be chosen, and never hands back
    // the file system's root: until the user picks a folder, Enter does
    // nothing.
    virtual std::string ChooseFolder(QWidget* parent, const std::string& title) = 0;
    virtual std::string ChooseFile(QWidget* parent) = 0;
    // A masked input box; the empty text when cancelled.
    virtual std::string AskPassword(QWidget* parent, const std::string& caption, const std::string& prompt) = 0;
    // The program is ending: what is open is closed unanswered (as by
    // Escape), and from then on every call returns at once with no answer
    // (No, the empty text).
    virtual void CloseAll() {}
};

// Qt's message boxes, folder and file choosers and input box.
std::shared_ptr<IAgentDialogs> QtAgentDialogs();

// A folder choice as the windows take it: the path (file-system bytes) when
// it names an existing folder other than the file system's root, however it
// is written ("/..", "//", a link to "/"); empty otherwise. A choice that
// covered the whole disk would fingerprint and re-send every file of the
// machine.
std::string ChosenFolder(const std::string& fsPath);

// The title of every folder choice.
inline constexpr char FolderChoiceTitle[] = "Selecione a pasta dos módulos da Kivora";
