// Placeholders for the parse routines not built yet: each gives the cleared
// record. A kind's real routine replaces its line here.
#include "parsers/ParseRoutines.h"

#include <set>

namespace {
[[maybe_unused]] void Placeholder(TGuia& guia) { ClearGuia(guia); }
std::set<int>& Stubs() { static std::set<int> s; return s; }
struct TStubMark { explicit TStubMark(int k) { Stubs().insert(k); } };
}  // namespace

#define WK_PARSE_STUB(kind, name) \
    static TStubMark stub##kind(kind); \
    void name(TReconhecimento&, const std::string&, TGuia& guia) { Placeholder(guia); }

bool IsParseStub(uint8_t kind) { return Stubs().count(kind) > 0; }
