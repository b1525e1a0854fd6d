#pragma once
// Puts the OCR programs and their trained data next to the program when
// they are missing: "pdf2txtocr", "tessdata/por.traineddata",
// "tessdata/eng.traineddata" (the digits read again, tools/ocr) and
// "Lumetra", in that order; the programs take their data from that folder. Each is copied under a temporary name and renamed, so a
// half-written tool is never taken as placed. A tool that cannot be placed
// is reported and skipped: placement never raises.
#include <functional>
#include <string>
#include <vector>

struct TToolSource {
    std::string Target;       // relative to the program folder ("tessdata/por.traineddata")
    std::string Source;       // full path of the file to copy; empty = none found
    bool Executable = false;  // placed with execute permission
};

// The four tools: the programs from toolFolder, the trained data from the
// system's tesseract data.
std::vector<TToolSource> DefaultToolSources(const std::string& toolFolder);
// The folder holding the OCR programs: the running program's folder when it
// has them, else the build's tool folder.
std::string DefaultToolFolder();
// The system's trained data of the language ("por.traineddata"), or empty.
std::string SystemTrainedData(const std::string& language = "por");

// Places every missing tool; returns the number placed. Each failure goes
// to the report callback (may be empty).
int PlaceTools(const std::string& programFolder, const std::vector<TToolSource>& tools,
               const std::function<void(const std::string&)>& report = {});
