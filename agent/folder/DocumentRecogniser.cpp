#include "folder/DocumentRecogniser.h"

#include "engine/Reconhecimento.h"

TRecognitionResult TEngineRecogniser::Recognise(const std::string& fsPath, bool useOcr,
                                                const std::string& ocrDocument) {
    auto engine = std::make_unique<TReconhecimento>(fsPath);
    engine->SetOptions(ooDeclarations);
    engine->UseOcr = useOcr;
    engine->OcrDocument = ocrDocument;
    if (!ProgramFolder.empty()) engine->ProgramFolder = ProgramFolder;
    engine->Execute();
    TRecognitionResult r;
    r.Guia = engine->Guia;
    r.Text = engine->Text;
    r.OcrText = engine->OcrText;
    r.OcrEngine = static_cast<int>(engine->OcrEngine);
    return r;
}
