#pragma once
// The recognition engine: one object per file turns one PDF or XML file into
// a recognised-document record (TGuia). Execute never raises.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "classifier/ClassifierRules.h"
#include "custom/CustomRules.h"
#include "ground/RecognitionTypes.h"
#include "pagetext/DocumentText.h"

// The file name's extension with its dot, upper-cased (".PDF"); empty when none.
std::string UpperExtension(const std::string& fileName);

class TReconhecimento;

// Families to recognise, one bit each; a set is one byte.
enum TRecognitionOption : uint8_t { roGuides = 0, roDeclarations = 1, roDynamicRules = 2 };
using TRecognitionOptions = uint8_t;
constexpr TRecognitionOptions OptionBit(TRecognitionOption o) { return static_cast<uint8_t>(1u << o); }
constexpr TRecognitionOptions ooGuides = OptionBit(roGuides);              // [roGuides] = 1
constexpr TRecognitionOptions ooDeclarations = OptionBit(roDeclarations);  // [roDeclarations] = 2
constexpr TRecognitionOptions ooDynamicRules = OptionBit(roDynamicRules);

// Where page text comes from when a test replaces the document's own text
// layer and OCR programs: it does the engine's bookkeeping (Text, PageCount,
// OcrText, TextSource, OcrEngine, LumetraFound...) on the engine handed in.
class TPageSource {
public:
    virtual ~TPageSource() = default;
    virtual std::string GetText(TReconhecimento& engine, int page, uint8_t source, bool store) = 0;
};

// A parse routine: clears the record, sets its kind and fills it from text.
using TParseRoutine = void (*)(TReconhecimento& engine, const std::string& text, TGuia& guia);

class TReconhecimento : public TDocumentText {
public:
    explicit TReconhecimento(std::string fileName);
    ~TReconhecimento() override;
    TReconhecimento(const TReconhecimento&) = delete;
    TReconhecimento& operator=(const TReconhecimento&) = delete;

    // LumetraFound, ForceLumetra, FileName, Text, OcrText, PageCount, Lock,
    // TextSource, ExtraText, OcrEngine and OcrDocument: see TDocumentText.
    std::string DebugAnswer;
    std::array<int, 4> ScratchScores{};
    std::function<void(TReconhecimento&)> OnStart;
    std::function<void(TReconhecimento&)> OnFinish;
    TGuia Guia;
    bool UseOcr = false;
    TListRulesDeclarationDynamic DynamicRules;
    TRuleDeclarationRecord MatchedRule;

    // Where pages come from: the document's own text layer and OCR programs
    // unless a test sets another source.
    std::shared_ptr<TPageSource> PageSource;
    // Folder of "connection.ini" for IsDebug; empty: the running program's folder.
    std::string ProgramFolder;

    TRecognitionOptions GetOptions() const { return options_; }
    void SetOptions(TRecognitionOptions o) { options_ = o; }

    void Execute();
    bool IsDebug() override;

    // Page text (TDocumentText, or PageSource when set). Within one parse pass
    // a page already fetched without storing is handed out again.
    std::string GetText(int page, uint8_t source, bool store) override;

    // The classifier: the winning kind of text t (0 when none).
    uint8_t IdentifyKind(const std::string& t);

    // Delivery-receipt stamps; params receives DATA_BAIXA/HORA_BAIXA[/RECIBO].
    void ExtractSerproReceipt(std::string text, std::string& params, TDateTime period);
    void ExtractWebReceipt(const std::string& text, std::string& params, TDateTime period);
    void ExtractTransmissionReceipt(const std::string& text, std::string& params, TDateTime period);
    void SetForceLumetra() { ForceLumetra = true; }

    // Steps of the analysis, public for the tests and the diagnostic driver.
    TGuia Analyse();
    TGuia ParseByKind(const std::string& t);
    // ParseByKind of OcrText; a CNPJ or CPF whose separators were misread
    // is given in its standard form.
    TGuia ParseOcrText();
    bool GuideComplete(const TGuia& r) const;
    bool DeclarationComplete(const TGuia& r) const;

    // What each kind's rule wrote into ExtraText during the last classifier
    // call (kinds 0..74); empty optional when the rule wrote nothing.
    std::array<std::optional<std::string>, 75> KindExtraText;
    // The scores of the last classifier call, kinds 0..74.
    std::array<int, 75> Scores{};
    // Count of page requests that reached PageSource (for diagnostics).
    int PageRequests = 0;

    // The rule tables the classifier scores with (the built-in ones unless a
    // test hands others).
    struct TRuleTables {
        const std::vector<TKindRule>* Guides = nullptr;
        const std::vector<TKindRule>* PdfDeclarations = nullptr;
        const std::vector<TKindRule>* XmlReturns = nullptr;
    };
    TRuleTables Rules;

private:
    // A parse pass starts with the classifier: pages fetched by an earlier
    // pass are forgotten.
    void BeginPass();

    TRecognitionOptions options_ = ooGuides;
    std::map<std::pair<int, uint8_t>, std::string> passPages_;     // pages fetched in this pass
    std::map<std::pair<int, uint8_t>, std::string> storedPages_;   // page texts stored by this run
};

// The parse routine registered for kind k (1..73); nullptr for 0 and 74.
TParseRoutine ParseRoutineOf(uint8_t kind);
