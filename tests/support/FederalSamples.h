#pragma once
// A set of generated text-layer PDFs of the sixteen federal declarations and
// receipts, each with the kind, taxpayer number and period that recognition
// must find in it. Shared by the parser tests, the diagnostic-command test
// and the recognition benchmark.
#include <string>
#include <vector>

#include "TestPdf.h"

struct TFederalSample {
    int Kind = 0;
    std::string Name;                  // file name without ".pdf"
    std::vector<TTestPdfPage> Pages;
    std::string Documento;             // as the record holds it
    std::string Periodo;               // yyyy-mm-dd
    std::string Descricao;             // the whole parameter list
};

const std::vector<TFederalSample>& FederalSamples();

// Writes every sample into folder as Name + ".pdf"; the paths in the order of
// FederalSamples().
std::vector<std::string> WriteFederalSamples(const std::string& folder);
