// The scoring rules of the PDF declarations and receipts, in scoring order:
// 26..48, 50..56, 58..66, 69..73. Written in the notation of ClassifierRules.h.
#include "classifier/ClassifierRules.h"
#include "classifier/rules/PdfRuleBlocks.h"

const std::vector<TKindRule>& PdfDeclarationRules() {
    static const std::vector<TKindRule> rules = [] {
        std::vector<TKindRule> all;
        for (auto block : {FederalRules26To37, StateRules38To48, PayrollRules50To56, RegionalRules58To69,
                           FederalRules70To73}) {
            std::vector<TKindRule> part = block();
            all.insert(all.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        }
        return all;
    }();
    return rules;
}
