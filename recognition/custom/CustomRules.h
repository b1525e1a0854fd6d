#pragma once
// Rules supplied at run time that describe a document of the custom kind 68
// ("CUSTOMIZADO"): identifying keywords, where the taxpayer number and the
// period are, how to compute the due date, and a fixed amount.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct TNegativeKeyword {
    std::string Word;
    uint8_t Flag = 0;   // carried, never read
};

struct TRuleDeclarationRecord {
    std::string DocumentSearch;        // not empty: look for the taxpayer number
    std::string Info1;
    std::string Info2;
    std::string DocumentLabelBefore;
    uint8_t DocumentType = 0;          // 0 CNPJ, 1 CPF, 2 any
    std::string Info3;
    std::string DocumentLabelAfter;
    std::string PeriodLabelBefore;
    uint8_t PeriodFormat = 0;          // 0..12
    std::string Info4;
    std::string PeriodLabelAfter;
    std::string Info5;
    std::array<std::string, 10> Keywords;
    std::array<TNegativeKeyword, 6> NegativeKeywords;
    int32_t Score = 0;
    std::string ActiveFlag;            // numbers held in text
    std::string DueDateMode;
    std::string DueDays;
    std::string DueMonths;
    int64_t FixedValue = 0;            // currency: ten-thousandths
    std::string Info6;
};

// The rule object held by the list: the record's data, field for field, and
// the score the classifier writes.
class TRuleDeclaration {
public:
    TRuleDeclaration() = default;
    explicit TRuleDeclaration(TRuleDeclarationRecord data) : Data(std::move(data)) {}
    TRuleDeclarationRecord Data;
};

// Owning list of rules.
class TListRulesDeclarationDynamic {
public:
    int Count() const { return static_cast<int>(rules_.size()); }
    // The rule at i, or nullptr outside 0 .. Count - 1.
    TRuleDeclaration* Get(int i) const {
        return i >= 0 && i < Count() ? rules_[static_cast<size_t>(i)].get() : nullptr;
    }
    // How rules reach the list (nothing in the agent supplies any).
    void Add(std::unique_ptr<TRuleDeclaration> rule) { rules_.push_back(std::move(rule)); }
    void Clear() { rules_.clear(); }

private:
    std::vector<std::unique_ptr<TRuleDeclaration>> rules_;
};

void ClearRuleDeclaration(TRuleDeclarationRecord& r);
void CopyRuleToRecord(const TRuleDeclaration& rule, TRuleDeclarationRecord& r);
