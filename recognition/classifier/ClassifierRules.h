#pragma once
// The classifier's rule notation as data.
//
// Every kind's rule is a list of steps run from top to bottom by one
// evaluator (Classifier.cpp). A step may carry a guard; when the guard holds
// its action runs, then its Then steps; when it does not, its Else steps.
// Terms are added up with their signed coefficients, each over its text:
//
//   T   the text of the pass
//   TE  T immediately followed by the current supplementary text E
//   TP  T followed by the rule's own page P (empty until the rule fetches it)
//   TX  the rule's own page P when the rule fetched it, else T
//
// How one kind is written (the rule of DIRF, kind 27):
//
//   using namespace rn;
//   using enum TCheck;
//   Rule(27, {
//       Set({Kw({"PREVIDÊNCIA", "PENSÃO", "DEPENDENTES", "DECLARAÇÃO", "IMPOSTO",
//                "RETIDO", "FONTE", "DIRF", "RECIBO", "ENTREGA"}),
//            -Chk(DirfWordPenalty)}),
//       FetchE(TPage::Last).When(SAtLeast(5).MultiPage()),
//       Add({-Chk(ReceiptAgentPenalty).OnTE()}),
//   })
//
// and a guarded alternative with a tag (DIPAM, second form):
//
//   If(SAtMost(4), {
//       Set({Kw({...}), -Chk(GuarulhosDipamPenalty)}),
//       Tag("DIPAM_GUARULHOS").When(SAtLeast(5)),
//   })
//
// Keywords are stored byte-exact (Windows-1252 literals; repeats count each
// time; a leading backslash makes a pattern worth 2). Rules with control flow
// of their own that the steps cannot say use a Hook with the same evaluator
// (TRuleContext).
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Named checks: each returns 0 when it finds what it looks for, a penalty
// otherwise. A rule subtracts it: -Chk(X).
enum class TCheck : uint8_t {
    // keyword-threshold checks
    ReceiptAgentPenalty,
    DmaStampPenalty,
    DamReceiptPenalty,
    SintegraPenalty,
    PgdasReceiptPenalty,
    SimeiReceiptPenalty,
    CoafCreciPenalty,
    CoafCfcPenalty,
    DimeAcceptedPenalty,
    NovaGiaPenalty,
    TomadosClosingPenalty,
    PrestadosClosingPenalty,
    DirfWordPenalty,
    ItaquaquecetubaDipamPenalty,
    GiaStTransmissionPenalty,
    GiaStParanaPenalty,
    GiaStSantaCatarinaPenalty,
    GiaStBahiaPenalty,
    GiaStPernambucoPenalty,
    SimplesNacionalPenalty,
    DamePraiaGrandePenalty,
    GiIcmsAmazonasPenalty,
    DmdBahiaPenalty,
    DifTocantinsPenalty,
    GiamTocantinsPenalty,
    DiefParaPenalty,
    DiefMaranhaoPenalty,
    SpedFiscalPenalty,
    EfdContribuicoesPenalty,
    DaiPenalty,
    DirbiPenalty,
    IvaEfdIcmsIpiPenalty,
    IvaEfdContribuicoesPenalty,
    IvaEcdPenalty,
    DifTocantinsNamePenalty,
    // the other checks
    ReceiptWordsPenalty,
    DefisReceiptPenalty,
    BarueriDesPenalty,
    RondonopolisDesPenalty,
    GuarulhosDipamPenalty,   // always reads T
    BoletoLinePenalty,
    ReinfTotalizerPenalty,
    ESocialReturnPenalty,
    ReinfRetConsPenalty,
};
constexpr int KeywordThresholdCheckCount = 35;   // the first 35 entries above

enum class TTextRef : uint8_t { T, TE, TP, TX };
enum class TPage : uint8_t { Last, Second };

// One piece of a found() pattern: literal pattern text, or ocr("w").
struct TPatternPiece {
    TPatternPiece(const char* literal) : Text(literal) {}
    TPatternPiece(std::string literal) : Text(std::move(literal)) {}
    TPatternPiece(std::string text, bool ocr) : Text(std::move(text)), Ocr(ocr) {}
    std::string Text;
    bool Ocr = false;
};

enum class TTermKind : uint8_t {
    List,      // KeywordScore of Words
    All,       // RequiredKeywordsPenalty of Words (0 or 7)
    Found,     // RegexFound of the joined Pattern (0 or 1)
    Check,     // the named check's penalty
    Const,     // Coef itself
    Scratch,   // ScratchScores[Index]
};

struct TTerm {
    TTermKind Kind = TTermKind::Const;
    int Coef = 1;
    TTextRef On = TTextRef::T;
    std::vector<std::string> Words;       // List, All
    std::vector<TPatternPiece> Pattern;   // Found
    TCheck Check = TCheck::ReceiptAgentPenalty;
    int Index = 0;                        // Scratch

    TTerm OnTE() const { TTerm t = *this; t.On = TTextRef::TE; return t; }
    TTerm OnTP() const { TTerm t = *this; t.On = TTextRef::TP; return t; }
    TTerm OnTX() const { TTerm t = *this; t.On = TTextRef::TX; return t; }
};
inline TTerm operator-(TTerm t) { t.Coef = -t.Coef; return t; }
inline TTerm operator*(int n, TTerm t) { t.Coef *= n; return t; }

// A guard. Subject None means only the page-count part is tested.
enum class TCondSubject : uint8_t { None, Score, Scratch, Terms };
struct TCond {
    TCondSubject Subject = TCondSubject::None;
    int Min = INT_MIN;            // inclusive bounds on the subject's value
    int Max = INT_MAX;
    int Index = 0;                // Scratch
    std::vector<TTerm> Terms;     // Terms: their sum is the subject
    bool NeedMultiPage = false;   // and PageCount > 1
    TCond MultiPage() const { TCond c = *this; c.NeedMultiPage = true; return c; }
};

enum class TStepOp : uint8_t {
    None,        // a pure if: only the guard with Then/Else
    Set,         // S := sum of Terms
    Add,         // S := S + sum of Terms (write -terms to subtract)
    FetchE,      // E := page(Page)
    FetchEP,     // P := page(Page); E := P
    Tag,         // E := Text
    Cap,         // when S > Value: S := Value
    SetScratch,  // ScratchScores[Index] := sum of Terms
    AddScratch,  // ScratchScores[Index] += sum of Terms
};

struct TStep {
    TStepOp Op = TStepOp::None;
    std::vector<TTerm> Terms;
    TPage Page = TPage::Last;
    std::string Text;
    int Value = 0;
    int Index = 0;
    bool Guarded = false;
    TCond Guard;
    std::vector<TStep> Then;
    std::vector<TStep> Else;

    TStep When(TCond c) const { TStep s = *this; s.Guarded = true; s.Guard = std::move(c); return s; }
};

class TRuleContext;
using TRuleHook = void (*)(TRuleContext& c);

struct TKindRule {
    uint8_t Kind = 0;
    std::vector<TStep> Steps;
    TRuleHook Hook = nullptr;   // runs after Steps, when set
};

// What a hook sees: the same evaluator the steps use.
class TRuleContext {
public:
    virtual ~TRuleContext() = default;
    int S = 0;                                      // the score of the kind being described
    virtual int Eval(const TTerm& term) = 0;        // the term's value times its coefficient
    virtual int Sum(const std::vector<TTerm>& terms) = 0;
    virtual bool Holds(const TCond& cond) = 0;
    virtual void Run(const std::vector<TStep>& steps) = 0;
    virtual std::string Fetch(TPage page) = 0;      // another page of the pass's source
    virtual void SetExtra(const std::string& e) = 0;   // E := e (recorded for this kind)
    virtual void SetRulePage(const std::string& p) = 0;   // P := p
    virtual int& Scratch(int index) = 0;            // ScratchScores[0..3]
    virtual int PageCount() const = 0;
    virtual const std::string& T() const = 0;
    virtual const std::string& E() const = 0;
};

// ---- Builders of the notation ----
namespace rn {
inline TPatternPiece Ocr(std::string word) { return TPatternPiece(std::move(word), true); }

// [..] over T (n×[..] is n * Kw(..), subtraction is -Kw(..))
inline TTerm Kw(std::vector<std::string> words) {
    TTerm t; t.Kind = TTermKind::List; t.Words = std::move(words); return t;
}
// all[..]: 0 or 7; rules write -All(..)
inline TTerm All(std::vector<std::string> words) {
    TTerm t; t.Kind = TTermKind::All; t.Words = std::move(words); return t;
}
// found(P): 0 or 1
inline TTerm Found(std::vector<TPatternPiece> pattern) {
    TTerm t; t.Kind = TTermKind::Found; t.Pattern = std::move(pattern); return t;
}
// a named check's penalty; rules write -Chk(..)
inline TTerm Chk(TCheck c) { TTerm t; t.Kind = TTermKind::Check; t.Check = c; return t; }
inline TTerm Const(int n) { TTerm t; t.Kind = TTermKind::Const; t.Coef = n; return t; }
// ScratchScores[i] (0-based: the first field is 0)
inline TTerm ScratchT(int i) { TTerm t; t.Kind = TTermKind::Scratch; t.Index = i; return t; }

inline TCond Always() { return TCond{}; }
inline TCond MultiPage() { TCond c; c.NeedMultiPage = true; return c; }
inline TCond SBetween(int lo, int hi) { TCond c; c.Subject = TCondSubject::Score; c.Min = lo; c.Max = hi; return c; }
inline TCond SAtLeast(int n) { return SBetween(n, INT_MAX); }
inline TCond SAtMost(int n) { return SBetween(INT_MIN, n); }
inline TCond ScratchBetween(int i, int lo, int hi) {
    TCond c; c.Subject = TCondSubject::Scratch; c.Index = i; c.Min = lo; c.Max = hi; return c;
}
inline TCond ScratchAtLeast(int i, int n) { return ScratchBetween(i, n, INT_MAX); }
inline TCond TermsBetween(std::vector<TTerm> terms, int lo, int hi) {
    TCond c; c.Subject = TCondSubject::Terms; c.Terms = std::move(terms); c.Min = lo; c.Max = hi; return c;
}
inline TCond TermsAtLeast(std::vector<TTerm> terms, int n) { return TermsBetween(std::move(terms), n, INT_MAX); }
inline TCond TermsAtMost(std::vector<TTerm> terms, int n) { return TermsBetween(std::move(terms), INT_MIN, n); }

inline TStep Set(std::vector<TTerm> terms) { TStep s; s.Op = TStepOp::Set; s.Terms = std::move(terms); return s; }
inline TStep Add(std::vector<TTerm> terms) { TStep s; s.Op = TStepOp::Add; s.Terms = std::move(terms); return s; }
inline TStep FetchE(TPage p) { TStep s; s.Op = TStepOp::FetchE; s.Page = p; return s; }
inline TStep FetchEP(TPage p) { TStep s; s.Op = TStepOp::FetchEP; s.Page = p; return s; }
inline TStep Tag(std::string text) { TStep s; s.Op = TStepOp::Tag; s.Text = std::move(text); return s; }
inline TStep Cap(int n) { TStep s; s.Op = TStepOp::Cap; s.Value = n; return s; }
inline TStep SetScratch(int i, std::vector<TTerm> terms) {
    TStep s; s.Op = TStepOp::SetScratch; s.Index = i; s.Terms = std::move(terms); return s;
}
inline TStep AddScratch(int i, std::vector<TTerm> terms) {
    TStep s; s.Op = TStepOp::AddScratch; s.Index = i; s.Terms = std::move(terms); return s;
}
inline TStep If(TCond c, std::vector<TStep> then, std::vector<TStep> otherwise = {}) {
    TStep s; s.Guarded = true; s.Guard = std::move(c); s.Then = std::move(then); s.Else = std::move(otherwise); return s;
}
inline TKindRule Rule(uint8_t kind, std::vector<TStep> steps, TRuleHook hook = nullptr) {
    TKindRule r; r.Kind = kind; r.Steps = std::move(steps); r.Hook = hook; return r;
}
}  // namespace rn

// ---- The rule tables ----
// PDF declarations and receipts, in scoring order: 26..48, 50..56, 58..66, 69..73
// (rules/PdfDeclarationRules.cpp).
const std::vector<TKindRule>& PdfDeclarationRules();
// Payment guides, in scoring order: 1..12, 22, 13..17, 19, 18, 25, 20, 21, 23, 24
// (rules/GuideRules.cpp).
const std::vector<TKindRule>& GuideRules();
// The XML returns 49, 57, 67 (rules/XmlReturnRules.cpp).
const std::vector<TKindRule>& XmlReturnRules();
