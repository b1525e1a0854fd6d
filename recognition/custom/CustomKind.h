#pragma once
// The custom kind 68: completeness test and parse routine, driven by the
// rule that won the classification (TReconhecimento::MatchedRule).
#include <string>

#include "custom/CustomRules.h"
#include "ground/RecognitionTypes.h"

class TReconhecimento;

bool IsCustomRuleComplete(const TGuia& g, const TRuleDeclarationRecord& r);
void ParseCustomizado(TReconhecimento& engine, const TRuleDeclarationRecord& rule, std::string text, TGuia& g);

// The pieces of the parse routine, on their own for the tests.
std::string CustomDocument(const TRuleDeclarationRecord& rule, const std::string& text);
TDateTime CustomPeriod(const TRuleDeclarationRecord& rule, const std::string& text);
TDateTime CustomDueDate(const TRuleDeclarationRecord& rule, TDateTime period);
