#pragma once
// Dialog answers for the agent's windows without a screen, and a private
// program folder.
#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

#include "AgentDialogs.h"
#include "AgentProgram.h"

class TFakeDialogs : public IAgentDialogs {
public:
    struct TShown {
        std::string Caption, Text;
    };
    std::vector<TShown> Messages;
    std::vector<std::string> Questions;
    bool Answer = true;
    std::string Folder, File, Password;

    void Message(QWidget*, const std::string& caption, const std::string& text, TIcon) override {
        Messages.push_back({caption, text});
    }
    bool Question(QWidget*, const std::string&, const std::string& text) override {
        Questions.push_back(text);
        return Answer;
    }
    std::string ChooseFolder(QWidget*, const std::string&) override { return Folder; }
    std::string ChooseFile(QWidget*) override { return File; }
    std::string AskPassword(QWidget*, const std::string&, const std::string&) override { return Password; }
};

// A program started as the tests start it: from folder, placing no tools,
// its dialogs answered by `dialogs`.
inline TAgentProgramOptions TestProgramOptions(const std::string& folder, std::shared_ptr<IAgentDialogs> dialogs,
                                               bool tray = true, const std::string& exeName = "vantor-agent") {
    TAgentProgramOptions o;
    o.ProgramFolder = folder;
    o.ProgramFileName = exeName;
    o.PlaceTools = false;
    o.Dialogs = std::move(dialogs);
    o.MainWindow.TrayAvailable = tray;
    o.MainWindow.CurrentFolder = folder;
    return o;
}

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the main thread's queued work until done() or about 5 s have passed.
template <class F>
bool ProcessUntil(F done) {
    for (int i = 0; i < 500 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}
