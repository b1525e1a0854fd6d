#pragma once
// The recognition record, the kind vocabulary and the small shared routines
// of the recognition code. Everything here is constant data or stateless.
#include "KivDate.h"
#include "KivTypes.h"   // Currency: ten-thousandths in a signed 64-bit integer

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The result of one recognition run. A plain value: copies are independent,
// except Conteudo, which copies share.
struct TGuia {
    uint8_t TipoGuia = 0;          // index into KindNames; 0 = nothing recognised
    std::string Documento;         // taxpayer number as found (punctuation kept)
    std::string Identificacao;     // second identifier of a payment guide
    std::string CodigoPagamento;   // payment code of kind 1
    TDateTime Periodo = 0;         // period (usually the month's last day); 0 = none
    TDateTime Vencimento = 0;      // due date; 0 = none
    Currency Valor = 0;            // amount in ten-thousandths; 0 for declarations
    std::string Descricao;         // parameter list NAME=VALUE;NAME=VALUE;
    std::string Texto;             // the text analysed, with supplementary text
    std::string TextoOCR;          // the OCR text of the run
    // Never touched by recognition: the agent attaches the file's bytes to its own copy.
    std::shared_ptr<std::string> Conteudo;
};

constexpr int KindCount = 75;
// Kind names by TipoGuia: 1-25 payment guides, 26-73 declarations, receipts
// and returns; 0 and 74 are both "Nenhum".
extern const char* const KindNames[KindCount];
extern const char* const MonthAbbrevs[12];     // "JAN" "FEV" ... "DEZ"
extern const char* const MonthAbbrevsEn[12];   // "JAN" "FEB" ... "DEC"
extern const char* const StateNames[27];       // "ACRE" ... "TOCANTINS" (Windows-1252, upper case)
extern const char* const StateCodes[27];       // "AC" ... "TO", same order

// Clears every field but Conteudo.
void ClearGuia(TGuia& g);
bool IsGuia(uint8_t kind);         // 1..25
bool IsDeclaracao(uint8_t kind);   // 26..73

// Value of entry `name` in a NAME=VALUE;... list (read as one INI section:
// names without regard to case, first entry wins, name and value trimmed);
// empty when absent.
std::string GetParamValue(std::string_view list, std::string_view name);
// True when s is empty or all "0".
bool IsZeroOrEmpty(std::string_view s);

// Linux has no short (8.3) names: the path as given.
std::string ShortPathName(std::string_view path);
// Whether the runtime libraries of the second OCR program (tesseract and
// poppler's C++ library) can be loaded on this machine.
bool HasVCRuntime140();
