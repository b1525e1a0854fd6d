/*
 * Writes a shell script that stands in for an OCR program and reads back the log of its calls;
 * tests write the script, run the engine, then compare the log lines.
 */
#include "FakeOcrProgram.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

void WriteFakeOcrProgram(const std::string& path, const std::string& callsFile, const std::string& body) {
    std::ofstream f(path);
    // The first line of the script appends one log line per run, so the calls file grows across
    // runs until the test clears it.
    f << "#!/bin/sh\n"
      << "{ printf 'CALL'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; printf ' OMP=%s\\n' "
         "\"$OMP_THREAD_LIMIT\"; } >> '"
      << callsFile << "'\n"
      << "OUT=''; prev=''; last=''; ROTATED=no\n"
      << "for a in \"$@\"; do\n"
      << "  [ \"$prev\" = '-txt' ] && OUT=\"$a\"\n"
      << "  [ \"$a\" = '-rotate' ] && ROTATED=yes\n"
      << "  prev=\"$a\"; last=\"$a\"\n"
      << "done\n"
      << "[ -z \"$OUT\" ] && OUT=\"$last\"\n"
      << body << "\n";
    f.close();
    chmod(path.c_str(), 0755);
}

// An absent or unreadable calls file leaves the stream failed, so no lines are read and the result
// is empty.
std::vector<std::string> FakeOcrCalls(const std::string& callsFile) {
    std::vector<std::string> calls;
    std::ifstream in(callsFile);
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
}
