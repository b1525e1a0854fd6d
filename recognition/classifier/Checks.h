#pragma once
// The named checks of the classifier's rules. Each returns 0 when it finds
// what it looks for and a penalty otherwise.
#include <string>
#include <vector>

#include "classifier/ClassifierRules.h"

struct TKeywordThresholdCheck {
    TCheck Check;
    std::vector<std::string> Keywords;
    int Threshold;
    int Penalty;
};
// The 31 keyword-threshold checks, in the order of TCheck.
const std::vector<TKeywordThresholdCheck>& KeywordThresholdChecks();

// What a check may read besides its text.
struct TCheckInput {
    const std::string& Text;   // T, or T+E when the rule says so
    const std::string& T;      // the text of the pass (GuarulhosDipamPenalty reads only this)
    int PageCount;
};
int RunCheck(TCheck check, const TCheckInput& in);

int RegexFound(const std::string& pattern, const std::string& text, int occurrence = 0, int group = 0);
int RequiredKeywordsPenalty(const std::vector<std::string>& list, const std::string& text);
int BoletoLinePenalty(const std::string& text);
int ReinfTotalizerPenalty(const std::string& text);
int ESocialReturnPenalty(const std::string& text);
int ReinfRetConsPenalty(const std::string& text);
