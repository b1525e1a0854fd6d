// IdentifyKind: scores every kind of the selected blocks with the rule tables
// and picks the winner; then the run-time rules of the custom kind.
#include <array>

#include "KivText.h"
#include "classifier/Checks.h"
#include "classifier/ClassifierRules.h"
#include "engine/Reconhecimento.h"
#include "ground/FieldPrimitives.h"
#include "ground/OcrPatterns.h"

namespace {

// Builds a Found pattern: literal pieces are kept as written and Ocr pieces are expanded by
// BuildOcrRegex, so {"((", Ocr("dctf"), ")"} becomes "((" followed by the expansion of dctf and
// ")".
std::string JoinPattern(const std::vector<TPatternPiece>& pieces) {
    std::string p;
    for (const TPatternPiece& piece : pieces) p += piece.Ocr ? BuildOcrRegex(piece.Text, 0, false) : piece.Text;
    return p;
}

// A fresh instance runs each kind's rule, so S starts at 0 and the rule page P starts empty.
// ExtraText, KindExtraText and ScratchScores live in the engine and carry over between the rules
// of a pass.
class TEvaluator final : public TRuleContext {
public:
    TEvaluator(TReconhecimento& engine, const std::string& t, uint8_t kind) : r_(engine), t_(t), kind_(kind) {}

    // A Const term's coefficient is its value; any other term is measured and then multiplied, so
    // -5 * Kw({"DO SIMEI"}) with one hit gives -5.
    int Eval(const TTerm& term) override { return term.Kind == TTermKind::Const ? term.Coef : Value(term) * term.Coef; }

    int Sum(const std::vector<TTerm>& terms) override {
        int s = 0;
        for (const TTerm& term : terms) s += Eval(term);
        return s;
    }

    bool Holds(const TCond& c) override {
        int v = 0;
        switch (c.Subject) {
            case TCondSubject::None: break;
            case TCondSubject::Score: v = S; break;
            case TCondSubject::Scratch: v = Scratch(c.Index); break;
            case TCondSubject::Terms: v = Sum(c.Terms); break;
        }
        // Subject None skips the range test; otherwise the value must lie within Min..Max
        // inclusive. The multi-page demand is tested afterwards, so SAtLeast(5).MultiPage() fails
        // on a one-page file even at a score of 9.
        if (c.Subject != TCondSubject::None && (v < c.Min || v > c.Max)) return false;
        return !c.NeedMultiPage || r_.PageCount > 1;
    }

    void Run(const std::vector<TStep>& steps) override {
        for (const TStep& step : steps) RunStep(step);
    }

    std::string Fetch(TPage page) override {
        // Last means the page numbered PageCount; Second means page 2.
        return r_.GetText(page == TPage::Last ? r_.PageCount : 2, r_.TextSource, false);
    }

    // Later rules of the pass see E through ExtraText, and the copy filed under this kind lets
    // IdentifyKind restore the winner's own E.
    void SetExtra(const std::string& e) override {
        r_.ExtraText = e;
        r_.KindExtraText[kind_] = e;
    }

    // P and its flag belong to this rule only; once set, TX reads P even when the fetched page is
    // empty.
    void SetRulePage(const std::string& p) override {
        page_ = p;
        pageFetched_ = true;
    }

    // Because of .at, an index outside ScratchScores throws std::out_of_range.
    int& Scratch(int index) override { return r_.ScratchScores.at(static_cast<size_t>(index)); }
    int PageCount() const override { return r_.PageCount; }
    const std::string& T() const override { return t_; }
    const std::string& E() const override { return r_.ExtraText; }

private:
    void RunStep(const TStep& step) {
        // When the guard fails, only Else runs: neither the action nor Then.
        if (step.Guarded && !Holds(step.Guard)) {
            Run(step.Else);
            return;
        }
        switch (step.Op) {
            case TStepOp::None: break;
            case TStepOp::Set: S = Sum(step.Terms); break;
            case TStepOp::Add: S += Sum(step.Terms); break;
            case TStepOp::FetchE: SetExtra(Fetch(step.Page)); break;
            case TStepOp::FetchEP: {
                std::string p = Fetch(step.Page);
                SetRulePage(p);
                SetExtra(p);
                break;
            }
            case TStepOp::Tag: SetExtra(step.Text); break;
            case TStepOp::Cap:
                if (S > step.Value) S = step.Value;
                break;
            case TStepOp::SetScratch: Scratch(step.Index) = Sum(step.Terms); break;
            case TStepOp::AddScratch: Scratch(step.Index) += Sum(step.Terms); break;
        }
        // Then runs after the action, so nested steps see the score or E it set.
        Run(step.Then);
    }

    std::string TextOf(TTextRef ref) const {
        switch (ref) {
            case TTextRef::T: return t_;
            case TTextRef::TE: return t_ + r_.ExtraText;
            case TTextRef::TP: return t_ + page_;
            case TTextRef::TX: return pageFetched_ ? page_ : t_;
        }
        return t_;
    }

    int Value(const TTerm& term) {
        switch (term.Kind) {
            case TTermKind::List: return KeywordScore(term.Words, TextOf(term.On));
            case TTermKind::All: return RequiredKeywordsPenalty(term.Words, TextOf(term.On));
            case TTermKind::Found: return RegexFound(JoinPattern(term.Pattern), TextOf(term.On));
            // TCheckInput holds references, so the text is kept in a local that outlives RunCheck.
            case TTermKind::Check: {
                const std::string text = TextOf(term.On);
                return RunCheck(term.Check, TCheckInput{text, t_, r_.PageCount});
            }
            case TTermKind::Const: return 1;
            case TTermKind::Scratch: return Scratch(term.Index);
        }
        return 0;
    }

    TReconhecimento& r_;
    const std::string& t_;
    uint8_t kind_;
    std::string page_;
    bool pageFetched_ = false;
};

// A later rule with the same Kind overwrites the earlier score; the hook runs after the steps, and
// its final S is the one stored.
void ScoreBlock(TReconhecimento& r, const std::string& t, const std::vector<TKindRule>& rules,
                std::array<int, 75>& scores) {
    for (const TKindRule& rule : rules) {
        TEvaluator ev(r, t, rule.Kind);
        ev.Run(rule.Steps);
        if (rule.Hook) rule.Hook(ev);
        scores[rule.Kind] = ev.S;
    }
}

}  // namespace

uint8_t TReconhecimento::IdentifyKind(const std::string& t) {
    BeginPass();
    ExtraText.clear();
    KindExtraText.fill(std::nullopt);
    std::array<int, 75>& scores = Scores;
    scores.fill(0);
    const std::vector<TKindRule>& guides = Rules.Guides ? *Rules.Guides : GuideRules();
    const std::vector<TKindRule>& pdf = Rules.PdfDeclarations ? *Rules.PdfDeclarations : PdfDeclarationRules();
    const std::vector<TKindRule>& xml = Rules.XmlReturns ? *Rules.XmlReturns : XmlReturnRules();

    // Texts of 10 characters or fewer are not scored by any table, so best stays 0 unless a
    // dynamic rule wins.
    if (t.size() > 10) {
        if (options_ & ooGuides) ScoreBlock(*this, t, guides, scores);
        if (options_ & ooDeclarations) {
            // Declarations are scored only for .PDF or .XML names; any other file gets the guide
            // rules alone.
            const std::string ext = UpperExtension(FileName);
            if (ext == ".PDF")
                ScoreBlock(*this, t, pdf, scores);
            else if (ext == ".XML")
                ScoreBlock(*this, t, xml, scores);
        }
    }

    uint8_t best = 0;
    // A kind needs at least 5 and strictly more than the current best, so ties go to the lower
    // kind number: 27 and 32 both at 8 leave 27, and 33 at 9 then wins.
    for (int k = 0; k <= 74; ++k)
        if (scores[k] >= 5 && scores[k] > scores[best]) best = static_cast<uint8_t>(k);

    // Dynamic rules are tried only when nothing won or the winner scored 10 or less.
    if ((options_ & ooDynamicRules) && DynamicRules.Count() > 0 && (best == 0 || scores[best] <= 10)) {
        for (int i = 0; i < DynamicRules.Count(); ++i) {
            TRuleDeclarationRecord& d = DynamicRules.Get(i)->Data;
            std::vector<std::string> keywords(d.Keywords.begin(), d.Keywords.end());
            std::vector<std::string> negatives;
            for (const TNegativeKeyword& n : d.NegativeKeywords) negatives.push_back(n.Word);
            // Scored over T only, as keyword hits minus negative-keyword hits, and written back
            // into the rule's own record.
            d.Score = KeywordScore(keywords, t) - KeywordScore(negatives, t);
        }
        for (int i = 0; i < DynamicRules.Count(); ++i) {
            const TRuleDeclaration& rule = *DynamicRules.Get(i);
            // With >=, a dynamic rule that ties the static winner takes kind 68, and any later
            // rule tying the new best replaces it. With a static 8, two rules scoring 9 leave the
            // second in MatchedRule.
            if (rule.Data.Score >= 5 && rule.Data.Score >= scores[best]) {
                best = 68;
                scores[68] = rule.Data.Score;
                CopyRuleToRecord(rule, MatchedRule);
            }
        }
    }

    // The winner's parse routine gets what its own rule wrote; when it wrote
    // nothing, whatever the last writer left.
    if (KindExtraText[best]) ExtraText = *KindExtraText[best];
    return best;
}
