// Recognition on arbitrary text. The first byte picks what runs on the rest:
//   0x00-0x3F  the engine: classifier, then the chosen kind's parse routine
//              (the families from the byte's low three bits);
//   0x40-0x5F  an XML return: the engine's Execute on the text as a ".xml"
//              file (UTF-8 to Windows-1252, then classifier and parse);
//   0x60-0xFF  one parse routine directly, kind 1 + byte % 73, so that every
//              kind is reached even when the classifier would not pick it.
// Page requests beyond page 1 (kinds that read further pages) get the empty
// text; OCR is never run.
#include "FuzzSupport.h"
#include "engine/Reconhecimento.h"

#include <string>

namespace {

class TFuzzPages : public TPageSource {
public:
    std::string Page1;
    std::string GetText(TReconhecimento& e, int page, uint8_t source, bool store) override {
        e.TextSource = source;
        if (source != 1) return {};
        std::string s = page == 1 ? Page1 : std::string();
        if (store) {
            e.Text = s;
            e.PageCount = 3;
        }
        return s;
    }
};

void Prepare(TReconhecimento& e, const std::string& text) {
    auto pages = std::make_shared<TFuzzPages>();
    pages->Page1 = text;
    e.PageSource = pages;
    e.DebugAnswer = "NAO";
    e.UseOcr = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 64 * 1024) return 0;
    const uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (mode < 0x40) {
        TReconhecimento e("fuzz.pdf");
        Prepare(e, text);
        e.SetOptions(static_cast<TRecognitionOptions>(mode & 7));
        e.Text = text;
        try {
            e.Guia = e.Analyse();
        } catch (...) {
            // Execute swallows what a routine raises; the record stays empty.
        }
    } else if (mode < 0x60) {
        TReconhecimento e(fuzz::ScratchFile(text, ".xml"));
        Prepare(e, text);
        e.SetOptions(ooDeclarations);
        e.Execute();
    } else {
        const uint8_t kind = static_cast<uint8_t>(1 + mode % 73);
        TReconhecimento e("fuzz.pdf");
        Prepare(e, text);
        e.SetOptions(ooGuides | ooDeclarations);
        e.Text = text;
        TGuia g;
        ClearGuia(g);
        if (TParseRoutine routine = ParseRoutineOf(kind)) {
            try {
                routine(e, text, g);
            } catch (...) {
            }
        }
    }
    return 0;
}
