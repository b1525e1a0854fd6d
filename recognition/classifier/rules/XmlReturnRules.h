#pragma once
// Addresses of the published schema namespaces that the XML returns carry.
// A1: REINF total-contribution namespace, upper case (the text is upper-cased
// before plain keywords are searched). A2: the eSocial batch-processing
// return's root element with its namespace. A3: REINF R-4099 closing return.
inline constexpr const char* ReinfTotalContribAddress = "WWW.REINF.ESOCIAL.GOV.BR/SCHEMAS/EVTTOTALCONTRIB";
inline constexpr const char* ESocialReturnAddress =
    "<eSocial xmlns=\"http://www.esocial.gov.br/schema/lote/eventos/envio/retornoProcessamento";
inline constexpr const char* ReinfRetConsAddress = "www.reinf.esocial.gov.br/schemas/evtRetCons";
