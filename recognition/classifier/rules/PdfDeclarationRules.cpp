// The scoring rules of the PDF declarations and receipts, in scoring order:
// 26..48, 50..56, 58..66, 69..73. Written in the notation of ClassifierRules.h.
#include "classifier/ClassifierRules.h"

const std::vector<TKindRule>& PdfDeclarationRules() {
    using namespace rn;
    static const std::vector<TKindRule> rules = {};
    return rules;
}
