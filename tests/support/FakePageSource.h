/*
 * Serves fixed page texts to the engine in place of real PDF reading and OCR, and records every
 * request. A test fills the maps by page number, runs the engine, then checks Requests or Count().
 */
#pragma once
// A page source for engine and classifier tests: fixed page texts per source
// and OCR program, every request recorded.
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/Reconhecimento.h"

class TFakePageSource : public TPageSource {
public:
    // Each request keeps the engine's ForceLumetra as it was at that call.
    struct TRequest {
        int Page;
        uint8_t Source;
        bool Store;
        bool ForceLumetra;
    };
    // Texts by page: the text layer, the first OCR program and "Lumetra".
    std::map<int, std::string> TextLayer, Ocr, Lumetra;
    int Pages = 1;
    bool LumetraPresent = false;
    bool ThrowOnTextLayer = false;
    std::vector<TRequest> Requests;

    int Count(uint8_t source) const {
        int n = 0;
        for (const TRequest& r : Requests) n += r.Source == source;
        return n;
    }

    // Source 1 is the text layer and source 2 is OCR. Any other source only sets TextSource and
    // returns an empty string.
    std::string GetText(TReconhecimento& e, int page, uint8_t source, bool store) override {
        Requests.push_back({page, source, store, e.ForceLumetra});
        e.TextSource = source;
        if (source == 1) {
            if (ThrowOnTextLayer) throw std::runtime_error("the PDF cannot be read");
            std::string s = Find(TextLayer, page);
            if (store) {
                e.Text = s;
                e.PageCount = Pages;
            }
            return s;
        }
        if (source == 2) {
            e.LumetraFound = LumetraPresent;
            // The Lumetra map is used only when Lumetra is present and forced; otherwise the Ocr
            // map is used.
            const bool lumetra = LumetraPresent && e.ForceLumetra;
            e.OcrEngine = lumetra ? oeLumetra : oePdf2TxtOcr;
            std::string s = Find(lumetra ? Lumetra : Ocr, page);
            // Empty OCR text never overwrites OcrText.
            if (store && !s.empty()) e.OcrText = s;
            return s;
        }
        return {};
    }

private:
    // A page missing from the map reads as an empty string.
    static std::string Find(const std::map<int, std::string>& m, int page) {
        auto it = m.find(page);
        return it == m.end() ? std::string() : it->second;
    }
};
