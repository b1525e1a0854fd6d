// The agent's page source: the PDF text layer and the OCR programs.
#include "engine/Reconhecimento.h"

std::shared_ptr<TPageSource> DefaultPageSource() { return nullptr; }
