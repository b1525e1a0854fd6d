// Placeholders for the parse routines not built yet: each gives the cleared
// record. A kind's real routine replaces its line here.
#include "parsers/ParseRoutines.h"

#include <set>

namespace {
void Placeholder(TGuia& guia) { ClearGuia(guia); }
std::set<int>& Stubs() { static std::set<int> s; return s; }
struct TStubMark { explicit TStubMark(int k) { Stubs().insert(k); } };
}  // namespace

#define WK_PARSE_STUB(kind, name) \
    static TStubMark stub##kind(kind); \
    void name(TReconhecimento&, const std::string&, TGuia& guia) { Placeholder(guia); }

WK_PARSE_STUB(7, ParseICMSSaoPaulo)
WK_PARSE_STUB(8, ParseICMSMinasGerais)
WK_PARSE_STUB(9, ParseICMSRioDeJaneiro)
WK_PARSE_STUB(10, ParseICMSRoraima)
WK_PARSE_STUB(11, ParseICMSPiaui)
WK_PARSE_STUB(12, ParseICMSMaranhao)
WK_PARSE_STUB(13, ParseICMSMatoGrosso)
WK_PARSE_STUB(14, ParseICMSParana)
WK_PARSE_STUB(15, ParseICMSEspiritoSanto)
WK_PARSE_STUB(20, ParseBoleto)
WK_PARSE_STUB(21, ParseDARFPrevidenciario)
WK_PARSE_STUB(22, ParseICMSBahia)
WK_PARSE_STUB(23, ParseDARFDomestica)
WK_PARSE_STUB(24, ParseGNRE)
WK_PARSE_STUB(50, ParseSEFIP)

bool IsParseStub(uint8_t kind) { return Stubs().count(kind) > 0; }
