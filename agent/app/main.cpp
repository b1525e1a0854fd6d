// vantor-agent: the capture and synchronisation agent with its windows.
#include "AgentProgram.h"

int main(int argc, char** argv) {
    TAgentProgram::CatchTerminationSignals();
    TAgentApplication app(argc, argv);
    TAgentProgram program;
    return program.Run();
}
