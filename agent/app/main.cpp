// vantor-agent: the capture and synchronisation agent with its windows.
#include "AgentProgram.h"
#include "options/frmConfiguracoes.h"

int main(int argc, char** argv) {
    TAgentProgram::CatchTerminationSignals();
    TAgentApplication app(argc, argv);
    TAgentProgramOptions options;
    options.MainWindow.OptionsDialog = OptionsDialogFactory();
    TAgentProgram program(options);
    return program.Run();
}
