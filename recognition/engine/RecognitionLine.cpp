/*
 * Builds one TAB-separated diagnostic line from the engine's final record. Field turns tabs and
 * line breaks into blanks, a zero date prints empty, and an amount held in ten-thousandths prints
 * as a signed decimal with four places.
 */
#include "engine/RecognitionLine.h"

#include <cstdio>

#include "KivDate.h"

namespace {

std::string Field(std::string s) {
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return s;
}

std::string IsoDate(TDateTime d) { return d == 0 ? std::string() : FormatDateTime("yyyy-mm-dd", d); }

std::string Amount(Currency v) {
    const bool negative = v < 0;
    // Negating through unsigned keeps the lowest value in range; for example, -15000 gives a =
    // 15000, printed as -1.5000.
    const unsigned long long a =
        negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%llu.%04llu", negative ? "-" : "", a / 10000, a % 10000);
    return buf;
}

}  // namespace

std::string RecognitionLine(const std::string& file, const TReconhecimento& engine, long long milliseconds) {
    const TGuia& g = engine.Guia;
    // A kind number of KindCount or more prints an empty name.
    return Field(file) + "\t" + std::to_string(g.TipoGuia) + "\t" + (g.TipoGuia < KindCount ? KindNames[g.TipoGuia] : "") +
           "\t" + Field(g.Documento) + "\t" + IsoDate(g.Periodo) + "\t" + IsoDate(g.Vencimento) + "\t" +
           Amount(g.Valor) + "\t" + Field(g.Descricao) + "\t" + std::to_string(engine.TextSource) + "\t" +
           std::to_string(engine.OcrEngine) + "\t" + std::to_string(milliseconds) + "\n";
}
