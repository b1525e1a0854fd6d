#include "engine/Reconhecimento.h"

#include "ControleUtils.h"
#include "KivUtils.h"
#include "ini/IniFile.h"
#include "KivDate.h"
#include "KivText.h"
#include "custom/CustomKind.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <vector>
#include <sys/stat.h>

TReconhecimento::TReconhecimento(std::string fileName) : TDocumentText(std::move(fileName)) {
    ClearGuia(Guia);
    ClearRuleDeclaration(MatchedRule);
}

TReconhecimento::~TReconhecimento() = default;

bool TReconhecimento::IsDebug() {
    if (DebugAnswer.empty()) {
        std::string folder = ProgramFolder.empty() ? GetProgramFolder() : ProgramFolder;
        if (!folder.empty() && folder.back() != '/') folder += '/';
        DebugAnswer = TIniFile(folder + "connection.ini").ReadString("TRAMOLIS", "DEBUG") == "SIM" ? "SIM" : "NAO";
    }
    return DebugAnswer == "SIM";
}

std::string TReconhecimento::GetText(int page, uint8_t source, bool store) {
    if (!store) {
        auto it = passPages_.find({page, source});
        if (it != passPages_.end()) {
            TextSource = source;
            return it->second;
        }
    }
    ++PageRequests;
    std::string s = PageSource ? PageSource->GetText(*this, page, source, store)
                               : TDocumentText::GetText(page, source, store);
    if (source == 1 || source == 2) (store ? storedPages_ : passPages_)[{page, source}] = s;
    return s;
}

void TReconhecimento::Execute() {
    if (OnStart) OnStart(*this);
    try {
        passPages_.clear();
        storedPages_.clear();
        RestartOcrBudget();
        // Opening a pipe or a device named like a document would wait for a
        // writer, or read without end: only plain files are read.
        struct stat st;
        if (!PageSource && (stat(FileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
            throw std::runtime_error("not a plain file");
        const std::string ext = UpperExtension(FileName);
        if (ext == ".PDF") {
            Text = GetText(1, 1, true);
        } else if (ext == ".XML") {
            TStringList lines;
            lines.LoadFromFile(FileName);
            Text = Utf8ToAnsi(lines.Text());
        }
        Guia = Analyse();
        if (OnFinish) OnFinish(*this);
    } catch (...) {
        try {
            if (OnFinish) OnFinish(*this);
        } catch (...) {
        }
    }
}

void TReconhecimento::BeginPass() {
    // Page 1 of a pass is the one just stored from the pass's source.
    passPages_.clear();
    auto first = storedPages_.find({1, TextSource});
    if (first != storedPages_.end()) passPages_.insert(*first);
}

namespace {

// The separators of a taxpayer number read by OCR are as unsure as its
// digits, and far less guarded: "11.222,333/0001-81" and "11.222.333 0001-81"
// are the number of the page with a stroke misread. A CNPJ or CPF given with
// separators (any character but a letter or a digit, as the number's pattern
// takes them), whose check digits pass and whose digit runs break only where
// the number's own separators stand, is written in its standard form; any
// other taxpayer text is left as the parse routine gave it.
void StandardTaxpayerPunctuation(std::string& documento) {
    std::string digits;
    std::vector<size_t> breaks;   // digit counts before each separator run
    bool separated = false;
    for (const char c : documento) {
        if (c >= '0' && c <= '9') {
            if (separated && !digits.empty()) breaks.push_back(digits.size());
            separated = false;
            digits += c;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            return;
        } else {
            separated = true;
        }
    }
    if (breaks.empty() && !separated) return;   // bare digits stay bare
    const auto breaksWithin = [&breaks](std::initializer_list<size_t> places) {
        for (const size_t b : breaks)
            if (std::find(places.begin(), places.end(), b) == places.end()) return false;
        return true;
    };
    std::string rebuilt;
    if (digits.size() == 14 && breaksWithin({2, 5, 8, 12}) && CheckCNPJ(digits, rebuilt))
        documento = digits.substr(0, 2) + "." + digits.substr(2, 3) + "." + digits.substr(5, 3) + "/" +
                    digits.substr(8, 4) + "-" + digits.substr(12, 2);
    else if (digits.size() == 11 && breaksWithin({3, 6, 9}) && CheckCPF(digits, rebuilt))
        documento = digits.substr(0, 3) + "." + digits.substr(3, 3) + "." + digits.substr(6, 3) + "-" +
                    digits.substr(9, 2);
}

}  // namespace

TGuia TReconhecimento::ParseOcrText() {
    TGuia r = ParseByKind(OcrText);
    StandardTaxpayerPunctuation(r.Documento);
    return r;
}

TGuia TReconhecimento::ParseByKind(const std::string& t) {
    TGuia r;
    ClearGuia(r);
    const uint8_t k = IdentifyKind(t);
    if (TParseRoutine routine = ParseRoutineOf(k)) {
        switch (k) {
            case 7: case 27: case 33: case 36: case 37: case 41: case 42:
            case 45: case 47: case 48: case 54: case 65:
                routine(*this, t + ExtraText, r);
                break;
            case 17: routine(*this, ExtraText + t, r); break;
            default: routine(*this, t, r); break;
        }
        // A number of zeros (a blank form's "00.000.000/0000-00", or
        // look-alikes read as zeros) names no taxpayer: leave it out so the
        // record stays incomplete and is never uploaded under it.
        const std::string digits = OnlyDigits(r.Documento);
        if (!digits.empty() && digits.find_first_not_of('0') == std::string::npos) r.Documento.clear();
    }
    r.Texto = t + ExtraText;
    r.TextoOCR = OcrText;
    return r;
}

bool TReconhecimento::GuideComplete(const TGuia& r) const {
    if (r.TipoGuia == 0 || r.Documento.empty()) return false;
    if (r.Valor == 0 && IsGuia(r.TipoGuia)) return false;
    if (r.Periodo == 0 || r.Vencimento == 0) return false;
    if (!IsGuia(r.TipoGuia) && !IsCustomRuleComplete(r, MatchedRule)) return false;
    return OnlyDigits(r.Documento).size() > 1;
}

bool TReconhecimento::DeclarationComplete(const TGuia& r) const {
    if (r.TipoGuia == 0 || r.Documento.empty()) return false;
    if (r.Periodo == 0) return false;
    // Today five years on; on 29 February the bound is 28 February.
    const TDateTime upper = IncMonth(DateOf(Date()), 60);
    if (r.Periodo < EncodeDate(2010, 1, 1) || r.Periodo > upper) return false;
    if (!IsDeclaracao(r.TipoGuia)) return false;
    return OnlyDigits(r.Documento).size() > 1;
}

namespace {

// How much of a record was read: its kind, its taxpayer and its period.
int FieldsRead(const TGuia& r) {
    return (r.TipoGuia != 0) + !r.Documento.empty() + (r.Periodo != 0);
}

}  // namespace

TGuia TReconhecimento::Analyse() {
    constexpr int64_t TenThousand = 10000LL * 10000LL;   // 10,000.00 in ten-thousandths
    TGuia r = ParseByKind(Text);
    bool g = GuideComplete(r);
    bool d = DeclarationComplete(r);

    if (HasVCRuntime140() && g && (r.Valor >= TenThousand || (r.TipoGuia == 20 && r.Identificacao.empty())) &&
        OcrEngine != oeLumetra) {
        ForceLumetra = true;
        g = false;
    }

    if (!g && !d) {
        if (UpperExtension(FileName) == ".PDF") OcrText = GetText(1, 2, true);
        if (!OcrText.empty()) {
            r = ParseOcrText();
            g = GuideComplete(r);
            d = DeclarationComplete(r);
            if (HasVCRuntime140() && g && (r.Valor >= TenThousand || r.Identificacao.empty()) &&
                OcrEngine != oeLumetra)
                g = false;
            if (r.TipoGuia != 0 && r.TipoGuia != 74 && LumetraFound && UseOcr && OcrEngine == oePdf2TxtOcr && !g &&
                !d) {
                ForceLumetra = true;
                const TGuia first = r;
                const std::string firstText = OcrText;
                const auto firstEngine = OcrEngine;
                OcrText = GetText(1, 2, true);
                if (!OcrText.empty()) r = ParseOcrText();
                // The second program's reading replaces the first only where
                // it gives a whole record or more of it: a page it read worse
                // (a taxpayer's number the first gave, lost) keeps the first's.
                if (!GuideComplete(r) && !DeclarationComplete(r) && FieldsRead(r) < FieldsRead(first)) {
                    r = first;
                    OcrText = firstText;
                    OcrEngine = firstEngine;
                }
            }
        }
    }
    return r;
}

std::string UpperExtension(const std::string& fileName) {
    const size_t slash = fileName.find_last_of("/\\");
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return AnsiUpperCase(fileName.substr(dot));
}
