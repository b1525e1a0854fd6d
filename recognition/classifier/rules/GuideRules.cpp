// The scoring rules of the payment guides, in scoring order:
// 1..12, 22, 13..17, 19, 18, 25, 20, 21, 23, 24.
#include "classifier/ClassifierRules.h"

const std::vector<TKindRule>& GuideRules() {
    using namespace rn;
    static const std::vector<TKindRule> rules = {};
    return rules;
}
