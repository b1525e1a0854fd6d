/*
 * Names of export kinds and a monotonic millisecond clock that tests may redirect.
 */
#include "export/ExportTypes.h"

#include <chrono>

const char* const ExportKindNames[9] = {"NONE",           "CLIENTES",   "GUIA",          "USUARIOS",
                                        "IMPOSTO_LEDGRA", "DOCUMENTOS", "PROTOCOLODIGI", "VERSAO",
                                        "ULTIMO"};

// Values outside 0..8 fall back to "NONE" instead of reading past the table.
const char* ExportKindName(int kind) { return (kind >= 0 && kind <= 8) ? ExportKindNames[kind] : ExportKindNames[0]; }

namespace {
std::atomic<uint64_t (*)()> tickSource{nullptr};
}

uint64_t GetTickCountMs() {
    // A source set by SetTickSource wins; without one, steady_clock is used.
    if (auto source = tickSource.load()) return source();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetTickSource(uint64_t (*source)()) { tickSource.store(source); }
