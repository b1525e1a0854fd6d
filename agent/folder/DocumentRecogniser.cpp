#include "folder/DocumentRecogniser.h"

#include "engine/Reconhecimento.h"

TRecognitionResult TEngineRecogniser::Recognise(const std::string& fsPath, bool useOcr,
                                                const std::string& ocrDocument) {
    auto engine = std::make_unique<TReconhecimento>(fsPath);
    engine->SetOptions(ooDeclarations);
    engine->UseOcr = useOcr;
    engine->OcrDocument = ocrDocument;
    if (!ProgramFolder.empty()) engine->ProgramFolder = ProgramFolder;
    engine->OcrTimeLimitMs = static_cast<int64_t>(OcrTimeLimitSeconds) * 1000;
    engine->OnLogError = OnLog;
    engine->Execute();
    TRecognitionResult r;
    r.Guia = engine->Guia;
    r.Text = engine->Text;
    r.OcrText = engine->OcrText;
    r.OcrEngine = static_cast<int>(engine->OcrEngine);
    return r;
}
