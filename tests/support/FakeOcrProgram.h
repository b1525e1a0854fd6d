#pragma once
// Stand-ins for the OCR programs: a shell script that appends each call's
// arguments and its OMP_THREAD_LIMIT to a calls file, finds the output file
// it was given (after "-txt" for Lumetra, else the last argument) and then
// runs `body`, with $OUT set to that file and $ROTATED to "yes" when it was
// asked to read the page turned, else "no".
#include <string>
#include <vector>

void WriteFakeOcrProgram(const std::string& path, const std::string& callsFile, const std::string& body);

// The calls file's lines ("CALL [arg] [arg] ... OMP=n"); none when missing.
std::vector<std::string> FakeOcrCalls(const std::string& callsFile);
