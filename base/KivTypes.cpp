/*
 * Turns an error number into a thrown EOSError whose message carries the system's text.
 */
#include "KivTypes.h"

#include <cstring>

void RaiseLastOSError(int errorCode) {
    // Zero means no error number is known, so the generic message is used.
    if (errorCode == 0) throw EOSError("Uma chamada a uma função do sistema operacional falhou", 0);
    throw EOSError("Erro do sistema. Código: " + std::to_string(errorCode) + ".\r\n" + std::strerror(errorCode),
                   errorCode);
}
