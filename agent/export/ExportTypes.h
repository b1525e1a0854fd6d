#pragma once
// The export kinds and the upload task the scheduler queues and a worker
// runs through one export module.
#include "KivDate.h"

#include <atomic>
#include <cstdint>
#include <string>

// One byte: the kind of an export module and of a task. Its name is sent as
// MODULO, stored in FILES.MODULO and starts every log line of a module.
enum TExportKind : uint8_t {
    ekNone = 0,
    ekClientes = 1,
    ekGuia = 2,          // the folder kind
    ekUsuarios = 3,
    ekImpostoLedgra = 4,
    ekDocumentos = 5,
    ekProtocoloDigi = 6,
    ekVersao = 7,
    ekUltimo = 8,        // end marker
};

// "NONE", "CLIENTES", "GUIA", "USUARIOS", "IMPOSTO_LEDGRA", "DOCUMENTOS",
// "PROTOCOLODIGI", "VERSAO", "ULTIMO".
extern const char* const ExportKindNames[9];
// The name of a kind; "NONE" for a value outside the table.
const char* ExportKindName(int kind);

// Progress of a task. The flags cross threads (worker, dispatcher), so they
// are atomic.
struct TStatusUpload {
    std::atomic<bool> Running{false};
    std::atomic<bool> Finished{false};
    std::atomic<bool> Posted{false};
    std::atomic<bool> Succeeded{false};
    std::atomic<bool> Started{false};
    TDateTime Created = 0;      // local time of creation
    std::string Text;           // cleared at creation, used by nothing else
    int Value = 1;              // set to 1 at creation, read by nothing
};

// One queued task: a plain object, created only by the scheduler.
struct TUpload {
    int UpIndex = -1;                     // position in the scheduler's queue
    TExportKind Kind = ekNone;
    TStatusUpload Status;
    std::string Folder;                   // folder to scan (folder kind)
    std::atomic<int> StartIndex{0};       // resume position; -1 at creation for the folder kind
    std::string PastaCaptura;             // capture folder when queued (folder kind)
    std::string PastaRetorno;             // return folder when queued (folder kind)
    int Instancia = 0;                    // reading instance 1..10 (folder kind)
    std::atomic<uint64_t> StartTick{0};   // millisecond tick when the scan started
    std::atomic<bool> Stop{false};        // the scan must stop walking
    std::atomic<bool> SaveIndex{false};   // the scan may save its resume position
    std::atomic<int> DocumentCount{0};    // documents collected so far
    // Set by a scan that stopped at its batch limit (10 documents or 60 MB)
    // with files left: a capture scan then has the next capture check queued.
    std::atomic<bool> MoreToRead{false};
    // Set by a capture scan that left a file still being written: the next
    // capture check is wanted this many milliseconds later (0 = none).
    std::atomic<int> RecheckDelayMs{0};
};

// The millisecond tick count of StartTick and of the scheduler's elapsed
// times (a monotonic clock). Tests may replace its source; nullptr restores it.
uint64_t GetTickCountMs();
void SetTickSource(uint64_t (*source)());
