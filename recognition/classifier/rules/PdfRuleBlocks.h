#pragma once
// The blocks of PDF declaration rules, each in kind order; PdfDeclarationRules()
// joins them in scoring order.
#include <vector>

#include "classifier/ClassifierRules.h"

std::vector<TKindRule> FederalRules26To37();      // FederalRules.cpp
std::vector<TKindRule> StateRules38To48();        // StateMunicipalRules.cpp
std::vector<TKindRule> PayrollRules50To56();      // FederalRules.cpp
std::vector<TKindRule> RegionalRules58To69();     // StateMunicipalRules.cpp
std::vector<TKindRule> FederalRules70To73();      // FederalRules.cpp
