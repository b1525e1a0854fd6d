#pragma once
// A parse routine's case on a synthetic page text, and the check of the
// record it gives: shared by the parser tables. Header only, as the support
// library sits below recognition.
#include "engine/Reconhecimento.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

struct ParseCase {
    const char* name;
    uint8_t kind;
    const char* text;
    const char* documento;
    const char* periodo;   // dd/mm/yyyy, "" for 0
    const char* descricao;
};

// dd/mm/yyyy, empty for no date.
inline std::string DateText(TDateTime d) { return d == 0 ? std::string() : FormatDateTime("dd/mm/yyyy", d); }

// The record the case's routine gave: its kind, taxpayer, period and
// parameters as the case says, and the fields a routine never fills cleared.
inline void ExpectParsedAs(const ParseCase& c, const TGuia& g) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(g.TipoGuia, c.kind);
    EXPECT_EQ(g.Documento, c.documento);
    EXPECT_EQ(DateText(g.Periodo), c.periodo);
    EXPECT_EQ(g.Descricao, c.descricao);
    EXPECT_TRUE(g.Identificacao.empty());
    EXPECT_EQ(g.Valor, 0);
    EXPECT_EQ(g.Vencimento, 0);
}
