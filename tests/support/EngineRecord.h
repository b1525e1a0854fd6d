#pragma once
// A generated document through the whole engine, and the checks of the record
// it gives: shared by the tests that run text-layer PDFs end to end. Header
// only, as the support library sits below recognition.
#include "engine/Reconhecimento.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// yyyy-mm-dd, empty for no date.
inline std::string IsoDate(TDateTime d) { return d == 0 ? std::string() : FormatDateTime("yyyy-mm-dd", d); }

// What a case expects of the record; the optional fields are compared only
// when given.
struct TExpectedRecord {
    int Kind = 0;
    std::string Documento;
    std::string Periodo;     // yyyy-mm-dd, empty when none
    std::optional<std::string> Descricao;   // the whole parameter list
    std::optional<std::string> Identificacao;
    std::optional<std::string> Vencimento;   // yyyy-mm-dd
    std::optional<int64_t> Valor;            // as the record holds it
};

// Runs the engine on file with the options (and the lock, when given), as the
// agent does, and checks its record against expected and that the complete
// text layer started no OCR program.
inline void ExpectRecordFromTextLayer(const std::string& file, TRecognitionOptions options,
                                      const TExpectedRecord& expected, std::mutex* lock = nullptr) {
    TReconhecimento e(file);
    e.SetOptions(options);
    e.Lock = lock;
    e.Execute();
    if (expected.Kind >= 0 && expected.Kind < static_cast<int>(e.Scores.size()))
        EXPECT_EQ(e.Guia.TipoGuia, expected.Kind)
            << "score " << e.Scores[expected.Kind] << " against " << e.Scores[e.Guia.TipoGuia];
    else
        EXPECT_EQ(e.Guia.TipoGuia, expected.Kind);
    EXPECT_EQ(e.Guia.Documento, expected.Documento);
    if (expected.Identificacao) EXPECT_EQ(e.Guia.Identificacao, *expected.Identificacao);
    EXPECT_EQ(IsoDate(e.Guia.Periodo), expected.Periodo);
    if (expected.Vencimento) EXPECT_EQ(IsoDate(e.Guia.Vencimento), *expected.Vencimento);
    if (expected.Valor) EXPECT_EQ(e.Guia.Valor, *expected.Valor);
    if (expected.Descricao) EXPECT_EQ(e.Guia.Descricao, *expected.Descricao);
    EXPECT_EQ(e.OcrEngine, 0) << "a complete text layer runs no OCR";
}
